#pragma once

// What one SCPI command asks of the device: the library calls it makes, in
// order, and what they gave back.

#include "device/CallBatch.h"

#include <string>
#include <vector>

namespace scpi {

using device::BoardRangeCall;
using device::DeviceCall;
using device::ReadCall;
using device::WriteCall;

struct DeviceJob {
    std::vector<DeviceCall> calls;
};

struct DeviceOutcome {
    device::Status status = 0; // the first that is not 0
    device::Bytes received;    // what the last read brought
    std::string reason;        // what the library said, joined by "; "
};

// The command layer's call batch: every call made even after one fails.
DeviceOutcome RunJob(device::DeviceLibrary& library, const DeviceJob& job);

} // namespace scpi
