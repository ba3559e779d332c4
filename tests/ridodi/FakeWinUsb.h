#pragma once

// A stand-in for the Windows calls of WinUsb.h, linked in their place: the
// WinUSB code's logic runs against it on any system.

#include <cstdint>
#include <string>
#include <vector>

namespace fake_winusb {

struct Transfer {
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::vector<std::uint8_t> data; // what was sent
};

struct Device {
    std::string path;
    std::string location;
    bool plugged = true;
    std::uint32_t openError = 0;     // e.g. 50: not bound to WinUSB
    std::string serial;              // "" for none
    std::vector<std::uint8_t> reply; // what a vendor read returns
    std::uint32_t nextError = 0;     // the next vendor transfer fails with it
    std::uint32_t timeoutMs = 0;     // the pipe policy set last
    std::vector<Transfer> transfers; // vendor requests only
    int openCount = 0;
};

// The devices SetupAPI would list; cleared by reset().
std::vector<Device>& devices();
void reset();

} // namespace fake_winusb
