// list: what the system knows about USB devices.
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

// The simulated device, listed as a device of its own: the setting first, as
// on every line, so that a script (or the shell's completion) takes the
// first word of each line as a device to name.
constexpr const char* SimulatedSetting = "sim";
constexpr const char* SimulatedProduct = "Simulated ramp generator (built into the device library)";

JsonObject SimulatedEntry() {
    JsonObject entry;
    entry.text("device", SimulatedSetting).null("ids").null("bus").null("ports").null("serial");
    entry.flag("serial_unknown", false).null("manufacturer").text("product_name", SimulatedProduct);
    entry.flag("accessible", true).text("problem", "").flag("hub", false).flag("simulated", true);
    return entry;
}

std::string UsbLine(const device::UsbDeviceInfo& device) {
    std::string line = device.setting + " serial=" + SerialText(device);
    if (device.manufacturer)
        line += " manufacturer=" + Quoted(*device.manufacturer);
    if (device.productName)
        line += " product=" + Quoted(*device.productName);
    line += device.accessible ? " access=yes" : " access=no";
    if (!device.accessible && !device.problem.empty())
        line += " (" + PrintableText(device.problem) + ")";
    return line;
}

JsonObject UsbEntry(const device::UsbDeviceInfo& device) {
    JsonObject entry;
    entry.text("device", device.setting)
        .text("ids", device.ids)
        .number("bus", device.bus)
        .text("ports", device.portPath);
    OptionalText(entry, "serial", device.serial);
    entry.flag("serial_unknown", device.serialUnknown);
    OptionalText(entry, "manufacturer", device.manufacturer);
    OptionalText(entry, "product_name", device.productName);
    entry.flag("accessible", device.accessible).text("problem", device.problem);
    entry.flag("hub", device.isHub()).flag("simulated", false);
    return entry;
}

} // namespace

// One line a device: the setting that names exactly it (ids, bus and port
// path), its serial, its strings when readable, and whether it can be opened.
// Hubs are left out unless asked for: they are never the ramp generator.
// The simulated device comes last, unless ids narrow the list to USB devices.
Outcome ListUsbDevices(const ListDevices& list) {
    std::optional<device::UsbIds> ids;
    if (list.ids)
        ids = device::UsbIds{list.ids->vendor, list.ids->product};
    std::vector<std::string> lines;
    std::vector<JsonObject> entries;
    for (const device::UsbDeviceInfo& device : device::ListUsbDevices(ids)) {
        if (device.isHub() && !list.hubs)
            continue;
        lines.push_back(UsbLine(device));
        entries.push_back(UsbEntry(device));
    }

    Outcome outcome;
    if (lines.empty())
        outcome.note = ids ? "no USB devices with these ids" : "no USB devices";
    if (!ids) {
        lines.push_back(std::string(SimulatedSetting) + " product=\"" + SimulatedProduct +
                        "\" access=yes");
        entries.push_back(SimulatedEntry());
    }
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    if (!text.empty())
        outcome.output = text;
    outcome.details.objects("devices", entries);
    return outcome;
}

} // namespace rampctl
