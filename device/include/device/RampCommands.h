#pragma once

#include "protocol/RampProtocol.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace device {

using Bytes = std::vector<std::uint8_t>;

// One USB vendor control transfer. `data` absent means a command without a
// payload (null pointer, size 0); present but empty means a typed payload of
// no bytes (a valid pointer, size 0). For a read, `data` is the receive buffer.
struct VendorRequest {
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::optional<Bytes> data;

    bool operator==(const VendorRequest&) const = default;
};

// A typed value that converts but cannot make a sound command (a tick rate of
// 0, a divisor that does not fit, a read buffer that cannot be served).
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command set is the protocol's; the command layer names it unqualified.
using protocol::IndexAllDacs;
using protocol::RampRecord;
using protocol::RampRequest;
using protocol::TickClockHz;
using protocol::ValueLoad;
using protocol::ValueRun;
using protocol::ValueSetTick;
using protocol::ValueStop;

using protocol::MaxTickDivisor;
using protocol::MaxTickHz;
using protocol::MinTickHz;

// TickClockHz / rate as the 16-bit index. Throws CommandError "Division by zero"
// for 0, and "Tick rate must be between 62 and 4000000 Hz" for any rate whose
// divisor is 0 or would not fit in 16 bits (it would be cut silently).
std::uint16_t TickDivisor(std::int32_t rate);

// A read buffer size typed as a signed 32-bit number. Throws CommandError
// "Read length must be between 0 and FFFF" outside 0..0xFFFF, the most one
// control transfer carries.
std::uint32_t ReadCapacity(std::int32_t length);

// Builders, one per command the window sends.
VendorRequest RampWrite(std::uint16_t value, std::uint16_t dac, Bytes rampData);
VendorRequest StartDac(std::uint16_t dac);
VendorRequest StartAllDacs();
VendorRequest StopDac(std::uint16_t dac);
VendorRequest SetTick(std::uint16_t divisor);
VendorRequest RawWrite(std::uint8_t request, std::uint16_t value, std::uint16_t index, Bytes data);
VendorRequest StatusRead(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                         std::uint32_t capacity);

} // namespace device
