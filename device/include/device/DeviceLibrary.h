#pragma once

#include "device/RampCommands.h"

#include <cstdint>
#include <string>
#include <vector>

namespace device {

using Status = std::uint32_t;

struct ReadResult {
    Status status = 0;
    Bytes received; // only the bytes the device sent; empty on failure
};

// One device as the programs reach it: the requests they build go out as they
// are, so the window, the tests and the benchmarks can put a recording fake
// where the real library would be.
class DeviceLibrary {
public:
    virtual ~DeviceLibrary() = default;

    // A write carries the request's data: absent is no payload, present but
    // empty a typed payload of no bytes.
    virtual Status Write(const VendorRequest& request) = 0;
    // A read asks for as many bytes as the request's data holds, its capacity.
    virtual ReadResult Read(const VendorRequest& request) = 0;
    virtual Status SetBoardRange(std::uint32_t range) = 0;

    // What the library said since the last take on this thread (why no
    // device answers, a setting that is malformed), oldest first. Taken right
    // after a call, it is that call's reason. A library that says nothing
    // hands over nothing.
    virtual std::vector<std::string> TakeMessages() { return {}; }
};

} // namespace device
