// The USB backend against a device emulated with umockdev: libusb runs for
// real and talks to the emulator through its usbfs ioctls.
#include "Library.h"
#include "Messages.h"
#include "SimulatedDevice.h"
#include "protocol/RampProtocol.h"
#include "ridodi.h"
#include "support/UsbEmulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace ridodi;
using namespace ridodi_test;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

const Bytes DefaultRecord(protocol::DefaultRampRecord.begin(), protocol::DefaultRampRecord.end());

// Gives each test an emulated device, plugged in and answered by sim_, and a library that starts
// without state from an earlier test. The environment selects the device, and a short timeout
// keeps the tests with silent devices quick.
class UsbBackend : public testing::Test {
protected:
    // Settings left over from outside would change which device is opened or start a trace, so
    // they are cleared before the library is reset. A test may still replace RIDODI_DEVICE before
    // its first call.
    void SetUp() override {
        clearEnvironment();
        resetLibraryState();
        setMessageSink([this](const std::string& message) { said_.push_back(message); });
        emulator_ = std::make_unique<UsbEmulator>();
        emulator_->setHandler(UsbEmulator::answerWith(sim_));
        emulator_->plug();
        setenv("RIDODI_DEVICE", "usb:1234:5678", 1);
        setenv("RIDODI_TIMEOUT_MS", "100", 1);
    }
    // The library lets go of its device while the emulator still exists. The message sink captures
    // this, so it must be removed before the fixture is gone.
    void TearDown() override {
        resetLibraryState();
        emulator_.reset();
        setMessageSink({});
        clearEnvironment();
    }
    static void clearEnvironment() {
        for (const char* name : {"RIDODI_DEVICE", "RIDODI_TIMEOUT_MS", "RIDODI_TRACE"})
            unsetenv(name);
    }

    static Status write(std::uint16_t value, std::uint16_t index, const Bytes& data) {
        return vendorWrite(DeviceSelector, 0xC6, value, index,
                           static_cast<std::uint32_t>(data.size()), data.data());
    }
    // Reads with the given capacity; the result holds the bytes received.
    static Status read(std::uint16_t index, std::uint32_t capacity, Bytes& result) {
        // The filler makes bytes that were counted but not written stand out. The call replaces
        // size with the number received, and the tests expect zero after a failure, which leaves
        // the result empty.
        result.assign(capacity, 0xEE);
        std::uint32_t size = capacity;
        const Status status = vendorRead(DeviceSelector, 0xC6, 0, index, &size, result.data());
        result.resize(size);
        return status;
    }
    // Replaces sim_ as the source of answers: later transfers get this same reply until another
    // handler is set.
    void answer(const ControlReply& reply) {
        emulator_->setHandler(
            [reply](const ControlSetup&, std::span<const std::uint8_t>) { return reply; });
    }

    // What the library said, joined by newlines.
    std::string said() const {
        std::string text;
        for (const auto& message : said_)
            text += message + "\n";
        return text;
    }

    // Ramp state lives here and not in the emulator, so it survives an unplug and can be shared
    // with a second emulated device.
    SimulatedDevice sim_;
    std::unique_ptr<UsbEmulator> emulator_;
    std::vector<std::string> said_;
};

TEST_F(UsbBackend, WriteCarriesTheBytesInAVendorRequest) {
    ASSERT_EQ(write(0x0001, 2, DefaultRecord), 0u);
    // Exactly one entry is expected although this call also opened the device, so the list holds
    // the vendor requests without the enumeration traffic.
    const auto seen = emulator_->transfers();
    ASSERT_EQ(seen.size(), 1u);
    // In the USB request type, 0x40 is a vendor request to the device and 0xC0 is the same with
    // data coming back. The last field is the data length: the bytes sent here, the capacity
    // offered in a read.
    EXPECT_EQ(seen[0].setup, (ControlSetup{0x40, 0xC6, 0x0001, 0x0002, 9}));
    EXPECT_EQ(seen[0].out, DefaultRecord);

    // The emulated ramp generator took it: DAC 2 runs that record.
    Bytes status;
    ASSERT_EQ(read(2, 22, status), 0u);
    ASSERT_EQ(status.size(), 16u);
    EXPECT_EQ(status[1], 1);
    EXPECT_EQ(Bytes(status.begin() + 2, status.begin() + 11), DefaultRecord);
    EXPECT_EQ(emulator_->transfers().back().setup, (ControlSetup{0xC0, 0xC6, 0, 2, 22}));
}

