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

// The simulated device has no ids, bus or serial: its JSON entry says so
// with nulls, and its line names the setting and the product alone.
JsonObject SimulatedEntry(const device::UsbDeviceInfo& device) {
    JsonObject entry;
    entry.text("device", device.setting).null("ids").null("bus").null("ports").null("serial");
    entry.flag("serial_unknown", false).null("manufacturer");
    OptionalText(entry, "product_name", device.productName);
    entry.flag("accessible", true).text("problem", "").flag("hub", false).flag("simulated", true);
    return entry;
}

std::string UsbLine(const device::UsbDeviceInfo& device) {
    if (device.simulated)
        return device.setting + " product=" + Quoted(device.productName.value_or("")) +
               " access=yes";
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
    if (device.simulated)
        return SimulatedEntry(device);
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
// path), its serial, its strings when readable, and whether it can be opened;
// the rows the device layer lists, the simulators last.
Outcome ListUsbDevices(const ListDevices& list) {
    std::vector<std::string> lines;
    std::vector<JsonObject> entries;
    bool anyUsb = false;
    for (const device::UsbDeviceInfo& device : device::ListDevices(list.ids, list.hubs)) {
        anyUsb = anyUsb || !device.simulated;
        lines.push_back(UsbLine(device));
        entries.push_back(UsbEntry(device));
    }

    Outcome outcome;
    if (!anyUsb)
        outcome.note = list.ids ? "no USB devices with these ids" : "no USB devices";
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    if (!text.empty())
        outcome.output = text;
    outcome.details.objects("devices", entries);
    return outcome;
}

} // namespace rampctl
