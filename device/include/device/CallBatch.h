#pragma once

// The library calls one command makes, in order, and what they gave back.
// Every program sends its commands through here, so that each keeps the
// first failure the same way.

#include "device/DeviceLibrary.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace device {

struct WriteCall {
    VendorRequest request;
};
struct ReadCall {
    VendorRequest request;
};
struct BoardRangeCall {
    std::uint32_t code = 0;
};
using DeviceCall = std::variant<WriteCall, ReadCall, BoardRangeCall>;
using DeviceCalls = std::vector<DeviceCall>;

struct BatchOutcome {
    Status status = 0; // the first that is not 0
    Bytes received;    // what the last read brought; empty when it failed
    // What the library said about the first failing call, or, when none
    // failed, all it said; oldest first.
    std::vector<std::string> messages;

    // The messages as one reason, "; " between them; "" for none.
    std::string reason() const;
};

// Makes every call even after one fails, so that stopping all DACs stops
// every one it can. Each call's messages are taken right after it, so that
// a later call's failure never carries an earlier one's reason.
BatchOutcome RunCalls(DeviceLibrary& library, const DeviceCalls& calls);

// The library's messages as one reason, "; " between them.
std::string JoinedMessages(const std::vector<std::string>& messages);

// Each request as a write.
DeviceCalls Writes(const std::vector<VendorRequest>& requests);

} // namespace device
