// list and udev-rule: what the system knows about USB devices.
#include "device/UsbDevices.h"
#include "rampctl/Execute.h"
#include "rampctl/PrintableText.h"

#include <optional>
#include <string>
#include <vector>

namespace rampctl {

namespace {

// A device string in quotes, as it may hold blanks; escaped, so one device
// stays one line.
std::string Quoted(const std::string& text) {
    return "\"" + PrintableText(text) + "\"";
}

JsonObject& OptionalText(JsonObject& object, std::string_view key,
                         const std::optional<std::string>& text) {
    return text ? object.text(key, *text) : object.null(key);
}

std::string SerialText(const device::UsbDeviceInfo& device) {
    if (device.serial)
        return PrintableText(*device.serial);
    return device.serialUnknown ? "unknown" : "none";
}

} // namespace

// One line a device: the setting that names exactly it (ids, bus and port
// path), its serial, its strings when readable, and whether it can be opened.
Outcome ListUsbDevices(const ListDevices& list) {
    std::optional<device::UsbIds> ids;
    if (list.ids)
        ids = device::UsbIds{list.ids->vendor, list.ids->product};
    std::string lines;
    std::vector<JsonObject> entries;
    for (const device::UsbDeviceInfo& device : device::ListUsbDevices(ids)) {
        const std::string& setting = device.setting;
        std::string line = setting + " serial=" + SerialText(device);
        if (device.manufacturer)
            line += " manufacturer=" + Quoted(*device.manufacturer);
        if (device.productName)
            line += " product=" + Quoted(*device.productName);
        line += device.accessible ? " access=yes" : " access=no";
        if (!device.accessible && !device.problem.empty())
            line += " (" + PrintableText(device.problem) + ")";
        if (!lines.empty())
            lines += '\n';
        lines += line;

        JsonObject entry;
        entry.text("device", setting)
            .text("ids", device.ids)
            .number("bus", device.bus)
            .text("ports", device.portPath);
        OptionalText(entry, "serial", device.serial);
        entry.flag("serial_unknown", device.serialUnknown);
        OptionalText(entry, "manufacturer", device.manufacturer);
        OptionalText(entry, "product_name", device.productName);
        entry.flag("accessible", device.accessible).text("problem", device.problem);
        entries.push_back(std::move(entry));
    }

    Outcome outcome;
    if (!lines.empty())
        outcome.output = lines;
    outcome.details.objects("devices", entries);
    return outcome;
}

Outcome UdevRule(const PrintUdevRule& rule) {
    if (rule.install)
        return InstallUdevRule(rule.ids);
    Outcome outcome;
    outcome.output = device::UdevRuleLine(rule.ids.vendor, rule.ids.product);
    outcome.details.text("rule", *outcome.output)
        .text("advice", device::UdevAdvice(rule.ids.vendor, rule.ids.product));
    return outcome;
}

} // namespace rampctl
