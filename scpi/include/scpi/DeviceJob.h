#pragma once

// What one SCPI command asks of the device: the library calls it makes, in
// order, and what they gave back.

#include "device/DeviceLibrary.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace scpi {

struct WriteCall {
    device::VendorRequest request;
};
struct ReadCall {
    device::VendorRequest request;
};
struct BoardRangeCall {
    std::uint32_t code = 0;
};
using DeviceCall = std::variant<WriteCall, ReadCall, BoardRangeCall>;

struct DeviceJob {
    std::vector<DeviceCall> calls;
};

struct DeviceOutcome {
    device::Status status = 0; // the first that is not 0
    device::Bytes received;    // what the last read brought
    std::string reason;        // what the library said, joined by "; "
};

// Makes every call even after one fails, so that stopping all DACs stops
// every one it can, as rampctl does.
DeviceOutcome RunJob(device::DeviceLibrary& library, const DeviceJob& job);

} // namespace scpi
