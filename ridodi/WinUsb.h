#pragma once

// The Windows calls the USB code makes, and nothing more: SetupAPI for the
// attached devices, CreateFile and WinUSB for one of them. WinUsbSystem.cpp
// makes the real calls; the tests link a fake in its place. Failures are
// Windows error codes, which the library returns as its status codes.

#include <cstdint>
#include <string>
#include <vector>

namespace ridodi::winusb {

// One present device with a USB device interface, as SetupAPI tells it.
struct Present {
    std::string path;          // the interface path: \\?\usb#vid_1d50&pid_6018#SERIAL#{...}
    std::string locationPaths; // "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)#USB(2)"; may be empty
};

// The present USB devices; `error` is 0 or why they could not be listed.
std::vector<Present> presentDevices(std::uint32_t& error);

struct Device; // an opened device: its file and its WinUSB handle

// Opens the device at `path` through WinUSB (CreateFile, WinUsb_Initialize);
// null with `error` set when it cannot.
Device* open(const std::string& path, std::uint32_t& error);
void close(Device* device);

// The default control pipe's timeout (its pipe policy), in milliseconds.
std::uint32_t setTimeout(Device* device, std::uint32_t ms);

// WinUsb_ControlTransfer; 0 or the error code. `transferred` is what moved.
std::uint32_t controlTransfer(Device* device, std::uint8_t requestType, std::uint8_t request,
                              std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                              std::uint16_t length, std::uint32_t& transferred);

} // namespace ridodi::winusb
