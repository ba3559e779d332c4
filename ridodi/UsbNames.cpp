// How USB devices are named to people and to udev: the same text on every
// platform, apart from how the devices are reached.
#include "UsbListing.h"

#include <array>
#include <cstdio>

namespace ridodi {

// Pads each id to four lower-case hex digits, so vendor 0x50 comes out as "0050". The result is
// nine characters and a NUL, well within the buffer.
std::string usbIds(std::uint16_t vendor, std::uint16_t product) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%04x:%04x", vendor, product);
    return text.data();
}

std::string usbDeviceSetting(const UsbDeviceInfo& device) {
    // Built by appending: GCC 12 misreports "text" + std::string at -O3 (-Wrestrict).
    std::string setting = "usb:";
    setting += usbIds(device.vendor, device.product);
    if (!device.portPath.empty()) {
        setting += '@';
        // The bus is a std::uint8_t: appended directly it would go in as a single character, not
        // as digits. Bus 1 with port path "4.2" gives "@1-4.2".
        setting += std::to_string(device.bus);
        setting += '-';
        setting += device.portPath;
    }
    return setting;
}

// Worded as a clause, without capital or full stop, because the listing puts it after "access
// denied: ".
std::string missingRule(std::uint16_t vendor, std::uint16_t product) {
    std::string text = "the udev rule is missing; 'rampctl udev-rule ";
    text += usbIds(vendor, product);
    text += "' prints it";
    return text;
}

std::string udevRuleLine(std::uint16_t vendor, std::uint16_t product) {
    // The rule takes 113 characters with the ids filled in. snprintf cuts off what does not fit,
    // so check this size when the rule grows.
    std::array<char, 160> line{};
    std::snprintf(line.data(), line.size(),
                  "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", "
                  "TAG+=\"uaccess\", GROUP=\"plugdev\", MODE=\"0660\"",
                  vendor, product);
    return line.data();
}

// udev reads rules files in name order, and the uaccess tag has to be set before systemd's seat
// rules act on it, so the leading number matters.
std::string udevRuleFileName(std::uint16_t vendor, std::uint16_t product) {
    std::array<char, 40> name{};
    std::snprintf(name.data(), name.size(), "70-ridodi-%04x-%04x.rules", vendor, product);
    return name.data();
}

std::string udevTriggerCommand(std::uint16_t vendor, std::uint16_t product) {
    std::array<char, 160> command{};
    std::snprintf(command.data(), command.size(),
                  "udevadm trigger --action=change --subsystem-match=usb "
                  "--attr-match=idVendor=%04x --attr-match=idProduct=%04x",
                  vendor, product);
    return command.data();
}

std::string udevAdvice(std::uint16_t vendor, std::uint16_t product) {
    const std::string ids = usbIds(vendor, product);
    std::string text = "To let the user at the seat open " + ids + ", in one step:\n";
    text += "sudo rampctl udev-rule --install " + ids + "\n";
    text += "or by hand: put this rule in /etc/udev/rules.d/" + udevRuleFileName(vendor, product) +
            "\n";
    text += udevRuleLine(vendor, product) + "\n";
    // Reloading makes udev read the new file; the trigger then replays a change event, so the rule
    // also reaches a device that is already plugged in.
    text += "then load it and apply it to the device plugged in:\n";
    text += "sudo udevadm control --reload-rules\n";
    text += "sudo " + udevTriggerCommand(vendor, product);
    return text;
}

} // namespace ridodi
