/*
 * Builds the one-line identity answer from the device setting and the version, working out the
 * serial field from the kind of device the setting names.
 */
#include "scpi/Identity.h"

#include "device/DeviceSetting.h"

namespace scpi {

std::string IdentityText(const std::string& deviceSetting, const std::string& version) {
    // Stays "0" for an invalid setting or any other kind; a USB serial AB,1 ends up as AB_1.
    std::string serial = "0";
    const device::CheckedSetting checked = device::CheckDeviceSetting(deviceSetting);
    if (checked.valid && checked.setting.kind == device::DeviceSetting::Kind::Sim) {
        serial = "sim";
    } else if (checked.valid && checked.setting.kind == device::DeviceSetting::Kind::Usb) {
        // usb:VVVV:PPPP:SERIAL names its serial; otherwise the setting tells which device.
        serial = checked.setting.hasSerial
                     ? deviceSetting.substr(std::string("usb:1234:5678:").size())
                     : deviceSetting;
    }
    for (char& c : serial) {
        if (c == ',' || c == ';' || c == '\n')
            c = '_'; // the answer's separators
    }
    return "rampgen,RAMPGEN-3DAC," + serial + "," + version;
}

} // namespace scpi
