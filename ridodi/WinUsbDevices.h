#pragma once

// What SetupAPI's answers say of each device, without opening it: its ids
// from its interface path, its place from its location paths.

#include "Settings.h"
#include "WinUsb.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ridodi {

struct WinUsbEntry {
    std::string path; // the interface path, to open it by
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    UsbPlace place;       // bus 0 and no ports when Windows gives no location
    std::string instance; // the instance id: the serial, when the device has one
};

// "vid_1d50&pid_6018" in the path; absent when it holds no such pair.
std::optional<std::pair<std::uint16_t, std::uint16_t>> idsFromPath(const std::string& path);

// The present devices with readable ids, by place. Buses are numbered 1, 2...
// in the order of their host controllers' location paths, ports as the
// location paths give them ("#USBROOT(0)#USB(4)#USB(2)": ports 4.2).
std::vector<WinUsbEntry> winUsbDevices(std::uint32_t& error);

// The string descriptor `index` in the device's first language, as UTF-8;
// absent when the device has none or did not answer.
std::optional<std::string> readUsbString(winusb::Device* device, std::uint8_t index);

struct UsbDescriptorIndexes {
    std::uint8_t manufacturer = 0;
    std::uint8_t product = 0;
    std::uint8_t serial = 0;
    std::uint8_t deviceClass = 0;
};
// From the device descriptor; absent when the device did not answer.
std::optional<UsbDescriptorIndexes> readDeviceDescriptor(winusb::Device* device);

} // namespace ridodi
