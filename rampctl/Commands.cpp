#include "rampctl/Commands.h"

#include "device/DeviceSetting.h"
#include "device/Requests.h"
#include "protocol/RampProtocol.h"
#include "text/ErrorText.h"
#include "text/Joined.h"
#include "text/ParseInteger.h"

#include <utility>

namespace rampctl {

namespace {

// rampctl means the numbers it is given: one wider than its field is a usage
// error, never cut to its low bits as the window's typed boxes are.
constexpr device::Fit Fit = device::Fit::Checked;

Exchanges Writes(const std::vector<device::VendorRequest>& requests) {
    Exchanges exchanges;
    for (const auto& request : requests)
        exchanges.push_back(Write{request});
    return exchanges;
}

// The ramp panel's fields from their defaults; the record then goes to the
// DAC as "Output ramp now" or "Load Ramp Data Only" sends it.
Action PlanRamp(const CommandWords& words) {
    device::Ramp ramp;
    device::ConvertRamp(
        {words.dac, words.bias, words.amplitude, words.rampUp, words.hold, words.rampDown}, Fit,
        ramp);
    device::VendorRequest request = device::RampRequestOf(ramp, !words.loadOnly);
    if (!words.dryRun)
        return Exchanges{Write{std::move(request)}};
    // The rate goes through the window's tick rules, so a preview never shows
    // a rate the tick command would refuse.
    const std::int32_t hz =
        words.tickHz ? text::ParseInteger(*words.tickHz) : protocol::DefaultTickHz;
    const std::uint16_t divisor = device::TickDivisor(hz);
    return RampPreview{std::move(request), ramp.fields,  static_cast<std::uint32_t>(hz), divisor,
                       words.plot,         words.samples};
}

} // namespace

UsbIds ParseUsbIds(const std::string& text) {
    // The ids of a device setting, read by the library's own parser.
    const auto checked = device::CheckDeviceSetting("usb:" + text);
    const device::DeviceSetting& setting = checked.setting;
    if (checked.valid && setting.kind == device::DeviceSetting::Kind::Usb && !setting.hasSerial &&
        !setting.hasPlace)
        return {setting.vendor, setting.product};
    throw UsageError("'" + text + "' are no USB ids; use VVVV:PPPP, 4 hexadecimal digits each.");
}

Command PlanCommand(const CommandWords& words) {
    const std::string& name = words.name;
    const std::string target = words.target.value_or("");
    if (name == "read")
        return {name, Exchanges{Read{device::ReadRequest(
                          {std::nullopt, words.value, words.index, words.length}, Fit)}}};
    if (name == "write")
        return {name, Exchanges{Write{device::WriteRequest(
                          {text::Joined(words.bytes, " "), std::nullopt, words.value, words.index},
                          Fit)}}};
    if (name == "ramp")
        return {name, PlanRamp(words)};
    if (name == "start")
        return {name, Writes(device::StartRequests(target))};
    if (name == "stop")
        return {name, Writes(device::StopRequests(target))};
    if (name == "tick")
        return {name, Exchanges{Write{device::TickRequest(target)}}};
    if (name == "range")
        return {name, Exchanges{SetBoardRange{device::RangeCodeOf(target, Fit)}}};
    if (name == "list")
        return {name,
                ListDevices{words.target ? std::optional(ParseUsbIds(*words.target)) : std::nullopt,
                            words.all}};
    if (name == "udev-rule")
        return {name, PrintUdevRule{ParseUsbIds(words.target.value_or("")), words.install}};
    throw UsageError("'" + name + "' is not a command.");
}

std::string ErrorBoxText(const std::exception& error) {
    return text::ErrorText(error.what());
}

} // namespace rampctl
