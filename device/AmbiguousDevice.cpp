/*
 * Refuses a USB setting that fits several attached devices, with a message listing a setting for
 * each. AmbiguousDevice finds the clash and builds the text; RefuseAmbiguousDevice throws it.
 * Settings that are invalid, of another kind, or that name a serial or place pass without the
 * devices being listed.
 */
#include "device/AmbiguousDevice.h"

#include "device/DeviceSetting.h"
#include "device/UsbDevices.h"

namespace device {

std::optional<std::string> AmbiguousDevice(const std::string& setting) {
    const std::string named = setting.empty() ? DefaultDeviceSetting() : setting;
    const CheckedSetting checked = CheckDeviceSetting(named);
    const DeviceSetting& parsed = checked.setting;
    if (!checked.valid || parsed.kind != DeviceSetting::Kind::Usb || parsed.hasSerial ||
        parsed.hasPlace)
        return std::nullopt;
    const auto devices = ListUsbDevices(UsbIds{parsed.vendor, parsed.product});
    // No match at all passes too: only two or more make the setting ambiguous.
    if (devices.size() < 2)
        return std::nullopt;
    std::string message = "'" + named + "' names " + std::to_string(devices.size()) +
                          " attached devices; name one of them:";
    for (const UsbDeviceInfo& device : devices) {
        message += "\n  " + device.setting;
        if (device.serial)
            message += "  or  usb:" + device.ids + ":" + *device.serial;
    }
    return message;
}

void RefuseAmbiguousDevice(const std::string& setting) {
    if (auto message = AmbiguousDevice(setting))
        throw AmbiguousDeviceError(*message);
}

} // namespace device
