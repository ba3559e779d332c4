#pragma once

#include "device/VendorRequest.h"

#include <array>
#include <cstdint>

namespace device {

// Request 0xC6 and the meanings of its value and index fields.
enum : std::uint8_t { RampRequest = 0xC6 };
enum : std::uint16_t {
    ValueLoad = 0x0000,
    ValueRun = 0x0001,
    ValueStop = 0x0002,
    ValueSetTick = 0x8000,
};
enum : std::uint16_t { IndexAllDacs = 0x00FF };
inline constexpr std::uint32_t TickClockHz = 4'000'000;

// bias, amplitude, ramp-up, hold (16 bits each, low byte first), ramp-down (8 bits).
using RampRecord = std::array<std::uint8_t, 9>;
RampRecord BuildRampRecord(std::uint16_t bias, std::uint16_t amplitude, std::uint16_t rampUp,
                           std::uint16_t hold, std::uint8_t rampDown);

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
VendorRequest LoadRamp(std::uint16_t dac, Bytes rampData);
VendorRequest OutputRamp(std::uint16_t dac, Bytes rampData);
VendorRequest StartDac(std::uint16_t dac);
VendorRequest StartAllDacs();
VendorRequest StopDac(std::uint16_t dac);
VendorRequest SetTick(std::uint16_t divisor);
VendorRequest RawWrite(std::uint8_t request, std::uint16_t value, std::uint16_t index, Bytes data);
VendorRequest StatusRead(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                         std::uint32_t capacity);

} // namespace device
