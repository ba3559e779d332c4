// list and udev-rule: what the system knows about USB devices.
#include "device/UsbDevices.h"
#include "rampctl/Execute.h"

#include <optional>
#include <string>

namespace rampctl {

namespace {

// A device string in quotes, as it may hold blanks.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

JsonObject& OptionalText(JsonObject& object, std::string_view key,
                         const std::optional<std::string>& text) {
    return text ? object.text(key, *text) : object.null(key);
}

} // namespace

// One line a device: the setting that names exactly it (ids, bus and port
// path), its serial, its strings when readable, and whether it can be opened.
Outcome ListUsbDevices(const ListDevices& list) {
    std::optional<device::UsbIds> ids;
    if (list.ids)
        ids = device::UsbIds{list.ids->vendor, list.ids->product};
    std::string lines;
    std::string array = "[";
    for (const device::UsbDeviceInfo& device : device::ListUsbDevices(ids)) {
        const std::string& setting = device.setting;
        std::string line = setting + " serial=" + device.serial.value_or("none");
        if (device.manufacturer)
            line += " manufacturer=" + Quoted(*device.manufacturer);
        if (device.productName)
            line += " product=" + Quoted(*device.productName);
        line += device.accessible ? " access=yes" : " access=no";
        if (!device.accessible && !device.problem.empty())
            line += " (" + device.problem + ")";
        if (!lines.empty())
            lines += '\n';
        lines += line;

        JsonObject entry;
        entry.text("device", setting)
            .text("ids", device.ids)
            .number("bus", device.bus)
            .text("ports", device.portPath);
        OptionalText(entry, "serial", device.serial);
        OptionalText(entry, "manufacturer", device.manufacturer);
        OptionalText(entry, "product_name", device.productName);
        entry.flag("accessible", device.accessible).text("problem", device.problem);
        if (array.size() > 1)
            array += ',';
        array += entry.str();
    }
    array += ']';

    Outcome outcome;
    if (!lines.empty())
        outcome.output = lines;
    outcome.details.raw("devices", array);
    return outcome;
}

Outcome UdevRule(const PrintUdevRule& rule) {
    Outcome outcome;
    outcome.output = device::UdevRuleLine(rule.ids.vendor, rule.ids.product);
    outcome.details.text("rule", *outcome.output);
    return outcome;
}

} // namespace rampctl
