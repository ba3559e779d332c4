#pragma once

// The one request layer: the texts a person typed for a read, a write, a
// ramp, a start or stop and a tick, turned into the requests that go to the
// device. The window, rampctl, the network server and the Python module all
// build their requests here, in the window's order of conversion and with
// its messages, so that the same texts always send the same bytes.

#include "device/RampCommands.h"
#include "protocol/RampProtocol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace device {

inline constexpr std::int32_t DefaultReadLength = protocol::DefaultReadLength;

// How a number wider than its field is taken. The window keeps the low bits,
// as its typed boxes always have; a script, a remote client or a Python call
// means the number it wrote, so there a number out of range is an error.
enum class Fit { LowBits, Checked };

// A number that converts but does not fit its field under Fit::Checked. Its
// message names the field and its range.
class RangeError : public CommandError {
public:
    using CommandError::CommandError;
};

// Numbers are typed as in the window's decimal fields: decimal, or
// hexadecimal after "$" or "0x" (the window hands its "hex" fields over with
// a "$" in front). An absent text takes the window's default.
using Typed = std::optional<std::string>;

// "Read Configuration": length, index, value and request, converted in that
// order; a length outside 0..FFFF is refused before anything further.
struct ReadTexts {
    Typed request{}; // default 0xC6
    Typed value{};
    Typed index{};
    Typed length{}; // default DefaultReadLength
};
VendorRequest ReadRequest(const ReadTexts& texts, Fit fit);
// The same from numbers a program holds already (a Python int): no detour
// through text, and the same checks and messages.
struct ReadNumbers {
    std::int32_t request = RampRequest;
    std::int32_t value = 0;
    std::int32_t index = 0;
    std::int32_t length = DefaultReadLength;
};
VendorRequest ReadRequestFrom(const ReadNumbers& numbers, Fit fit);

// "WriteButton": the byte list, then index, value and request.
struct WriteTexts {
    std::string bytes; // the window's byte list: "xx xx", blanks or commas between
    Typed request{};   // default 0xC6
    Typed value{};
    Typed index{};
};
VendorRequest WriteRequest(const WriteTexts& texts, Fit fit);

// The ramp panel's fields; absent ones keep what `into` holds.
struct RampTexts {
    Typed dac{};
    Typed bias{};
    Typed amplitude{};
    Typed rampUp{};
    Typed hold{};
    Typed rampDown{};
};
struct Ramp {
    std::uint16_t dac = 0;
    protocol::RampFields fields = protocol::DefaultRamp;
};
// Converts the fields in the window's order (dac#, bias, amplitude, ramp up,
// hold, ramp down) into `into`, one by one: the first that fails throws,
// leaving the fields before it converted and those after it as they were.
void ConvertRamp(const RampTexts& texts, Fit fit, Ramp& into);
// The dac# field alone, converted as ConvertRamp converts it: the ramp
// buttons read it again when clicked.
std::uint16_t DacOf(const std::string& typed, Fit fit);
// "Output ramp now" (output) or "Load Ramp Data Only": the 9-byte record to the DAC.
VendorRequest RampRequestOf(const Ramp& ramp, bool output);

// start and stop: "0", "1", "2" or "all". Starting all is the one start-all
// request; the window has no stop-all, so stopping all is the three stops.
// Throws CommandError for any other DAC.
std::vector<VendorRequest> StartRequests(const std::string& target);
std::vector<VendorRequest> StopRequests(const std::string& target);

// "Init Global Tick": the rate asked for in Hz (default
// protocol::DefaultTickHz), its divisor, and the rate that divisor really
// gives. Under Fit::Checked a rate outside MinTickHz..MaxTickHz is a
// RangeError; under Fit::LowBits the window's own errors apply ("Division by
// zero" for 0).
struct Tick {
    std::uint32_t askedHz = protocol::DefaultTickHz;
    std::uint16_t divisor = protocol::DefaultTickDivisor;
    double givenHz = protocol::DefaultTickHz;
};
Tick TickOf(const Typed& hz, Fit fit);
// The rate a divisor gives, as a raw set-tick request sets it; none for 0.
std::optional<Tick> TickOfDivisor(std::uint16_t divisor);
VendorRequest TickRequest(const Tick& tick);

// The board-range code: the library call's unsigned 32-bit argument.
std::uint32_t RangeCodeOf(const std::string& code, Fit fit);

} // namespace device
