#pragma once

#include <cstdint>
#include <string>

namespace device {

// A device setting ("sim", "usb:VVVV:PPPP[:SERIAL|@BUS-PORT...]") as the
// library reads it.
struct DeviceSetting {
    enum class Kind { None, Sim, Usb } kind = Kind::None;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    bool hasSerial = false;
    bool hasPlace = false;
};

// The setting, read by the library's own parser, or the library's one-line
// reason why it names no device. "" names none (Kind::None). A setting that
// holds a NUL byte is refused here, not cut at the NUL.
struct CheckedSetting {
    bool valid = false;
    DeviceSetting setting;
    std::string error;
};
CheckedSetting CheckDeviceSetting(const std::string& text);

// The same for a transfer timeout in milliseconds.
struct CheckedTimeout {
    bool valid = false;
    std::uint32_t ms = 0;
    std::string error;
};
CheckedTimeout CheckTimeout(const std::string& text);

// The device the build names as its default, "" for none.
std::string BuildDefaultDevice();

// The setting the process's default device is opened with: RIDODI_DEVICE
// when it is set and not empty, else the build's default.
std::string DefaultDeviceSetting();

} // namespace device
