#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ridodi {

struct NoDevice {};
struct SimDevice {};
struct UsbDevice {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::optional<std::string> serial; // absent: the first device with the ids
};
using DeviceSetting = std::variant<NoDevice, SimDevice, UsbDevice>;

// Settings come from the environment; an error is the one-line text that
// tells the user what to fix.
template <typename T> struct Parsed {
    std::optional<T> value;
    std::string error;
};

// "sim", "usb:VVVV:PPPP" or "usb:VVVV:PPPP:SERIAL" (ids as 4 hex digits);
// empty text names no device.
Parsed<DeviceSetting> parseDeviceSetting(std::string_view text);

inline constexpr unsigned DefaultTimeoutMs = 1000;
// Whole milliseconds from 1 to 600000: 0 would wait forever.
Parsed<unsigned> parseTimeoutMs(std::string_view text);

struct Settings {
    DeviceSetting device;
    unsigned timeoutMs = DefaultTimeoutMs;
    std::string trace; // file to append to, "-" for standard error, empty for none
    std::string error; // set when a setting is malformed; the device is then NoDevice
};

// Reads RIDODI_DEVICE (or the build's default when unset), RIDODI_TIMEOUT_MS
// and RIDODI_TRACE.
Settings settingsFromEnvironment();

// The device named at build time by the CMake cache setting RIDODI_DEFAULT_DEVICE.
std::string_view buildDefaultDevice();

} // namespace ridodi
