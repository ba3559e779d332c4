#include "device/RampCommands.h"
#include "protocol/RampProtocol.h"
#include "device/Send.h"
#include "device/StatusText.h"
#include "ridodi.h"
#include "support/RecordingLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace device;
using testing_support::RecordingLibrary;

namespace {

TEST(BuildRampRecord, LittleEndianFieldsCutToTheirWidth) {
    EXPECT_EQ(BuildRampRecord(0, 4999, 5000, 100, 30),
              (RampRecord{0x00, 0x00, 0x87, 0x13, 0x88, 0x13, 0x64, 0x00, 0x1E}));
    // the window hands over the low bits of 32-bit typed values
    const std::int32_t bias = -1, amplitude = 70000, rampDown = 300;
    EXPECT_EQ(BuildRampRecord(static_cast<std::uint16_t>(bias),
                              static_cast<std::uint16_t>(amplitude), 0, 0,
                              static_cast<std::uint8_t>(rampDown)),
              (RampRecord{0xFF, 0xFF, 0x70, 0x11, 0, 0, 0, 0, 0x2C}));
}

TEST(TickDivisor, DividesTheClockOrRefusesARateThatWouldBeSentWrong) {
    EXPECT_EQ(TickDivisor(2500), 1600);
    EXPECT_EQ(TickDivisor(62), 64516);
    EXPECT_EQ(TickDivisor(4000000), 1);

    auto messageOf = [](std::int32_t rate) -> std::string {
        try {
            TickDivisor(rate);
        } catch (const CommandError& e) {
            return e.what();
        }
        return "no error";
    };
    EXPECT_EQ(messageOf(0), "Division by zero");
    const std::string range = "Tick rate must be between 62 and 4000000 Hz";
    for (std::int32_t rate : {61, 1, 4000001, -1, INT32_MIN})
        EXPECT_EQ(messageOf(rate), range) << rate;
}

TEST(ReadCapacity, OneControlTransferAtMost) {
    EXPECT_EQ(ReadCapacity(0), 0u);
    EXPECT_EQ(ReadCapacity(0xFFFF), 0xFFFFu);
    for (std::int32_t length : {-1, 0x10000, INT32_MIN})
        EXPECT_THROW(ReadCapacity(length), CommandError) << length;
}

struct WriteCase {
    const char* name;
    std::function<VendorRequest()> build;
    std::uint16_t value;
    std::uint16_t index;
    bool dataIsNull;
    Bytes data;
};

TEST(SendWrite, EachCommandReachesTheLibraryAsBuilt) {
    const Bytes ramp(protocol::DefaultRampRecord.begin(), protocol::DefaultRampRecord.end());
    const WriteCase cases[] = {
        {"load", [&] { return RampWrite(ValueLoad, 2, ramp); }, 0x0000, 2, false, ramp},
        {"output", [&] { return RampWrite(ValueRun, 1, ramp); }, 0x0001, 1, false, ramp},
        {"output dac -1", [&] { return RampWrite(ValueRun, static_cast<std::uint16_t>(-1), ramp); }, 0x0001,
         0xFFFF, false, ramp},
        {"start", [] { return StartDac(2); }, 0x0001, 2, true, {}},
        {"start all", [] { return StartAllDacs(); }, 0x0001, 0x00FF, true, {}},
        {"stop", [] { return StopDac(1); }, 0x0002, 1, true, {}},
        {"tick", [] { return SetTick(TickDivisor(2500)); }, 0x8000, 0x0640, true, {}},
        {"raw empty", [] { return RawWrite(0xC6, 0, 2, {}); }, 0x0000, 2, false, {}},
    };
    for (const auto& c : cases) {
        RecordingLibrary library;
        library.nextStatus = 31;
        EXPECT_EQ(SendWrite(library, c.build()), 31u) << c.name;
        ASSERT_EQ(library.calls.size(), 1u) << c.name;
        const auto& call = library.calls[0];
        EXPECT_EQ(call.kind, RecordingLibrary::Kind::Write) << c.name;
        EXPECT_EQ(call.device, DeviceSelector) << c.name;
        EXPECT_EQ(call.request, 0xC6) << c.name;
        EXPECT_EQ(call.value, c.value) << c.name;
        EXPECT_EQ(call.index, c.index) << c.name;
        EXPECT_EQ(call.size, c.data.size()) << c.name;
        EXPECT_EQ(call.dataIsNull, c.dataIsNull) << c.name;
        EXPECT_EQ(call.data, c.data) << c.name;
    }
}

TEST(SendRead, PassesExactCapacityAndReturnsOnlyWhatArrived) {
    RecordingLibrary library;
    library.readReply = {1, 2, 3, 4};
    ReadResult result = SendRead(library, StatusRead(0xC6, 0, 2, 22));
    ASSERT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(library.calls[0].kind, RecordingLibrary::Kind::Read);
    EXPECT_EQ(library.calls[0].size, 22u);
    EXPECT_EQ(library.calls[0].index, 2);
    EXPECT_FALSE(library.calls[0].dataIsNull);
    EXPECT_EQ(result.status, 0u);
    EXPECT_EQ(result.received, (Bytes{1, 2, 3, 4}));

    // a zero-length read still hands over a valid buffer
    result = SendRead(library, StatusRead(0xC6, 0, 0, 0));
    EXPECT_FALSE(library.calls.back().dataIsNull);
    EXPECT_TRUE(result.received.empty());

    library.nextStatus = 121;
    result = SendRead(library, StatusRead(0xC6, 0, 0, 22));
    EXPECT_EQ(result.status, 121u);
    EXPECT_TRUE(result.received.empty());
}

// A library that claims more bytes than the buffer holds must not make us
// read past it.
TEST(SendRead, ClampsAnOverstatedCount) {
    struct Overstating : DeviceLibrary {
        Status GenericVendorWrite(std::uint32_t, std::uint8_t, std::uint16_t, std::uint16_t,
                                  std::uint32_t, const std::uint8_t*) override {
            return 0;
        }
        Status DACSetBoardRange(std::uint32_t, std::uint32_t) override { return 0; }
        Status GenericVendorRead(std::uint32_t, std::uint8_t, std::uint16_t, std::uint16_t,
                                 std::uint32_t* size, std::uint8_t*) override {
            *size = 1000;
            return 0;
        }
    } library;
    EXPECT_EQ(SendRead(library, StatusRead(0xC6, 0, 0, 4)).received.size(), 4u);
}

TEST(StatusText, CodeColonAndTrimmedSystemText) {
    EXPECT_EQ(StatusText(31), "31: A device attached to the system is not functioning.");
    EXPECT_EQ(StatusText(121), "121: The semaphore timeout period has expired.");
    EXPECT_EQ(StatusText(1167), "1167: The device is not connected.");
    EXPECT_EQ(StatusText(0), "0: The operation completed successfully.");
    EXPECT_EQ(StatusText(4000000000u), "4000000000: ");
    for (std::uint32_t code : {0u,  1u,  2u,   5u,   6u,   8u,   21u,   22u,   23u,   31u,
                               50u, 87u, 121u, 170u, 234u, 995u, 1117u, 1167u, 1168u, 1460u})
        EXPECT_GT(StatusText(code).size(), std::to_string(code).size() + 2) << code;
}

} // namespace
