#pragma once

#include "device/DeviceLibrary.h"

namespace device {

// The production DeviceLibrary: forwards each call to libridodi.
class RidodiLibrary final : public DeviceLibrary {
public:
    Status GenericVendorWrite(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                              std::uint16_t index, std::uint32_t size,
                              const std::uint8_t* data) override;
    Status GenericVendorRead(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                             std::uint16_t index, std::uint32_t* size, std::uint8_t* data) override;
    Status DACSetBoardRange(std::uint32_t device, std::uint32_t range) override;
};

} // namespace device