// A length of zero is valid with a null pointer and with a real one, and both must produce a
// request without a data stage.
TEST_F(UsbBackend, WritesWithoutData) {
    const std::uint8_t none = 0;
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0001, 0x00FF, 0, nullptr), 0u);
    EXPECT_EQ(vendorWrite(DeviceSelector, 0xC6, 0x0002, 0x0001, 0, &none), 0u);
    const auto seen = emulator_->transfers();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].setup, (ControlSetup{0x40, 0xC6, 0x0001, 0x00FF, 0}));
    EXPECT_EQ(seen[1].setup, (ControlSetup{0x40, 0xC6, 0x0002, 0x0001, 0}));
    EXPECT_TRUE(seen[0].out.empty());
    EXPECT_TRUE(seen[1].out.empty());
}

TEST_F(UsbBackend, ShortReadGivesTheBytesReceived) {
    // Four bytes against a capacity of 22 is a success, not an error; the caller learns the length
    // from the returned size.
    answer({ControlReply::Outcome::Complete, {0x01, 0xA0, 0xFF, 0x04}, {}, {}});
    Bytes got;
    ASSERT_EQ(read(1, 22, got), 0u);
    EXPECT_EQ(got, (Bytes{0x01, 0xA0, 0xFF, 0x04}));
    // More than the capacity never lands in the buffer.
    answer({ControlReply::Outcome::Complete, Bytes(40, 0x55), {}, {}});
    ASSERT_EQ(read(1, 3, got), 0u);
    EXPECT_EQ(got, Bytes(3, 0x55));
    // A capacity of zero still succeeds, with nothing received.
    ASSERT_EQ(read(1, 0, got), 0u);
    EXPECT_TRUE(got.empty());
}

TEST_F(UsbBackend, StallIsGenFailure) {
    // The ramp generator stalls value 3; the answer arriving late changes nothing.
    EXPECT_EQ(write(0x0003, 0, {}), 31u);
    // 20 ms is well inside the 100 ms timeout, so the stall must be reported as 31 and not as a
    // timeout, 121.
    answer({ControlReply::Outcome::Stall, {}, {}, 20ms});
    Bytes got;
    EXPECT_EQ(read(0, 16, got), 31u);
    EXPECT_TRUE(got.empty());
}

// The transfer completes, but the device takes 5 of the 9 bytes. A partly delivered record must
// not pass as success, so it gets the same status as a stall.
TEST_F(UsbBackend, ShortWriteIsAFailure) {
    answer({ControlReply::Outcome::Complete, {}, 5, {}});
    EXPECT_EQ(write(0x0000, 0, DefaultRecord), 31u);
}

TEST_F(UsbBackend, TimeoutThenTheDeviceAnswersAgain) {
    answer(ControlReply::noAnswer());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(write(0x0001, 0, {}), 121u);
    Bytes got;
    // The read after a timed-out write must run into its own timeout and report nothing received.
    EXPECT_EQ(read(0, 16, got), 121u);
    EXPECT_TRUE(got.empty());
    // Generous bound: the point is that the timeout setting is used, not the speed.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);

    // An answer later than the timeout is a timeout too.
    answer({ControlReply::Outcome::Complete, {1, 2}, {}, 1s});
    EXPECT_EQ(read(0, 16, got), 121u);

    // No library reset comes between, so the timeouts must leave the connection usable.
    emulator_->setHandler(UsbEmulator::answerWith(sim_));
    EXPECT_EQ(write(0x0001, 0, {}), 0u);
}

// The length field of a USB setup packet has sixteen bits, so 65536 would go out as 0. The call
// must be refused before anything is sent, and the read must also set its size to zero.
TEST_F(UsbBackend, SizesAboveSixteenBitsAreRefusedUnsent) {
    const Bytes big(65536, 0);
    EXPECT_EQ(write(0x0000, 0, big), 87u);
    Bytes got;
    EXPECT_EQ(read(0, 65536, got), 87u);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(emulator_->transfers().empty());
}

// The simulated device accepts a board range when called directly, but over USB the call ends with
// status 50 and no request.
TEST_F(UsbBackend, BoardRangeIsNotSupportedAndSendsNothing) {
    EXPECT_EQ(boardRange(DeviceSelector, 0), 50u);
    EXPECT_TRUE(emulator_->transfers().empty());
}

