#include "ridodi/Settings.h"

#include <charconv>
#include <cstdlib>

#ifndef RIDODI_BUILD_DEFAULT_DEVICE
#define RIDODI_BUILD_DEFAULT_DEVICE ""
#endif

namespace ridodi {

namespace {

// Built by appending: GCC 12 misreports "'" + std::string at -O2 (-Wrestrict).
std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    out += text;
    out += '\'';
    return out;
}

std::optional<std::uint16_t> parseId(std::string_view text) {
    if (text.size() != 4)
        return std::nullopt;
    std::uint16_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, 16);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

std::optional<UsbDevice> parseUsb(std::string_view rest) {
    // rest is "VVVV:PPPP" or "VVVV:PPPP:SERIAL"; the serial may hold colons.
    const auto first = rest.find(':');
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto second = rest.find(':', first + 1);
    const auto vendor = parseId(rest.substr(0, first));
    const auto product = parseId(rest.substr(first + 1, second - first - 1));
    if (!vendor || !product)
        return std::nullopt;
    UsbDevice usb{*vendor, *product, std::nullopt};
    if (second != std::string_view::npos) {
        const auto serial = rest.substr(second + 1);
        if (serial.empty())
            return std::nullopt;
        usb.serial = std::string(serial);
    }
    return usb;
}

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

Parsed<DeviceSetting> parseDeviceSetting(std::string_view text) {
    if (text.empty())
        return {DeviceSetting{NoDevice{}}, {}};
    if (text == "sim")
        return {DeviceSetting{SimDevice{}}, {}};
    constexpr std::string_view usbPrefix = "usb:";
    if (text.starts_with(usbPrefix)) {
        if (auto usb = parseUsb(text.substr(usbPrefix.size())))
            return {DeviceSetting{std::move(*usb)}, {}};
    }
    return {std::nullopt,
            quoted(text) + " names no device; use sim, usb:VVVV:PPPP or usb:VVVV:PPPP:SERIAL"};
}

Parsed<unsigned> parseTimeoutMs(std::string_view text) {
    unsigned ms = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms, 10);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || ms == 0 ||
        ms > 600'000)
        return {std::nullopt,
                quoted(text) + " is no timeout; use whole milliseconds from 1 to 600000"};
    return {ms, {}};
}

std::string_view buildDefaultDevice() {
    return RIDODI_BUILD_DEFAULT_DEVICE;
}

Settings settingsFromEnvironment() {
    Settings settings;
    // Set but empty counts as unset, so `RIDODI_DEVICE= rampgen` gives the default.
    const std::string_view named = env("RIDODI_DEVICE");
    const bool fromEnvironment = !named.empty();
    const std::string_view deviceText = fromEnvironment ? named : buildDefaultDevice();
    const char* variable = fromEnvironment ? "RIDODI_DEVICE" : "RIDODI_DEFAULT_DEVICE (build)";
    auto device = parseDeviceSetting(deviceText);
    if (device.value)
        settings.device = *device.value;
    else
        settings.error = std::string(variable) + ": " + device.error;

    const std::string_view timeoutText = env("RIDODI_TIMEOUT_MS");
    if (!timeoutText.empty()) {
        auto timeout = parseTimeoutMs(timeoutText);
        if (timeout.value) {
            settings.timeoutMs = *timeout.value;
        } else if (settings.error.empty()) {
            settings.error = "RIDODI_TIMEOUT_MS: " + timeout.error;
        }
    }
    if (!settings.error.empty())
        settings.device = NoDevice{};
    settings.trace = env("RIDODI_TRACE");
    return settings;
}

} // namespace ridodi
