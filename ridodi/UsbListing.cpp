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

} // namespace ridodi
