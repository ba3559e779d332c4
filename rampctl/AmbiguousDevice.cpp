/*
 * Finds out whether a setting that gives only vendor and product ids fits several attached
 * devices, and if so builds a message listing the settings that name just one of them.
 */
#include "rampctl/AmbiguousDevice.h"

#include "device/DeviceSetting.h"
#include "device/UsbDevices.h"

namespace rampctl {

std::optional<std::string> AmbiguousDevice(const std::string& setting) {
    const device::CheckedSetting checked = device::CheckDeviceSetting(setting);
    const device::DeviceSetting& named = checked.setting;
    // A malformed setting is not reported here, and a serial or a place already narrows the
    // choice; both return before the USB devices are listed.
    if (!checked.valid || named.kind != device::DeviceSetting::Kind::Usb || named.hasSerial ||
        named.hasPlace)
        return std::nullopt;
    const auto devices = device::ListUsbDevices(device::UsbIds{named.vendor, named.product});
    if (devices.size() < 2)
        return std::nullopt;
    std::string message = "'" + setting + "' names " + std::to_string(devices.size()) +
                          " attached devices; name one of them:";
    for (const device::UsbDeviceInfo& device : devices) {
        message += "\n  " + device.setting;
        // A device without a serial is offered by its own setting alone.
        if (device.serial)
            message += "  or  usb:" + device.ids + ":" + *device.serial;
    }
    return message;
}

} // namespace rampctl
