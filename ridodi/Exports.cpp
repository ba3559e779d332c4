// The device calls of the C interface: the default device and handles.
// Everything else is built hidden.
#include "Library.h"
#include "Messages.h"
#include "ridodi.h"

#include <new>

namespace {
// The C interface's handle is opaque: the library's handle number, in a
// pointer's clothes. It points at nothing, so a stale one frees nothing.
ridodi::HandleId handleOf(RidodiDevice* device) {
    return reinterpret_cast<ridodi::HandleId>(device);
}
} // namespace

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

uint32_t RidodiOpen(const char* setting, RidodiDevice** device) {
    if (device == nullptr)
        return RIDODI_STATUS_INVALID_PARAMETER;
    *device = nullptr;
    try {
        ridodi::HandleId handle = ridodi::DefaultDevice;
        const auto status = ridodi::openHandle(setting != nullptr ? setting : "", handle);
        if (handle != ridodi::DefaultDevice)
            // The caller's pointer is the handle's number, never dereferenced.
            *device = reinterpret_cast<RidodiDevice*>(handle); // NOLINT(performance-no-int-to-ptr)
        return status;
    } catch (const std::bad_alloc&) {
        return RIDODI_STATUS_NOT_ENOUGH_MEMORY;
    }
}

void RidodiClose(RidodiDevice* device) {
    ridodi::closeHandle(handleOf(device));
}

uint32_t RidodiWrite(RidodiDevice* device, uint8_t request, uint16_t value, uint16_t index,
                     uint32_t size, const uint8_t* data) {
    // No handle reaches no device, not even the default one.
    if (device == nullptr)
        return RIDODI_STATUS_INVALID_PARAMETER;
    return ridodi::vendorWrite(handleOf(device), true, request, value, index, size, data);
}

uint32_t RidodiRead(RidodiDevice* device, uint8_t request, uint16_t value, uint16_t index,
                    uint32_t* size, uint8_t* data) {
    if (device == nullptr) {
        if (size != nullptr)
            *size = 0;
        return RIDODI_STATUS_INVALID_PARAMETER;
    }
    return ridodi::vendorRead(handleOf(device), true, request, value, index, size, data);
}

uint32_t RidodiSetBoardRange(RidodiDevice* device, uint32_t range) {
    if (device == nullptr)
        return RIDODI_STATUS_INVALID_PARAMETER;
    return ridodi::boardRange(handleOf(device), true, range);
}

void RidodiSetMessageCallback(RidodiMessageCallback callback, void* context) {
    ridodi::setMessageCallback(callback, context);
}

void RidodiSetMessagesOnStandardError(int enabled) {
    ridodi::setMessagesOnStandardError(enabled != 0);
}
}
