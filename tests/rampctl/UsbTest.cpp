// rampctl against two emulated ramp generators with the same ids and
// different serials, behind one hub: listing them, and choosing one by its
// serial and by its port path. The emulators live in this process; rampctl
// reaches them through umockdev's preload library, as a child of it.
#include "Process.h"
#include "SimulatedDevice.h"
#include "support/UsbEmulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using rampctl_test::FileLines;
using rampctl_test::ProcessResult;
using rampctl_test::RunProcess;
using rampctl_test::TemporaryFolder;
using ridodi_test::UsbEmulator;
using ridodi_test::UsbIdentity;

namespace {

class RampctlUsb : public ::testing::Test {
protected:
    void SetUp() override {
        first.setHandler(UsbEmulator::answerWith(firstDevice));
        second.setHandler(UsbEmulator::answerWith(secondDevice));
        first.plug();
        second.plug();
    }

    // rampctl sees the emulated devices through the preload library. Under
    // AddressSanitizer a library preloaded before its runtime is refused
    // unless the check of the link order is off.
    ProcessResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {RAMPCTL_PATH, "--trace", trace});
        const char* asan = std::getenv("ASAN_OPTIONS");
        // A runtime folder of its own: no named simulator of the user's is listed.
        return RunProcess(
            arguments,
            {"XDG_RUNTIME_DIR=" + runtime, "LD_PRELOAD=libumockdev-preload.so.0",
             "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"});
    }

    ridodi::SimulatedDevice firstDevice;
    ridodi::SimulatedDevice secondDevice;
    UsbEmulator first{UsbIdentity{0x1234, 0x5678, "EMU0001", 1, 2, "4.1"}};
    UsbEmulator second{UsbIdentity{0x1234, 0x5678, "EMU0002", 1, 3, "4.2"}};
    TemporaryFolder folder;
    const std::string trace = folder.path("trace");
    const std::string runtime = folder.path("");
};

