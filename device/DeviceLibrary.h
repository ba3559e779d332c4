#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

    // What the library said since the last take (why no device answers, a
    // setting that is malformed), oldest first. Taken right after a call, it
    // is that call's reason. A library that says nothing hands over nothing.
    virtual std::vector<std::string> TakeMessages() { return {}; }
};

} // namespace device
