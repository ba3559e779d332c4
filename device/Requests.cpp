/*
 * Turns typed texts, or plain numbers, into the vendor requests that go to the device. Request and
 * ramp fields pass through FittedNumber, which narrows them to the field's width; a text is parsed
 * by Number first, or replaced by a default when absent. Fit decides what a number outside the
 * field means: Checked throws a RangeError before a request is built, otherwise the low bits are
 * kept. Read length, tick rate and the start and stop targets have limits of their own that hold
 * whatever the Fit.
 */
#include "device/Requests.h"

#include "text/HexText.h"
#include "text/ParseInteger.h"

#include <cmath>
#include <limits>
#include <utility>

namespace device {

namespace {

struct Field {
    const char* name;
    std::int64_t max; // the least is 0
};

constexpr Field RequestField{"request", 0xFF};
constexpr Field ValueField{"value", 0xFFFF};
constexpr Field IndexField{"index", 0xFFFF};
// A script, a client or a Python call that names DAC 3 means a DAC there is
// none of: refused unsent, as start and stop refuse it. The window keeps its
// low bits.
constexpr Field DacField{"dac", protocol::DacCount - 1};
constexpr Field BiasField{"bias", 0xFFFF};
constexpr Field AmplitudeField{"amplitude", 0xFFFF};
constexpr Field RampUpField{"ramp-up", 0xFFFF};
constexpr Field HoldField{"hold", 0xFFFF};
constexpr Field RampDownField{"ramp-down", 0xFF};

// Absent is not the same as empty: an empty text still goes to the parser.
std::int32_t Number(const Typed& typed, std::int32_t absent) {
    return typed ? text::ParseInteger(*typed) : absent;
}

// The field's low bits, or under Fit::Checked the number itself when it
// fits; a refusal shows the number as typed, when it was.
template <typename T>
T FittedNumber(std::int32_t number, const Typed& typed, Field field, Fit fit) {
    if (fit == Fit::Checked && (number < 0 || number > field.max))
        throw RangeError("'" + typed.value_or(std::to_string(number)) + "' is out of range for " +
                         field.name + "; use 0 to " + std::to_string(field.max));
    // Without the check the cast keeps the low bits: 65537 becomes 1 in 16 bits, and -1 becomes
    // 65535.
    return static_cast<T>(number);
}

template <typename T> T Fitted(const Typed& typed, std::int32_t absent, Field field, Fit fit) {
    return FittedNumber<T>(Number(typed, absent), typed, field, fit);
}

} // namespace

VendorRequest ReadRequest(const ReadTexts& texts, Fit fit) {
    // The length is checked first, so when several fields are bad its error is the one thrown;
    // index, value and request follow in that order.
    const std::uint32_t capacity = ReadCapacity(Number(texts.length, DefaultReadLength));
    const auto index = Fitted<std::uint16_t>(texts.index, 0, IndexField, fit);
    const auto value = Fitted<std::uint16_t>(texts.value, 0, ValueField, fit);
    const auto request = Fitted<std::uint8_t>(texts.request, RampRequest, RequestField, fit);
    return StatusRead(request, value, index, capacity);
}

VendorRequest ReadRequestFrom(const ReadNumbers& numbers, Fit fit) {
    const std::uint32_t capacity = ReadCapacity(numbers.length);
    // With no typed text to quote, a refusal shows the number in decimal.
    const auto index = FittedNumber<std::uint16_t>(numbers.index, std::nullopt, IndexField, fit);
    const auto value = FittedNumber<std::uint16_t>(numbers.value, std::nullopt, ValueField, fit);
    const auto request =
        FittedNumber<std::uint8_t>(numbers.request, std::nullopt, RequestField, fit);
    return StatusRead(request, value, index, capacity);
}

VendorRequest WriteRequest(const WriteTexts& texts, Fit fit) {
    Bytes data = text::HexTextToBytes(texts.bytes);
    // The window leaves a longer list to the library, which refuses it
    // unsent; a script would have sent its earlier lines by then.
    if (fit == Fit::Checked && data.size() > protocol::MaxTransferSize)
        throw RangeError("a write of " + std::to_string(data.size()) +
                         " bytes is longer than one transfer carries; use at most " +
                         std::to_string(protocol::MaxTransferSize));
    const auto index = Fitted<std::uint16_t>(texts.index, 0, IndexField, fit);
    const auto value = Fitted<std::uint16_t>(texts.value, 0, ValueField, fit);
    const auto request = Fitted<std::uint8_t>(texts.request, RampRequest, RequestField, fit);
    return RawWrite(request, value, index, std::move(data));
}

// The ramp passed in holds the defaults as well as the result, so a field without text keeps its
// value, though Checked still tests it. Fields are stored one by one: if hold is refused, the DAC,
// bias, amplitude and ramp-up have already been set.
void ConvertRamp(const RampTexts& texts, Fit fit, Ramp& into) {
    protocol::RampFields& f = into.fields;
    into.dac = Fitted<std::uint16_t>(texts.dac, into.dac, DacField, fit);
    f.bias = Fitted<std::uint16_t>(texts.bias, f.bias, BiasField, fit);
    f.amplitude = Fitted<std::uint16_t>(texts.amplitude, f.amplitude, AmplitudeField, fit);
    f.rampUp = Fitted<std::uint16_t>(texts.rampUp, f.rampUp, RampUpField, fit);
    f.hold = Fitted<std::uint16_t>(texts.hold, f.hold, HoldField, fit);
    f.rampDown = Fitted<std::uint8_t>(texts.rampDown, f.rampDown, RampDownField, fit);
}

std::uint16_t DacOf(const std::string& typed, Fit fit) {
    return Fitted<std::uint16_t>(typed, 0, DacField, fit);
}

VendorRequest RampRequestOf(const Ramp& ramp, bool output) {
    const RampRecord record = protocol::EncodeRamp(ramp.fields);
    // Loading and running carry the same record; only the value field tells them apart.
    return RampWrite(output ? ValueRun : ValueLoad, ramp.dac, Bytes(record.begin(), record.end()));
}

namespace {

std::vector<VendorRequest> StartOrStop(const std::string& target, bool start) {
    // One request starts all DACs through a shared index, but stopping takes one request per DAC,
    // in ascending order.
    if (target == "all") {
        if (start)
            return {StartAllDacs()};
        std::vector<VendorRequest> stops;
        stops.reserve(protocol::DacCount);
        for (int dac = 0; dac < protocol::DacCount; ++dac)
            stops.push_back(StopDac(static_cast<std::uint16_t>(dac)));
        return stops;
    }
    const std::int32_t dac = text::ParseInteger(target);
    // Tested before the cast to 16 bits, which would otherwise turn 65536 into DAC 0.
    if (dac < 0 || dac >= protocol::DacCount)
        throw CommandError("'" + target + "' is not a DAC; use 0, 1, 2 or all.");
    const auto index = static_cast<std::uint16_t>(dac);
    return {start ? StartDac(index) : StopDac(index)};
}

} // namespace

std::vector<VendorRequest> StartRequests(const std::string& target) {
    return StartOrStop(target, true);
}

std::vector<VendorRequest> StopRequests(const std::string& target) {
    return StartOrStop(target, false);
}

Tick TickOf(const Typed& hz, Fit fit) {
    const std::int32_t asked = Number(hz, static_cast<std::int32_t>(protocol::DefaultTickHz));
    // The window divides as it always has, 0 included; a script means a rate,
    // and one the divisor cannot give is out of range like any other field.
    if (fit == Fit::Checked && (asked < static_cast<std::int64_t>(MinTickHz) ||
                                asked > static_cast<std::int64_t>(MaxTickHz)))
        throw RangeError("'" + hz.value_or(std::to_string(asked)) +
                         "' is out of range for tick; use " + std::to_string(MinTickHz) + " to " +
                         std::to_string(MaxTickHz));
    Tick tick;
    tick.askedHz = static_cast<std::uint32_t>(asked);
    // Throws for 0 and for rates the 16-bit divisor cannot give, so a negative rate, huge as
    // unsigned, never leaves here as a Tick.
    tick.divisor = TickDivisor(asked);
    // The rate the whole-number divisor really gives: 3000 Hz asked makes 4000000 / 3000 = 1333,
    // which gives about 3000.75 Hz.
    tick.givenHz = static_cast<double>(TickClockHz) / tick.divisor;
    return tick;
}

std::optional<Tick> TickOfDivisor(std::uint16_t divisor) {
    if (divisor == 0)
        return std::nullopt;
    Tick tick;
    tick.divisor = divisor;
    tick.givenHz = static_cast<double>(TickClockHz) / divisor;
    // Rounded to whole hertz, so it need not lead back to the same divisor: 7 gives 571429, and
    // 4000000 / 571429 is 6. TickRequest sends the divisor itself.
    tick.askedHz = static_cast<std::uint32_t>(std::lround(tick.givenHz));
    return tick;
}

VendorRequest TickRequest(const Tick& tick) {
    return SetTick(tick.divisor);
}

std::uint32_t RangeCodeOf(const std::string& code, Fit fit) {
    const std::int32_t number = text::ParseInteger(code);
    // The upper limit is that of the signed 32-bit number, so only the sign needs a test.
    // Unchecked, -1 becomes 4294967295.
    if (fit == Fit::Checked && number < 0)
        throw RangeError("'" + code + "' is out of range for range; use 0 to 2147483647");
    return static_cast<std::uint32_t>(number);
}

} // namespace device