TEST_F(RampctlUsb, ListsTwinsByPlaceWithTheirSerials) {
    ProcessResult result = Run({"list", "1234:5678"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "usb:1234:5678@1-4.1 serial=EMU0001 manufacturer=\"Emulated Instruments\" "
              "product=\"Ramp generator\" access=yes\n"
              "usb:1234:5678@1-4.2 serial=EMU0002 manufacturer=\"Emulated Instruments\" "
              "product=\"Ramp generator\" access=yes\n");
    // Other ids list nothing, and say so; listing sends no request of the library's.
    result = Run({"list", "1234:9999"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "no USB devices with these ids\n");
    EXPECT_TRUE(FileLines(trace).empty());

    result = Run({"--json", "list", "1234:5678"});
    EXPECT_NE(result.out.find(R"({"device":"usb:1234:5678@1-4.2","ids":"1234:5678","bus":1,)"
                              R"("ports":"4.2","serial":"EMU0002",)"),
              std::string::npos)
        << result.out;
}

// The hub the twins sit behind is never a ramp generator: hidden unless
// --all. The simulated device is a line of its
// own, its setting first as on every line.
TEST_F(RampctlUsb, ListsHubsOnlyWhenAskedAndTheSimulatedDeviceLast) {
    const std::string twins =
        "usb:1234:5678@1-4.1 serial=EMU0001 manufacturer=\"Emulated Instruments\" "
        "product=\"Ramp generator\" access=yes\n"
        "usb:1234:5678@1-4.2 serial=EMU0002 manufacturer=\"Emulated Instruments\" "
        "product=\"Ramp generator\" access=yes\n";
    const std::string sim =
        "sim product=\"Simulated ramp generator (built into the device library)\" access=yes\n";
    const std::string hub = "usb:1209:0001@1-4 serial=none access=yes\n";
    ProcessResult result = Run({"list"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, twins + sim);
    EXPECT_EQ(result.err, "");
    result = Run({"list", "--all"});
    EXPECT_EQ(result.out, hub + twins + sim);

    result = Run({"--json", "list"});
    EXPECT_NE(result.out.find(R"("product_name":"Ramp generator","accessible":true,"problem":"",)"
                              R"("hub":false,"simulated":false})"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(R"j({"device":"sim","ids":null,"bus":null,"ports":null,)j"
                              R"j("serial":null,"serial_unknown":false,"manufacturer":null,)j"
                              R"j("product_name":"Simulated ramp generator (built into the )j"
                              R"j(device library)","accessible":true,"problem":"","hub":false,)j"
                              R"j("simulated":true}]})j"),
              std::string::npos)
        << result.out;
    EXPECT_NE(Run({"--json", "list", "--all"}).out.find(R"("hub":true)"), std::string::npos);

    // With only the hub left, no USB device is listed, and that is said.
    first.unplug();
    second.unplug();
    result = Run({"list"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, sim);
    EXPECT_EQ(result.err, "no USB devices\n");
    result = Run({"list", "--all"});
    EXPECT_EQ(result.out, hub + sim);
    EXPECT_EQ(result.err, "");
}

// `sim` forgets with its process; `sim:NAME` goes on in the next one, and
// is listed after `sim` once used.
TEST_F(RampctlUsb, ANamedSimulatorKeepsItsStateAcrossProcessesAndIsListed) {
    ASSERT_EQ(Run({"--device", "sim", "tick", "10000"}).exitStatus, 0);
    EXPECT_EQ(Run({"--device", "sim", "read"}).out.substr(33, 5), "40 06"); // 2500 Hz again
    ASSERT_EQ(Run({"--device", "sim:bench", "tick", "10000"}).exitStatus, 0);
    ASSERT_EQ(Run({"--device", "sim:bench", "ramp", "--dac", "1", "--bias", "258"}).exitStatus, 0);
    const ProcessResult read = Run({"--device", "sim:bench", "read", "--index", "1"});
    EXPECT_EQ(read.exitStatus, 0) << read.err;
    EXPECT_EQ(read.out.substr(0, 18), "01 01 02 01 87 13 ") << read.out; // running, bias 0x102
    EXPECT_EQ(read.out.substr(33, 5), "90 01") << read.out;              // 10 kHz: divisor 400

    const ProcessResult list = Run({"list", "--all"});
    const std::string simulated =
        "sim product=\"Simulated ramp generator (built into the device library)\" access=yes\n"
        "sim:bench product=\"Simulated ramp generator (state kept across processes)\" "
        "access=yes\n";
    EXPECT_EQ(list.out.substr(list.out.size() - std::min(list.out.size(), simulated.size())),
              simulated);
}

TEST_F(RampctlUsb, ChoosesATwinBySerialOrByPortPath) {
    ProcessResult result =
        Run({"--device", "usb:1234:5678:EMU0002", "ramp", "--dac", "1", "--amplitude", "2000"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(first.transfers().empty());
    ASSERT_EQ(second.transfers().size(), 1u);
    EXPECT_EQ(second.transfers()[0].setup.index, 1);

    // The second by its place reads back the ramp it was given; the first
    // by its place still holds none.
    result = Run({"--device", "usb:1234:5678@1-4.2", "read", "--index", "1", "--length", "11"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "01 01 00 00 D0 07 88 13 64 00 1E\n");
    result = Run({"--device", "usb:1234:5678@1-4.1", "read", "--index", "1", "--length", "11"});
    EXPECT_EQ(result.out, "01 00 00 00 00 00 00 00 00 00 00\n");
    EXPECT_EQ(FileLines(trace).size(), 3u);
}

// Ids alone name both twins: rampctl will not guess which one was meant.
TEST_F(RampctlUsb, IdsThatNameTwoDevicesAreAUsageErrorThatListsThem) {
    const ProcessResult result = Run({"--device", "usb:1234:5678", "start", "0"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "rampctl: 'usb:1234:5678' names 2 attached devices; name one of them:\n"
                          "  usb:1234:5678@1-4.1  or  usb:1234:5678:EMU0001\n"
                          "  usb:1234:5678@1-4.2  or  usb:1234:5678:EMU0002\n");
    EXPECT_TRUE(first.transfers().empty());
    EXPECT_TRUE(second.transfers().empty());
    EXPECT_TRUE(FileLines(trace).empty());
    // Listing them, a udev rule and a dry run reach no device, so they need
    // no choice; a tick does, and a command that does not convert says so first.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"ramp", "--dry-run"}, {"list"}, {"udev-rule", "1234:5678"}}) {
        std::vector<std::string> arguments{"--device", "usb:1234:5678"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        EXPECT_EQ(Run(arguments).exitStatus, 0) << command[0];
    }
    EXPECT_NE(Run({"--device", "usb:1234:5678", "tick", "1000"}).err.find("names 2 attached"),
              std::string::npos);
    EXPECT_EQ(Run({"--device", "usb:1234:5678", "start", "7"}).err,
              "'7' is not a DAC; use 0, 1, 2 or all.\n");
    EXPECT_TRUE(first.transfers().empty());
    EXPECT_TRUE(second.transfers().empty());
}

TEST_F(RampctlUsb, ADeviceThatIsNotThereIsADeviceError) {
    const ProcessResult result = Run({"--device", "usb:1234:5678@1-3", "start", "0"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("1167: The device is not connected.\n"), std::string::npos)
        << result.err;
}

} // namespace

namespace {

// Device strings are the device's to choose: one device stays one line, and
// nothing in them reaches the terminal raw.
TEST(RampctlUsbStrings, HostileStringsCannotHideInventOrCommand) {
    const UsbIdentity identities[] = {
        {0x1234, 0x5678, std::string("PAD\0\0\0", 6), 1, 2, "1"},
        {0x1234, 0x5678, "L1\nusb:1234:5678@9-9 serial=FAKE", 1, 3, "2"},
        // The emulator sends each byte of its strings as a character: U+00C2, then U+009B (CSI).
        {0x1234, 0x5678, "\x1b[2J\x1b]0;title\a", 1, 4, "3", "Q\"uote\\",
         "\xc2\x9b"
         "31m"},
        {0x1234, 0x5678, "LAST", 1, 5, "4"},
    };
    std::vector<std::unique_ptr<UsbEmulator>> devices;
    for (const UsbIdentity& identity : identities) {
        devices.push_back(std::make_unique<UsbEmulator>(identity));
        devices.back()->plug();
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    const ProcessResult result =
        RunProcess({RAMPCTL_PATH, "list", "1234:5678"},
                   {"LD_PRELOAD=libumockdev-preload.so.0",
                    "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "usb:1234:5678@1-1 serial=PAD manufacturer=\"Emulated Instruments\" "
              "product=\"Ramp generator\" access=yes\n"
              "usb:1234:5678@1-2 serial=L1\\x0ausb:1234:5678@9-9 serial=FAKE "
              "manufacturer=\"Emulated Instruments\" product=\"Ramp generator\" access=yes\n"
              "usb:1234:5678@1-3 serial=\\x1b[2J\\x1b]0;title\\x07 "
              "manufacturer=\"Q\\\"uote\\\\\" product=\"\xc3\x82\\x9b"
              "31m\" access=yes\n"
              "usb:1234:5678@1-4 serial=LAST manufacturer=\"Emulated Instruments\" "
              "product=\"Ramp generator\" access=yes\n");
}

} // namespace
