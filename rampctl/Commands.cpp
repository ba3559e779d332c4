#include "rampctl/Commands.h"

#include "protocol/RampProtocol.h"
#include "ridodi/Settings.h"
#include "text/HexText.h"
#include "text/ParseInteger.h"

#include <utility>
#include <variant>

namespace rampctl {

namespace {

// Every number is typed as in the window's decimal fields: decimal, or
// hexadecimal after "$" or "0x".
std::int32_t Number(const std::optional<std::string>& typed, std::int32_t absent) {
    return typed ? text::ParseInteger(*typed) : absent;
}

// A field wider than its place keeps its low bits, as the window's do.
std::uint16_t Low16(std::int32_t value) {
    return static_cast<std::uint16_t>(value);
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty())
            out += ' ';
        out += word;
    }
    return out;
}

// Read Configuration: length, index, value, in the window's order.
Exchanges PlanRead(const CommandWords& words) {
    const std::uint32_t capacity = device::ReadCapacity(Number(words.length, DefaultReadLength));
    const std::uint16_t index = Low16(Number(words.index, 0));
    const std::uint16_t value = Low16(Number(words.value, 0));
    return {Read{device::StatusRead(device::RampRequest, value, index, capacity)}};
}

// WriteButton: the bytes, then index and value.
Exchanges PlanWrite(const CommandWords& words) {
    text::Bytes data = text::HexTextToBytes(Joined(words.bytes));
    const std::uint16_t index = Low16(Number(words.index, 0));
    const std::uint16_t value = Low16(Number(words.value, 0));
    return {Write{device::RawWrite(device::RampRequest, value, index, std::move(data))}};
}

// The ramp panel: dac#, bias, amplitude, ramp up, hold, ramp down, each
// keeping its low bits; the record then goes to the DAC as "Output ramp now"
// (value 1) or "Load Ramp Data Only" (value 0) sends it.
Action PlanRamp(const CommandWords& words) {
    constexpr protocol::RampFields initial = protocol::DefaultRamp;
    const std::uint16_t dac = Low16(Number(words.dac, 0));
    const std::uint16_t bias = Low16(Number(words.bias, initial.bias));
    const std::uint16_t amplitude = Low16(Number(words.amplitude, initial.amplitude));
    const std::uint16_t rampUp = Low16(Number(words.rampUp, initial.rampUp));
    const std::uint16_t hold = Low16(Number(words.hold, initial.hold));
    const auto rampDown = static_cast<std::uint8_t>(Number(words.rampDown, initial.rampDown));
    const device::RampRecord record =
        device::BuildRampRecord(bias, amplitude, rampUp, hold, rampDown);
    const std::uint16_t value = words.loadOnly ? device::ValueLoad : device::ValueRun;
    device::VendorRequest request =
        device::RampWrite(value, dac, device::Bytes(record.begin(), record.end()));
    if (!words.dryRun)
        return Exchanges{Write{std::move(request)}};
    // The rate goes through the window's tick rules, so a preview never shows
    // a rate the tick command would refuse.
    const std::int32_t hz = Number(words.tickHz, DefaultTickHz);
    const std::uint16_t divisor = device::TickDivisor(hz);
    return RampPreview{std::move(request), static_cast<std::uint32_t>(hz), divisor};
}

// The window has start and stop buttons for DACs 0 to 2 and "start ALL DAC";
// it has no stop-all, so stopping all is the three stops.
Exchanges PlanStartStop(const CommandWords& words, bool start) {
    const std::string& target = words.target.value_or("");
    if (target == "all") {
        if (start)
            return {Write{device::StartAllDacs()}};
        Exchanges stops;
        for (int dac = 0; dac < protocol::DacCount; ++dac)
            stops.push_back(Write{device::StopDac(static_cast<std::uint16_t>(dac))});
        return stops;
    }
    const std::int32_t dac = text::ParseInteger(target);
    if (dac < 0 || dac >= protocol::DacCount)
        throw UsageError("'" + target + "' is not a DAC; use 0, 1, 2 or all.");
    const auto index = static_cast<std::uint16_t>(dac);
    return {Write{start ? device::StartDac(index) : device::StopDac(index)}};
}

} // namespace

UsbIds ParseUsbIds(const std::string& text) {
    // The ids of a device setting, read by the library's own parser.
    const auto parsed = ridodi::parseDeviceSetting("usb:" + text);
    if (parsed.value)
        if (const auto* usb = std::get_if<ridodi::UsbDevice>(&*parsed.value);
            usb != nullptr && !usb->serial && !usb->place)
            return {usb->vendor, usb->product};
    throw UsageError("'" + text + "' are no USB ids; use VVVV:PPPP, 4 hexadecimal digits each.");
}

Command PlanCommand(const CommandWords& words) {
    const std::string& name = words.name;
    if (name == "read")
        return {name, PlanRead(words)};
    if (name == "write")
        return {name, PlanWrite(words)};
    if (name == "ramp")
        return {name, PlanRamp(words)};
    if (name == "start" || name == "stop")
        return {name, PlanStartStop(words, name == "start")};
    if (name == "tick") {
        const std::uint16_t divisor = device::TickDivisor(text::ParseInteger(words.target.value_or("")));
        return {name, Exchanges{Write{device::SetTick(divisor)}}};
    }
    if (name == "range") {
        // The range code is the library call's unsigned 32-bit argument.
        const auto code = static_cast<std::uint32_t>(text::ParseInteger(words.target.value_or("")));
        return {name, Exchanges{SetBoardRange{code}}};
    }
    if (name == "list")
        return {name, ListDevices{words.target ? std::optional(ParseUsbIds(*words.target))
                                               : std::nullopt}};
    if (name == "udev-rule")
        return {name, PrintUdevRule{ParseUsbIds(words.target.value_or(""))}};
    throw UsageError("'" + name + "' is not a command.");
}

std::string ErrorBoxText(const std::exception& error) {
    std::string message = error.what();
    if (message.empty() || message.back() != '.')
        message += '.';
    return message;
}

} // namespace rampctl
