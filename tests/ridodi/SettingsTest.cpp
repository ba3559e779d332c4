/*
 * Checks how the text of the device and timeout settings becomes typed values, and which message a
 * bad text gives. The first tests hand strings straight to the parsers, whose results carry either
 * a value or an error that quotes the input. The later ones set environment variables and read
 * them back through settingsFromEnvironment, and one makes real library calls on a simulated
 * device. Those later tests share the process's environment, so their fixture clears it around
 * each one.
 */
#include "Settings.h"
#include "Library.h"
#include "Messages.h"
#include "ridodi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace ridodi;

TEST(DeviceSetting, AcceptedForms) {
    // Empty text parses to a value holding NoDevice, so "no device" stays distinct from a
    // malformed setting, which has no value at all.
    EXPECT_TRUE(std::holds_alternative<NoDevice>(*parseDeviceSetting("").value));
    EXPECT_EQ(std::get<SimDevice>(*parseDeviceSetting("sim").value).name, "");
    EXPECT_EQ(std::get<SimDevice>(*parseDeviceSetting("sim:bench2").value).name, "bench2");
    EXPECT_EQ(std::get<SimDevice>(*parseDeviceSetting("sim:A.b_c-9").value).name, "A.b_c-9");
    // 64 characters is the longest name accepted; the malformed list below holds the same name
    // with 65.
    EXPECT_TRUE(parseDeviceSetting("sim:" + std::string(64, 'n')).value);

    // Hex digits count in either case: abCD gives 0xABCD.
    const auto plain = std::get<UsbDevice>(*parseDeviceSetting("usb:1234:abCD").value);
    EXPECT_EQ(plain.vendor, 0x1234);
    EXPECT_EQ(plain.product, 0xABCD);
    EXPECT_FALSE(plain.serial);

    // Everything after the third colon is the serial, colons included.
    const auto withSerial = std::get<UsbDevice>(*parseDeviceSetting("usb:0000:FFFF:A1:b2").value);
    EXPECT_EQ(withSerial.vendor, 0x0000);
    EXPECT_EQ(withSerial.product, 0xFFFF);
    EXPECT_EQ(withSerial.serial, "A1:b2");
    EXPECT_FALSE(withSerial.place);

    // A place: the bus, then the ports from the root hub down, in decimal.
    const auto placed = std::get<UsbDevice>(*parseDeviceSetting("usb:1d50:6018@1-4.2").value);
    EXPECT_EQ(placed.vendor, 0x1D50);
    EXPECT_EQ(placed.product, 0x6018);
    EXPECT_FALSE(placed.serial);
    EXPECT_EQ(placed.place, (UsbPlace{1, {4, 2}}));
    // Both limits at once: 255 for the bus and a port, and seven ports in the chain. An eighth
    // port is refused in the malformed places below.
    const auto deepest =
        std::get<UsbDevice>(*parseDeviceSetting("usb:1d50:6018@255-1.2.3.4.5.6.255").value);
    EXPECT_EQ(deepest.place, (UsbPlace{255, {1, 2, 3, 4, 5, 6, 255}}));
    EXPECT_EQ(placeText(*deepest.place), "255-1.2.3.4.5.6.255");

    // After a serial's colon an @ is part of the serial.
    const auto atInSerial = std::get<UsbDevice>(*parseDeviceSetting("usb:1234:5678:AB@1-2").value);
    EXPECT_EQ(atInSerial.serial, "AB@1-2");
    EXPECT_FALSE(atInSerial.place);
}

TEST(DeviceSetting, MalformedNamesTheBadText) {
    // USB ids must be exactly four hex digits, with no sign, 0x or blanks. An id that is followed
    // by a colon but no serial is refused too, rather than read as having none.
    for (const std::string& bad : std::vector<std::string>{
             "SIM", " sim", "sim ", "usb", "usb:", "usb:1234", "usb:1234:", "usb:123:4567",
             "usb:12345:4567", "usb:1234:567", "usb:12g4:4567", "usb:+123:4567", "usb:0x12:4567",
             "usb:1234:5678:", "hid:1234:5678", "usb:1234:5678x", "usb:12345678",
             // A simulator's name becomes a file name: nothing that climbs, hides or is empty.
             "sim:", "sim:.x", "sim:-x", "sim:..", "sim:../x", "sim:a/b", "sim:a b", "sim:x\n",
             "sim:" + std::string(65, 'n'), "SIM:x"}) {
        const auto parsed = parseDeviceSetting(bad);
        EXPECT_FALSE(parsed.value) << bad;
        // The quotes are part of the search, so the text must be shown whole and unchanged,
        // including a trailing blank or newline.
        EXPECT_NE(parsed.error.find("'" + bad + "'"), std::string::npos) << parsed.error;
    }
}

TEST(DeviceSetting, MalformedPlaceIsAMalformedSetting) {
    // Bus and ports run from 1 to 255, so 0 and 256 fail in either position. A serial cannot
    // follow a place, and a place needs both ids before it.
    for (const char* bad :
         {"usb:1234:5678@", "usb:1234:5678@1", "usb:1234:5678@1-", "usb:1234:5678@-4",
          "usb:1234:5678@1-4.", "usb:1234:5678@1-4..2", "usb:1234:5678@1-.4", "usb:1234:5678@0-4",
          "usb:1234:5678@1-0", "usb:1234:5678@256-4", "usb:1234:5678@1-4.256",
          "usb:1234:5678@1-4-2", "usb:1234:5678@1-+4", "usb:1234:5678@1-4 ", "usb:1234:5678@1-0x4",
          "usb:1234:5678@a-4", "usb:1234:5678@1-1.2.3.4.5.6.7.8", "usb:1234:5678@1-4:SERIAL",
          "usb:1234@1-4"}) {
        const auto parsed = parseDeviceSetting(bad);
        EXPECT_FALSE(parsed.value) << bad;
        // The whole message is compared, so a new accepted form or a change of wording must be
        // made here as well.
        EXPECT_EQ(parsed.error, "'" + std::string(bad) +
                                    "' names no device; use sim, usb:VVVV:PPPP, "
                                    "usb:VVVV:PPPP:SERIAL, usb:VVVV:PPPP@BUS-PORT[.PORT...] "
                                    "or sim:NAME");
    }
}

