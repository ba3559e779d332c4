#pragma once

#include <cstdint>

namespace device {

using Status = std::uint32_t;

// The three calls of the device library, one to one, so the window and the
// tests can put a recording fake where the real library would be.
class DeviceLibrary {
public:
    virtual ~DeviceLibrary() = default;

    virtual Status GenericVendorWrite(std::uint32_t device, std::uint8_t request,
                                      std::uint16_t value, std::uint16_t index, std::uint32_t size,
                                      const std::uint8_t* data) = 0;
    virtual Status GenericVendorRead(std::uint32_t device, std::uint8_t request,
                                     std::uint16_t value, std::uint16_t index, std::uint32_t* size,
                                     std::uint8_t* data) = 0;
    virtual Status DACSetBoardRange(std::uint32_t device, std::uint32_t range) = 0;
};

} // namespace device
