/*
 * Checks the command layer from typed texts to the request a library receives. Ramp fields and
 * request numbers are converted in one of two ways: Fit::LowBits cuts a number to its field's
 * width, while Fit::Checked refuses one that does not fit and names the field. An oversized read
 * length is refused either way. Expected requests come from the plain builders, which are in turn
 * checked through a RecordingLibrary that tells an absent payload from an empty one. The last
 * tests cover the text given for a status code.
 */
#include "device/RampCommands.h"
#include "device/Requests.h"
#include "device/StatusText.h"
#include "protocol/RampProtocol.h"
#include "ridodi.h"
#include "support/RecordingLibrary.h"
#include "text/ConversionError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace device;
using testing_support::RecordingLibrary;

namespace {

TEST(ConvertRamp, WindowOrderLowBitsAndPartialOnFailure) {
    // The window hands over the low bits of 32-bit typed values.
    Ramp ramp;
    // The record is little-endian, two bytes a field except for the one-byte ramp-down. -1 becomes
    // FF FF, 70000 is 0x11170 and keeps 0x1170 (70 11), and 300 is 0x12C and keeps 2C. A leading $
    // marks hexadecimal.
    ConvertRamp({"5", "-1", "70000", "0", "$0", "300"}, Fit::LowBits, ramp);
    EXPECT_EQ(ramp.dac, 5);
    EXPECT_EQ(protocol::EncodeRamp(ramp.fields),
              (RampRecord{0xFF, 0xFF, 0x70, 0x11, 0, 0, 0, 0, 0x2C}));

    // The first field that fails ends the conversion: those before it are
    // converted, those after it keep what they held.
    Ramp partial;
    // The dac and the bias are stored before "zz" throws, so ConvertRamp fills its argument as it
    // goes. A caller that must not see a half-converted ramp has to convert into a copy.
    EXPECT_THROW(ConvertRamp({"1", "7", "zz", "9", "9", "9"}, Fit::LowBits, partial),
                 text::ConversionError);
    EXPECT_EQ(partial.dac, 1);
    EXPECT_EQ(partial.fields.bias, 7);
    EXPECT_EQ(partial.fields.amplitude, protocol::DefaultRamp.amplitude);
    EXPECT_EQ(partial.fields.rampUp, protocol::DefaultRamp.rampUp);

    // Absent fields keep the defaults, so an empty set of texts is the window's record.
    Ramp defaults;
    ConvertRamp({}, Fit::Checked, defaults);
    EXPECT_EQ(protocol::EncodeRamp(defaults.fields), protocol::DefaultRampRecord);
}

// The ramp buttons read the dac# again when clicked: the same number the
// ramp's conversion gives, low bits and all.
TEST(Requests, DacOfConvertsTheDacFieldAsTheRampDoes) {
    for (const char* typed : {"5", "65539", "-1", "$2", " 1"}) {
        Ramp ramp;
        ConvertRamp({typed}, Fit::LowBits, ramp);
        EXPECT_EQ(DacOf(typed, Fit::LowBits), ramp.dac) << typed;
    }
    EXPECT_THROW(DacOf("zz", Fit::LowBits), text::ConversionError);
    EXPECT_THROW(DacOf("3", Fit::Checked), RangeError);
}

TEST(Requests, CheckedFitRefusesWhatLowBitsWouldCutAndNamesTheField) {
    // Returning "no error" makes a conversion that wrongly succeeds show up as a text mismatch.
    // Any exception other than a RangeError escapes and fails the test.
    const auto message = [](auto&& convert) -> std::string {
        try {
            convert();
        } catch (const RangeError& e) {
            return e.what();
        }
        return "no error";
    };
    Ramp ramp;
    // Empty braces are absent texts, which are passed over, so the refusal can only come from the
    // amplitude.
    EXPECT_EQ(message([&] {
                  ConvertRamp({{}, {}, "70000"}, Fit::Checked, ramp);
              }),
              "'70000' is out of range for amplitude; use 0 to 65535");
    EXPECT_EQ(message([&] {
                  ConvertRamp({{}, {}, {}, {}, {}, "256"}, Fit::Checked, ramp);
              }),
              "'256' is out of range for ramp-down; use 0 to 255");
    // A DAC the device does not have is refused before anything is sent.
    for (const char* dac : {"-1", "3", "65535"})
        EXPECT_EQ(message([&] { ConvertRamp({dac}, Fit::Checked, ramp); }),
                  std::string("'") + dac + "' is out of range for dac; use 0 to 2");
    EXPECT_EQ(message([] {
                  ReadRequest({{}, {}, "65536", {}}, Fit::Checked);
              }),
              "'65536' is out of range for index; use 0 to 65535");
    EXPECT_EQ(message([] {
                  WriteRequest({"01", {}, "$10000", {}}, Fit::Checked);
              }),
              "'$10000' is out of range for value; use 0 to 65535");
    // The largest values that fit pass.
    ConvertRamp({"2", "65535", "65535", "65535", "65535", "255"}, Fit::Checked, ramp);
    EXPECT_EQ(ramp.fields.rampDown, 255);
    EXPECT_EQ(ramp.dac, 2);
}

TEST(Requests, ReadAndWriteTakeTheWindowsDefaultsAndOrder) {
    EXPECT_EQ(ReadRequest({}, Fit::Checked), StatusRead(0xC6, 0, 0, DefaultReadLength));
    // The texts come as bytes, request, value, index, while RawWrite takes request, value, index,
    // bytes. The absent second text is what yields the default 0xC6.
    EXPECT_EQ(WriteRequest({"01,02", {}, "1", "2"}, Fit::Checked), RawWrite(0xC6, 1, 2, {1, 2}));
    // The length is refused before the index is even converted.
    EXPECT_THROW(ReadRequest({{}, {}, "zz", "$10000"}, Fit::LowBits), CommandError);
    // The bytes are converted before the index.
    EXPECT_THROW(WriteRequest({"zz", {}, {}, "$10000"}, Fit::Checked), text::ConversionError);
}

// From numbers, a read is what the same numbers typed give: the request, or
// the refusal with its words, in the same order of checks.
TEST(Requests, ReadFromNumbersIsReadFromTheirText) {
    struct Case {
        ReadNumbers numbers;
        ReadTexts texts;
        Fit fit;
    };
    // The third case sends 0x12345 (74565) through the low-bits path, where 16 bits keep 0x2345.
    // The last one has two faults, an index of 70000 and a length of -1, so its messages agree
    // only if both forms check in the same order.
    const Case cases[] = {
        {{}, {}, Fit::Checked},
        {{0xC6, 3, 2, 16}, {"198", "3", "2", "16"}, Fit::Checked},
        {{0xC6, 0x12345, 0, 1}, {{}, "74565", {}, "1"}, Fit::LowBits},
        {{0xC6, -1, 0, 1}, {{}, "-1", {}, "1"}, Fit::Checked},
        {{0x100, 0, 0, 1}, {"256", {}, {}, "1"}, Fit::Checked},
        {{0xC6, 0, 70000, -1}, {{}, {}, "70000", "-1"}, Fit::Checked},
    };
    for (const Case& c : cases) {
        std::string fromNumbers;
        std::string fromText;
        try {
            const VendorRequest made = ReadRequestFrom(c.numbers, c.fit);
            EXPECT_EQ(made, ReadRequest(c.texts, c.fit));
            continue;
        } catch (const CommandError& error) {
            fromNumbers = error.what();
        }
        // If the texts are accepted where the numbers were refused, fromText stays empty and the
        // comparison below fails.
        try {
            ReadRequest(c.texts, c.fit);
        } catch (const CommandError& error) {
            fromText = error.what();
        }
        EXPECT_EQ(fromNumbers, fromText);
    }
}

TEST(Requests, StartAndStopAllAndTheirRefusals) {
    // Starting all DACs takes one request, but stopping them takes one for each DAC, in ascending
    // order.
    EXPECT_EQ(StartRequests("all"), std::vector<VendorRequest>{StartAllDacs()});
    EXPECT_EQ(StopRequests("all"),
              (std::vector<VendorRequest>{StopDac(0), StopDac(1), StopDac(2)}));
    EXPECT_EQ(StopRequests("$2"), std::vector<VendorRequest>{StopDac(2)});
    // The low 16 bits of 65536 are 0, so cutting this target instead of checking it would start
    // DAC 0.
    for (const char* target : {"3", "-1", "65536"})
        EXPECT_THROW(StartRequests(target), CommandError) << target;
}

// One conversion gives the rate asked for, its divisor and the rate that
// divisor really gives. A program means its rate, so 0 is out of range like
// any rate the divisor cannot give; the window keeps its own message for 0.
TEST(TickOf, AskedDivisorAndGivenRate) {
    struct Case {
        Typed hz;
        std::uint32_t asked;
        std::uint16_t divisor;
        double given;
    };
    // The divisor is 4,000,000 / rate with the remainder dropped, so the given rate can exceed the
    // one asked. 3000 Hz gives 1333.33, cut to 1333, which really runs at about 3000.75 Hz;
    // 3,000,000 Hz is cut to 1 and runs at 4 MHz.
    for (const Case& c :
         {Case{std::nullopt, 2500, 1600, 2500.0}, Case{"3000", 3000, 1333, 4'000'000.0 / 1333},
          Case{"$3E", 62, 64516, 4'000'000.0 / 64516}, Case{"3000000", 3000000, 1, 4'000'000.0}}) {
        const Tick tick = TickOf(c.hz, Fit::Checked);
        EXPECT_EQ(tick.askedHz, c.asked);
        EXPECT_EQ(tick.divisor, c.divisor);
        EXPECT_DOUBLE_EQ(tick.givenHz, c.given);
        EXPECT_EQ(TickRequest(tick), SetTick(c.divisor));
    }
    // The limits follow from a 16-bit divisor of at least 1: 61 Hz would need 65573, above 65535,
    // and 4000001 Hz would give 0.
    for (const char* hz : {"0", "61", "4000001", "-1"}) {
        try {
            TickOf(std::string(hz), Fit::Checked);
            // Without this line a rate that was wrongly accepted would pass unnoticed, as the
            // checks sit in the handler.
            ADD_FAILURE() << hz << " gave a tick";
        } catch (const RangeError& e) {
            EXPECT_EQ(e.what(),
                      std::string("'") + hz + "' is out of range for tick; use 62 to 4000000");
        }
    }
    // RangeError is also a CommandError, so its handler has to come first; otherwise the general
    // one would catch a range refusal and hide which kind was thrown.
    try {
        TickOf(std::string("0"), Fit::LowBits);
        ADD_FAILURE() << "the window's 0 gave a tick";
    } catch (const RangeError&) {
        ADD_FAILURE() << "the window's 0 is no range error";
    } catch (const CommandError& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
    }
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
    // A rate of 1 would need the divisor 4000000, of which 16 bits keep only 2304: a valid-looking
    // but wrong tick. Negative rates get the range message, and only 0 has its own.
    for (std::int32_t rate : {61, 1, 4000001, -1, INT32_MIN})
        EXPECT_EQ(messageOf(rate), range) << rate;
}

TEST(ReadCapacity, OneControlTransferAtMost) {
    EXPECT_EQ(ReadCapacity(0), 0u);
    EXPECT_EQ(ReadCapacity(0xFFFF), 0xFFFFu);
    // The check must precede the conversion to unsigned, where -1 would turn into 4294967295.
    for (std::int32_t length : {-1, 0x10000, INT32_MIN})
        EXPECT_THROW(ReadCapacity(length), CommandError) << length;
}

// One builder call and what must arrive from it. dataIsNull is kept apart from data because an
// absent and an empty payload both have size 0 and no bytes.
struct WriteCase {
    const char* name;
    std::function<VendorRequest()> build;
    std::uint16_t value;
    std::uint16_t index;
    bool dataIsNull;
    Bytes data;
};

TEST(Builders, EachCommandReachesTheLibraryAsBuilt) {
    const Bytes ramp(protocol::DefaultRampRecord.begin(), protocol::DefaultRampRecord.end());
    // Output and start share the value 0x0001 and differ by the payload. The tick has no payload:
    // its divisor 1600 travels in the index as 0x0640. The 0xFFFF case shows that RampWrite does
    // not check the DAC number, so range checks belong to the conversion before it.
    const WriteCase cases[] = {
        {"load", [&] { return RampWrite(ValueLoad, 2, ramp); }, 0x0000, 2, false, ramp},
        {"output", [&] { return RampWrite(ValueRun, 1, ramp); }, 0x0001, 1, false, ramp},
        {"output dac -1", [&] { return RampWrite(ValueRun, static_cast<std::uint16_t>(-1), ramp); },
         0x0001, 0xFFFF, false, ramp},
        {"start", [] { return StartDac(2); }, 0x0001, 2, true, {}},
        {"start all", [] { return StartAllDacs(); }, 0x0001, 0x00FF, true, {}},
        {"stop", [] { return StopDac(1); }, 0x0002, 1, true, {}},
        {"tick", [] { return SetTick(TickDivisor(2500)); }, 0x8000, 0x0640, true, {}},
        {"raw empty", [] { return RawWrite(0xC6, 0, 2, {}); }, 0x0000, 2, false, {}},
    };
    for (const auto& c : cases) {
        RecordingLibrary library;
        // Any nonzero status would do; it shows that the request is recorded even when the call
        // reports failure.
        library.nextStatus = 31;
        EXPECT_EQ(library.Write(c.build()), 31u) << c.name;
        // This has to be an ASSERT, since calls[0] below is out of bounds when nothing was
        // recorded.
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

TEST(StatusText, CodeColonAndTrimmedSystemText) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows gives its own texts, in the user's language";
#endif
    EXPECT_EQ(StatusText(31), "31: A device attached to the system is not functioning.");
    EXPECT_EQ(StatusText(121), "121: The semaphore timeout period has expired.");
    EXPECT_EQ(StatusText(1167), "1167: The device is not connected.");
    EXPECT_EQ(StatusText(0), "0: The operation completed successfully.");
}

// Whoever gives the texts (our table, or Windows and wine in their own
// words): the code, ": " and a one-line text, or no text for an unknown code.
TEST(StatusText, EveryKnownCodeHasAOneLineTextAnUnknownOneNone) {
    // An unknown code keeps the colon and the space after it. This one is above INT32_MAX, so
    // printing it as signed would give a negative number.
    EXPECT_EQ(StatusText(4000000000u), "4000000000: ");
    for (std::uint32_t code : {0u,  1u,  2u,   5u,   6u,   8u,   21u,   22u,   23u,   31u,
                               50u, 87u, 121u, 170u, 234u, 995u, 1117u, 1167u, 1168u, 1460u}) {
        const std::string text = StatusText(code);
        const std::string head = std::to_string(code) + ": ";
        EXPECT_EQ(text.substr(0, head.size()), head);
        EXPECT_GT(text.size(), head.size()) << code;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code;
        // The head itself ends in a space, so this also fails for a known code with no text.
        EXPECT_NE(text.back(), ' ') << code;
    }
}

} // namespace
