#include "device/RidodiLibrary.h"

#include "ridodi.h"

namespace device {

Status RidodiLibrary::GenericVendorWrite(std::uint32_t device, std::uint8_t request,
                                         std::uint16_t value, std::uint16_t index,
                                         std::uint32_t size, const std::uint8_t* data) {
    return ::GenericVendorWrite(device, request, value, index, size, data);
}

Status RidodiLibrary::GenericVendorRead(std::uint32_t device, std::uint8_t request,
                                        std::uint16_t value, std::uint16_t index,
                                        std::uint32_t* size, std::uint8_t* data) {
    return ::GenericVendorRead(device, request, value, index, size, data);
}

Status RidodiLibrary::DACSetBoardRange(std::uint32_t device, std::uint32_t range) {
    return ::DACSetBoardRange(device, range);
}

} // namespace device
