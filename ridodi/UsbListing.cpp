#include "UsbListing.h"

#include "Messages.h"
#include "Settings.h"
#include "UsbQuery.h"

#include <libusb.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>

namespace ridodi {

namespace {

std::string whyNotOpened(int error, const UsbDeviceInfo& device) {
    switch (error) {
    case LIBUSB_ERROR_ACCESS:
        return std::string("access denied: ") + missingRule(device.vendor, device.product);
    case LIBUSB_ERROR_NO_DEVICE:
        return "it went away while it was listed";
    default:
        return libusb_strerror(error);
    }
}

// What sysfs tells of the device without opening it, where the system has
// sysfs: its files are readable by every user. Absent when it cannot say.
std::optional<std::string> fromSysfs(const UsbDeviceInfo& device, const char* attribute) {
    std::string path = "/sys/bus/usb/devices/" + std::to_string(device.bus);
    path += '-';
    path += device.portPath;
    path += '/';
    path += attribute;
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr)
        return std::nullopt;
    std::array<char, 256> text{};
    const std::size_t length = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    std::string value(text.data(), length);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\0'))
        value.pop_back();
    return value;
}

// A device this user may not open: its strings from sysfs where it has
// them, and the serial unknown where it cannot tell.
void examineFromOutside(const libusb_device_descriptor& descriptor, UsbDeviceInfo& device) {
    if (device.portPath.empty())
        return; // a root hub: sysfs names it otherwise, and it is no ramp generator
    device.manufacturer = fromSysfs(device, "manufacturer");
    device.productName = fromSysfs(device, "product");
    device.serial = fromSysfs(device, "serial");
    device.serialUnknown = !device.serial && descriptor.iSerialNumber != 0;
}

// Opens the device to learn whether this user may, and reads its strings.
void examine(libusb_device* usb, const libusb_device_descriptor& descriptor, unsigned timeoutMs,
             UsbDeviceInfo& device) {
    libusb_device_handle* handle = nullptr;
    if (const int result = libusb_open(usb, &handle); result < 0) {
        device.problem = whyNotOpened(result, device);
        device.accessDenied = result == LIBUSB_ERROR_ACCESS;
        examineFromOutside(descriptor, device);
        return;
    }
    device.accessible = true;
    UsbStringReader strings(handle, timeoutMs);
    device.manufacturer = strings.read(descriptor.iManufacturer).text;
    device.productName = strings.read(descriptor.iProduct).text;
    device.serial = strings.read(descriptor.iSerialNumber).text;
    libusb_close(handle);
}

} // namespace

std::vector<UsbDeviceInfo> listUsbDevices(std::optional<std::uint16_t> vendor,
                                          std::optional<std::uint16_t> product) {
    libusb_context* context = nullptr;
    if (const int result = libusb_init(&context); result < 0) {
        say(std::string("cannot start libusb: ") + libusb_strerror(result));
        return {};
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) {
        say(std::string("cannot list USB devices: ") + libusb_strerror(static_cast<int>(count)));
        libusb_exit(context);
        return {};
    }
    const unsigned timeoutMs = timeoutFromEnvironment();
    std::vector<std::pair<UsbPlace, UsbDeviceInfo>> found;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) < 0 ||
            (vendor && descriptor.idVendor != *vendor) ||
            (product && descriptor.idProduct != *product))
            continue;
        const UsbPlace place = placeOf(list[i]);
        UsbDeviceInfo device;
        device.vendor = descriptor.idVendor;
        device.product = descriptor.idProduct;
        device.bus = place.bus;
        device.portPath = portPathText(place.ports);
        device.deviceClass = descriptor.bDeviceClass;
        examine(list[i], descriptor, timeoutMs, device);
        found.emplace_back(place, std::move(device));
    }
    libusb_free_device_list(list, 1);
    libusb_exit(context);

    // By bus, then port by port: the order of the sockets, not of enumeration.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.bus, a.first.ports) < std::tie(b.first.bus, b.first.ports);
    });
    std::vector<UsbDeviceInfo> devices;
    devices.reserve(found.size());
    for (auto& entry : found)
        devices.push_back(std::move(entry.second));
    return devices;
}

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
        setting += std::to_string(device.bus);
        setting += '-';
        setting += device.portPath;
    }
    return setting;
}

std::string missingRule(std::uint16_t vendor, std::uint16_t product) {
    std::string text = "the udev rule is missing; 'rampctl udev-rule ";
    text += usbIds(vendor, product);
    text += "' prints it";
    return text;
}

std::string udevRuleLine(std::uint16_t vendor, std::uint16_t product) {
    std::array<char, 160> line{};
    std::snprintf(line.data(), line.size(),
                  "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", "
                  "TAG+=\"uaccess\", GROUP=\"plugdev\", MODE=\"0660\"",
                  vendor, product);
    return line.data();
}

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
    text += "then load it and apply it to the device plugged in:\n";
    text += "sudo udevadm control --reload-rules\n";
    text += "sudo " + udevTriggerCommand(vendor, product);
    return text;
}

} // namespace ridodi
