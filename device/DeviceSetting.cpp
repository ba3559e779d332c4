/*
 * Checks device settings and timeouts through the library's own parsers, and supplies the default
 * setting. A parser's refusal comes back as valid being false with the reason in error, not as an
 * exception. A refused setting keeps its default fields, so valid has to be read first.
 */
#include "device/DeviceSetting.h"

#include "ridodi.h"
#include "text/ConversionError.h"

#include <array>
#include <cstdlib>

namespace device {

namespace {
// Room for a reason that quotes a long setting; the library cuts what is longer.
using Why = std::array<char, 1024>;
} // namespace

CheckedSetting CheckDeviceSetting(const std::string& text) {
    CheckedSetting checked;
    // c_str() ends at the first NUL, so the library would judge only the text before it.
    if (text.find('\0') != std::string::npos) {
        checked.error = text::NulByteError(text).what();
        return checked;
    }
    RidodiSetting setting{};
    // Zero-filled, so the reason is an empty string when the parser writes none.
    Why why{};
    if (RidodiParseDeviceSetting(text.c_str(), &setting, why.data(), why.size()) !=
        RIDODI_STATUS_SUCCESS) {
        checked.error = why.data();
        return checked;
    }
    checked.valid = true;
    checked.setting.kind = setting.kind == RIDODI_SETTING_SIM   ? DeviceSetting::Kind::Sim
                           : setting.kind == RIDODI_SETTING_USB ? DeviceSetting::Kind::Usb
                                                                : DeviceSetting::Kind::None;
    checked.setting.vendor = setting.vendor;
    checked.setting.product = setting.product;
    checked.setting.hasSerial = setting.has_serial != 0;
    checked.setting.hasPlace = setting.has_place != 0;
    return checked;
}

CheckedTimeout CheckTimeout(const std::string& text) {
    CheckedTimeout checked;
    Why why{};
    checked.valid = RidodiParseTimeout(text.c_str(), &checked.ms, why.data(), why.size()) ==
                    RIDODI_STATUS_SUCCESS;
    checked.error = why.data();
    return checked;
}

std::string BuildDefaultDevice() {
    return RidodiBuildDefaultDevice();
}

std::string DefaultDeviceSetting() {
    const char* named = std::getenv("RIDODI_DEVICE");
    // A variable that is set but empty counts as unset.
    return named != nullptr && *named != '\0' ? named : BuildDefaultDevice();
}

} // namespace device
