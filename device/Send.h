#pragma once

#include "device/DeviceLibrary.h"
#include "device/RampCommands.h"

namespace device {

struct ReadResult {
    Status status = 0;
    Bytes received; // only the bytes the device sent; empty on failure
};

// Hands a write to GenericVendorWrite with the device selector.
Status SendWrite(DeviceLibrary& library, const VendorRequest& request);

// Hands a read to GenericVendorRead with a buffer of exactly the request's
// data size as capacity; returns the status and the bytes received.
ReadResult SendRead(DeviceLibrary& library, VendorRequest request);

} // namespace device