// Waits for libusb to learn of a plugged device through udev; calls until one succeeds.
Status firstSuccess(const std::function<Status()>& call) {
    Status status = call();
    // Retries every 20 ms for up to 5 s. The last status is returned, so a device that does not
    // come back fails the test with its real code instead of hanging it.
    for (const auto until = std::chrono::steady_clock::now() + 5s;
         status != 0 && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms))
        status = call();
    return status;
}

TEST_F(UsbBackend, UnplugAndReplugRecoverWithoutRestart) {
    ASSERT_EQ(write(0x0000, 1, DefaultRecord), 0u);
    emulator_->unplug();

    EXPECT_EQ(write(0x0001, 1, {}), 1167u);
    EXPECT_EQ(write(0x0001, 1, {}), 1167u) << "still gone";
    // Two failed calls, one message: the absence is reported once and not repeated per call.
    EXPECT_EQ(said_, std::vector<std::string>{"USB device 1234:5678 is not connected"});

    emulator_->plug();
    EXPECT_EQ(firstSuccess([] { return write(0x0001, 1, {}); }), 0u);
    Bytes status;
    // The record was loaded before the unplug and started after the replug, so a running DAC 1
    // shows that the later write reached the same simulated state.
    ASSERT_EQ(read(1, 16, status), 0u);
    EXPECT_EQ(status[1], 1) << "the same device state: it was only unplugged";
}

// The call that loses the device fails and is not repeated for the caller, since the device may
// already have acted on it. The following call has to open the device again without a library
// reset.
TEST_F(UsbBackend, LostDuringATransferReopensOnTheNextCall) {
    answer(ControlReply::lost());
    EXPECT_EQ(write(0x0001, 0, {}), 1167u);
    emulator_->setHandler(UsbEmulator::answerWith(sim_));
    EXPECT_EQ(write(0x0001, 0, {}), 0u);
}

TEST_F(UsbBackend, SerialPicksTheDevice) {
    setenv("RIDODI_DEVICE", "usb:1234:5678:OTHER", 1);
    EXPECT_EQ(write(0x0001, 0, {}), 1167u);
    EXPECT_NE(said().find("OTHER"), std::string::npos) << said();
    EXPECT_TRUE(emulator_->transfers().empty());

    // The reset makes the next call start from the new RIDODI_DEVICE value instead of what the
    // library holds from the failed one.
    resetLibraryState();
    setenv("RIDODI_DEVICE", "usb:1234:5678:EMU0001", 1);
    EXPECT_EQ(write(0x0001, 0, {}), 0u);
}

// The vendor matches and the product differs by one, so both ids must be compared.
TEST_F(UsbBackend, OtherIdsFindNothing) {
    setenv("RIDODI_DEVICE", "usb:1234:5679", 1);
    EXPECT_EQ(write(0x0001, 0, {}), 1167u);
    EXPECT_NE(said().find("1234:5679"), std::string::npos) << said();
}

// Two devices with the same ids: the serial or the place on the bus picks one.
TEST_F(UsbBackend, SerialOrPlacePicksOneOfTwoTwins) {
    // The twin shares ids and sim_ with the first device and differs in serial and place: bus 1,
    // port 3.2, written 1-3.2 in the selector.
    UsbEmulator twin(UsbIdentity{0x1234, 0x5678, "EMU0002", 1, 3, "3.2"});
    twin.setHandler(UsbEmulator::answerWith(sim_));
    twin.plug();
    struct Case {
        const char* device;
        UsbEmulator* reached;
    };
    // One transfer at the expected device and one in total prove that the other device received
    // nothing. Clearing both lists first makes the counts belong to the current case.
    for (const Case& c : {Case{"usb:1234:5678:EMU0002", &twin}, Case{"usb:1234:5678@1-3.2", &twin},
                          Case{"usb:1234:5678@1-1", emulator_.get()},
                          Case{"usb:1234:5678:EMU0001", emulator_.get()}}) {
        resetLibraryState();
        emulator_->clearTransfers();
        twin.clearTransfers();
        setenv("RIDODI_DEVICE", c.device, 1);
        EXPECT_EQ(write(0x0001, 0, {}), 0u) << c.device;
        EXPECT_EQ(c.reached->transfers().size(), 1u) << c.device;
        EXPECT_EQ(emulator_->transfers().size() + twin.transfers().size(), 1u) << c.device;
    }

    resetLibraryState();
    setenv("RIDODI_DEVICE", "usb:1234:5678@1-3.1", 1);
    EXPECT_EQ(write(0x0001, 0, {}), 1167u);
    // This being the sole message also shows that the four successful selections above said
    // nothing.
    EXPECT_EQ(said_, std::vector<std::string>{"USB device 1234:5678 at 1-3.1 is not connected"});

    // Ids alone name both: the first found is opened, and the user hears which.
    resetLibraryState();
    // Drops the message about 1-3.1, so that the comparison below sees just the one about the
    // ambiguous ids.
    said_.clear();
    setenv("RIDODI_DEVICE", "usb:1234:5678", 1);
    EXPECT_EQ(write(0x0001, 0, {}), 0u);
    EXPECT_EQ(said_, std::vector<std::string>{
                         "USB device 1234:5678 names 2 devices; opened the one at 1-3.2. Name one "
                         "with usb:1234:5678:SERIAL or usb:1234:5678@BUS-PORT"});
}

