// The library's only exported symbols; everything else is built hidden.
#include "ridodi.h"
#include "ridodi/Library.h"
#include "ridodi/Messages.h"

extern "C" {

uint32_t GenericVendorWrite(uint32_t device, uint8_t request, uint16_t value, uint16_t index,
                            uint32_t size, const uint8_t* data) {
    return ridodi::vendorWrite(device, request, value, index, size, data);
}

uint32_t GenericVendorRead(uint32_t device, uint8_t request, uint16_t value, uint16_t index,
                           uint32_t* size, uint8_t* data) {
    return ridodi::vendorRead(device, request, value, index, size, data);
}

uint32_t DACSetBoardRange(uint32_t device, uint32_t range) {
    return ridodi::boardRange(device, range);
}

void RidodiSetMessageCallback(RidodiMessageCallback callback, void* context) {
    ridodi::setMessageCallback(callback, context);
}
}
