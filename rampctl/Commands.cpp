#include "rampctl/Commands.h"

#include "device/DeviceSetting.h"
#include "device/Requests.h"
#include "protocol/RampProtocol.h"
#include "text/ErrorText.h"
#include "text/Joined.h"

#include <utility>
#include <variant>

namespace rampctl {

namespace {

// rampctl means the numbers it is given: one wider than its field is a usage
// error, never cut to its low bits as the window's typed boxes are.
constexpr device::Fit Fit = device::Fit::Checked;

// --plot writes SVG: a name that promises another format would mislead
// whoever opens it. "-" is standard output, which then carries the picture
// alone.
void CheckPlotTarget(const std::string& target, const CommandWords& words) {
    if (target == "-") {
        if (words.samples)
            throw UsageError("--plot - and --samples both print on standard output; give "
                             "--plot a file name.");
        return;
    }
    std::string suffix = target.size() >= 4 ? target.substr(target.size() - 4) : "";
    for (char& c : suffix)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (suffix != ".svg")
        throw UsageError("'" + target +
                         "' is no SVG file name; --plot writes SVG: name a file "
                         "ending in .svg, or - for standard output.");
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
        return Exchanges{device::WriteCall{std::move(request)}};
    // The rate goes through the tick command's own rules, so a preview never
    // shows a rate the tick command would refuse.
    const device::Tick tick = device::TickOf(words.tickHz, Fit);
    if (words.plot)
        CheckPlotTarget(*words.plot, words);
    return RampPreview{std::move(request), ramp.fields, tick, words.plot, words.samples};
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
        return {name, Exchanges{device::ReadCall{device::ReadRequest(
                          {std::nullopt, words.value, words.index, words.length}, Fit)}}};
    if (name == "write")
        return {name, Exchanges{device::WriteCall{device::WriteRequest(
                          {text::Joined(words.bytes, " "), std::nullopt, words.value, words.index},
                          Fit)}}};
    if (name == "ramp")
        return {name, PlanRamp(words)};
    if (name == "start")
        return {name, device::Writes(device::StartRequests(target))};
    if (name == "stop")
        return {name, device::Writes(device::StopRequests(target))};
    if (name == "tick")
        return {name, SetTickRate{device::TickOf(words.target, Fit)}};
    if (name == "range")
        return {name, Exchanges{device::BoardRangeCall{device::RangeCodeOf(target, Fit)}}};
    if (name == "list")
        return {name,
                ListDevices{words.target ? std::optional(ParseUsbIds(*words.target)) : std::nullopt,
                            words.all}};
    if (name == "udev-rule")
        return {name, PrintUdevRule{ParseUsbIds(words.target.value_or("")), words.install}};
    throw UsageError("'" + name + "' is not a command.");
}

Reach ReachOf(const Action& action) {
    // One overload an alternative, so a new kind of action must say where it goes.
    struct Visitor {
        Reach operator()(const Exchanges&) const { return Reach::Device; }
        Reach operator()(const SetTickRate&) const { return Reach::Device; }
        Reach operator()(const RampPreview&) const { return Reach::Nothing; }
        Reach operator()(const ListDevices&) const { return Reach::System; }
        Reach operator()(const PrintUdevRule&) const { return Reach::System; }
    };
    return std::visit(Visitor{}, action);
}

std::string ErrorBoxText(const std::exception& error) {
    return text::ErrorText(error.what());
}

} // namespace rampctl