// The serial is read with the configured timeout, longer here than libusb's
// fixed second, and a device that does not answer is not called absent.
TEST_F(UsbBackend, SerialRequestUnansweredIsADeviceThatDoesNotAnswer) {
    constexpr auto Timeout = 1200ms;
    setenv("RIDODI_TIMEOUT_MS", std::to_string(Timeout.count()).c_str(), 1);
    setenv("RIDODI_DEVICE", "usb:1234:5678:EMU0001", 1);
    emulator_->ignoreStringRequests();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(write(0x0001, 0, {}), 121u);
    // The lower bound matters here: giving up after one second would also return 121, but too
    // early for the 1200 ms that were configured.
    EXPECT_GE(std::chrono::steady_clock::now() - before, Timeout);
    EXPECT_EQ(said_, std::vector<std::string>{"USB device 1234:5678 with serial 'EMU0001' does "
                                              "not answer: no serial number within 1200 ms"});

    // The failed attempt must not be remembered as final: once strings are answered, the next call
    // opens the device without a reset.
    emulator_->ignoreStringRequests(false);
    EXPECT_EQ(write(0x0001, 0, {}), 0u);
}

TEST_F(UsbBackend, AccessDeniedNamesTheCommandThatPrintsTheRule) {
    emulator_->denyAccess();
    // Root bypasses file permissions, so the denial would not show when the tests run as root.
    // Status and messages are joined into the one string that the callback returns.
    const std::string outcome = runWithoutRoot([this] {
        const Status status = write(0x0001, 0, {});
        return std::to_string(status) + " " + said();
    });
    EXPECT_EQ(outcome, "5 access to USB device 1234:5678 denied: the udev rule is missing; "
                       "'rampctl udev-rule 1234:5678' prints it\n");
    EXPECT_TRUE(emulator_->transfers().empty());
}

TEST_F(UsbBackend, TraceShowsWhatWentOverTheWire) {
    // The process id keeps test runs going on at the same time from sharing a file, and removing
    // it first avoids reading lines from an earlier run.
    const auto path = std::filesystem::temp_directory_path() /
                      ("ridodi-usb-trace-" + std::to_string(getpid()) + ".txt");
    std::filesystem::remove(path);
    setenv("RIDODI_TRACE", path.c_str(), 1);

    // This call sends nothing to the device but must still leave a trace line.
    EXPECT_EQ(boardRange(DeviceSelector, 0), 50u);
    EXPECT_EQ(write(0x0001, 0, DefaultRecord), 0u);
    Bytes got;
    answer({ControlReply::Outcome::Complete, {0x00, 0x01, 0xAB}, {}, {}});
    EXPECT_EQ(read(2, 22, got), 0u);
    answer(ControlReply::stall());
    EXPECT_EQ(read(2, 22, got), 31u);

    // The file is read before the library is reset, so the lines must already have been written
    // out and not wait for the trace to close.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::filesystem::remove(path);
    // The stalled read ends in an empty data field and not in null, because its buffer pointer was
    // valid and merely nothing was received.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "DACSetBoardRange range=0 status=50",
                         "GenericVendorWrite request=C6 value=0001 index=0000 size=9 status=0 "
                         "data=00 00 87 13 88 13 64 00 1E",
                         "GenericVendorRead request=C6 value=0000 index=0002 capacity=22 "
                         "received=3 status=0 data=00 01 AB",
                         "GenericVendorRead request=C6 value=0000 index=0002 capacity=22 "
                         "received=0 status=31 data=",
                     }));
}

} // namespace