TEST(TimeoutSetting, WholeMillisecondsWithinLimits) {
    EXPECT_EQ(parseTimeoutMs("1").value, 1u);
    EXPECT_EQ(parseTimeoutMs("600000").value, 600000u);
    // "10ms" and "1e3" start with valid digits, so the parser must use up the whole text.
    // 99999999999 does not fit in 32 bits and must be refused, not wrapped.
    for (const char* bad : {"", "0", "600001", "-5", "10ms", " 10", "1e3", "99999999999"}) {
        const auto parsed = parseTimeoutMs(bad);
        EXPECT_FALSE(parsed.value) << bad;
        EXPECT_NE(parsed.error.find("'" + std::string(bad) + "'"), std::string::npos);
    }
}

class EnvironmentSettings : public testing::Test {
protected:
    // Variables inherited from the shell or the test runner would otherwise decide the outcome.
    void SetUp() override {
        for (const char* name : {"RIDODI_DEVICE", "RIDODI_TIMEOUT_MS", "RIDODI_TRACE"})
            unsetenv(name);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(EnvironmentSettings, EmptyDeviceMeansTheBuildDefault) {
    setenv("RIDODI_DEVICE", "", 1);
    const Settings settings = settingsFromEnvironment();
    // The default depends on the build, so the expected value comes from the same parser.
    // Comparing index() checks only the kind of device, not its ids or name.
    const auto fromDefault = parseDeviceSetting(buildDefaultDevice());
    ASSERT_TRUE(fromDefault.value);
    EXPECT_EQ(settings.device.index(), fromDefault.value->index());
    EXPECT_EQ(settings.timeoutMs, DefaultTimeoutMs);
}

TEST_F(EnvironmentSettings, ReadsAllThree) {
    setenv("RIDODI_DEVICE", "usb:1234:5678", 1);
    setenv("RIDODI_TIMEOUT_MS", "250", 1);
    setenv("RIDODI_TRACE", "-", 1);
    const Settings settings = settingsFromEnvironment();
    EXPECT_TRUE(settings.error.empty()) << settings.error;
    EXPECT_TRUE(std::holds_alternative<UsbDevice>(settings.device));
    EXPECT_EQ(settings.timeoutMs, 250u);
    EXPECT_EQ(settings.trace, "-");
}

// A malformed timeout is said, but the device stays, with the default timeout
// bounding every wait.
TEST_F(EnvironmentSettings, BadTimeoutKeepsTheDeviceWithTheDefault) {
    setenv("RIDODI_DEVICE", "usb:1234:5678", 1);
    setenv("RIDODI_TIMEOUT_MS", "0", 1);
    const Settings settings = settingsFromEnvironment();
    EXPECT_TRUE(std::holds_alternative<UsbDevice>(settings.device));
    EXPECT_EQ(settings.timeoutMs, DefaultTimeoutMs);
    EXPECT_EQ(settings.error, "RIDODI_TIMEOUT_MS: '0' is no timeout; use whole milliseconds from "
                              "1 to 600000; the default 1000 ms is used");
}

// Through the library: the device answers, and the timeout is said once.
TEST_F(EnvironmentSettings, BadTimeoutIsSaidOnceAndTheDeviceAnswers) {
    setenv("RIDODI_DEVICE", "sim", 1);
    setenv("RIDODI_TIMEOUT_MS", "10ms", 1);
    std::vector<std::string> said;
    // The sink holds a reference to the local vector, so it must be removed before this test
    // returns.
    setMessageSink([&said](const std::string& message) { said.push_back(message); });
    // Settings are read at the library's first call; the reset makes the next call read the
    // variables set above.
    resetLibraryState();
    const std::uint8_t none = 0;
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 0x00FF, 0, &none), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0002, 0x00FF, 0, &none), 0u);
    // Drops the state built from this environment so later tests do not inherit it, while the sink
    // still records anything said.
    resetLibraryState();
    setMessageSink({});
    // Equality with a one-element list shows that the second write added no message.
    EXPECT_EQ(said, std::vector<std::string>{"RIDODI_TIMEOUT_MS: '10ms' is no timeout; use whole "
                                             "milliseconds from 1 to 600000; the default 1000 ms "
                                             "is used"});
}

// With no device named the timeout is moot; the missing device is what to fix.
TEST_F(EnvironmentSettings, BadTimeoutWithoutADeviceIsNotTheError) {
    setenv("RIDODI_DEVICE", "nothing", 1);
    setenv("RIDODI_TIMEOUT_MS", "0", 1);
    const Settings settings = settingsFromEnvironment();
    EXPECT_TRUE(std::holds_alternative<NoDevice>(settings.device));
    // Position 0 means the error opens with the device's message, with nothing about the timeout
    // ahead of it.
    EXPECT_EQ(settings.error.find("RIDODI_DEVICE: 'nothing' names no device"), 0u)
        << settings.error;
}

} // namespace
