#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ridodi {

// Where a device sits: its bus and the ports from the root hub down, as
// sysfs names it ("1-4.2": bus 1, port 4 of the root hub, port 2 of the hub
// behind it).
struct UsbPlace {
    std::uint8_t bus = 0;
    std::vector<std::uint8_t> ports;
    bool operator==(const UsbPlace&) const = default;
};

// "4.2": the ports from the root hub down.
std::string portPathText(const std::vector<std::uint8_t>& ports);
// "BUS-PORT[.PORT...]"
std::string placeText(const UsbPlace& place);

struct NoDevice {};
// "sim" lives in its process; "sim:NAME" keeps its state in a file that
// every process of the user naming it shares.
struct SimDevice {
    std::string name; // empty: this process's own
};
struct UsbDevice {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::optional<std::string> serial; // absent: any serial
    std::optional<UsbPlace> place;     // absent: anywhere
};
using DeviceSetting = std::variant<NoDevice, SimDevice, UsbDevice>;

// Settings come from the environment; an error is the one-line text that
// tells the user what to fix.
template <typename T> struct Parsed {
    std::optional<T> value;
    std::string error;
};

// "sim", "sim:NAME", "usb:VVVV:PPPP", "usb:VVVV:PPPP:SERIAL" or
// "usb:VVVV:PPPP@BUS-PORT[.PORT...]" (ids as 4 hex digits, bus and ports in
// decimal, NAME as isSimulatorName takes it); empty text names no device. Without a serial or a
// place the first device with the ids is meant.
Parsed<DeviceSetting> parseDeviceSetting(std::string_view text);

// 1 to 64 letters, digits, '.', '_' or '-', starting with a letter or a
// digit: it becomes a file name, so it can neither climb out of its folder
// nor hide.
bool isSimulatorName(std::string_view name);

inline constexpr unsigned DefaultTimeoutMs = 1000;
// Whole milliseconds from 1 to 600000: 0 would wait forever.
Parsed<unsigned> parseTimeoutMs(std::string_view text);

// RIDODI_TIMEOUT_MS when it is well formed, else the default.
unsigned timeoutFromEnvironment();

struct Settings {
    DeviceSetting device;
    unsigned timeoutMs = DefaultTimeoutMs;
    std::string trace; // file to append to, "-" for standard error, empty for none
    // Set when a setting is malformed, to be said once. A malformed device
    // leaves NoDevice; a malformed timeout leaves the device and the default
    // timeout.
    std::string error;
};

// Reads RIDODI_DEVICE (or the build's default when unset), RIDODI_TIMEOUT_MS
// and RIDODI_TRACE.
Settings settingsFromEnvironment();

// RIDODI_TRACE: a file to append to, "-" for standard error, empty for none.
std::string traceFromEnvironment();

// RIDODI_TRACE_TIME=1: each trace line starts with the seconds since the
// trace opened. Any other value, or none, leaves the lines as they are.
bool traceTimeFromEnvironment();

// The device named at build time by the CMake cache setting RIDODI_DEFAULT_DEVICE.
std::string_view buildDefaultDevice();

} // namespace ridodi
