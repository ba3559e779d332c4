// The attached USB devices on Windows. A device bound to WinUSB is opened
// to read its strings; one that cannot be opened (another driver, another
// program holding it) is listed with the reason.
#include "Messages.h"
#include "Status.h"
#include "UsbListing.h"
#include "WinUsbDevices.h"

namespace ridodi {

std::vector<UsbDeviceInfo> listUsbDevices(std::optional<std::uint16_t> vendor,
                                          std::optional<std::uint16_t> product) {
    std::uint32_t error = 0;
    const std::vector<WinUsbEntry> entries = winUsbDevices(error);
    if (error != 0) {
        say("cannot list USB devices: Windows error " + std::to_string(error));
        return {};
    }
    const unsigned timeoutMs = timeoutFromEnvironment();
    std::vector<UsbDeviceInfo> devices;
    for (const WinUsbEntry& entry : entries) {
        if ((vendor && entry.vendor != *vendor) || (product && entry.product != *product))
            continue;
        UsbDeviceInfo info;
        info.vendor = entry.vendor;
        info.product = entry.product;
        info.bus = entry.place.bus;
        info.portPath = portPathText(entry.place.ports);
        std::uint32_t openError = 0;
        winusb::Device* device = winusb::open(entry.path, openError);
        if (device == nullptr) {
            info.problem = openError == status::AccessDenied
                               ? "another program has it open"
                               : "it is not bound to the WinUSB driver";
            // Windows names a device by its serial where it has one; a
            // made-up instance id holds '&'.
            if (!entry.instance.empty() && entry.instance.find('&') == std::string::npos)
                info.serial = entry.instance;
            else
                info.serialUnknown = true;
        } else {
            info.accessible = true;
            winusb::setTimeout(device, timeoutMs);
            if (const auto indexes = readDeviceDescriptor(device)) {
                info.manufacturer = readUsbString(device, indexes->manufacturer);
                info.productName = readUsbString(device, indexes->product);
                info.serial = readUsbString(device, indexes->serial);
                info.deviceClass = indexes->deviceClass;
            }
            winusb::close(device);
        }
        devices.push_back(std::move(info));
    }
    return devices;
}

} // namespace ridodi
