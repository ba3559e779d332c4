#include "device/RampCommands.h"

#include <string>
#include <utility>

namespace device {

std::uint16_t TickDivisor(std::int32_t rate) {
    // The typed rate is taken as unsigned, so a negative rate is a huge one.
    const auto hz = static_cast<std::uint32_t>(rate);
    if (hz == 0)
        throw CommandError("Division by zero");
    const std::uint32_t divisor = TickClockHz / hz;
    // The divisor travels in the 16-bit index: cutting it would set a rate the
    // user never typed, and 0 would make the device divide by zero.
    if (divisor == 0 || divisor > MaxTickDivisor)
        throw CommandError("Tick rate must be between " + std::to_string(MinTickHz) + " and " +
                           std::to_string(MaxTickHz) + " Hz");
    return static_cast<std::uint16_t>(divisor);
}

std::uint32_t ReadCapacity(std::int32_t length) {
    if (length < 0 || static_cast<std::uint32_t>(length) > protocol::MaxTransferSize)
        throw CommandError("Read length must be between 0 and FFFF");
    return static_cast<std::uint32_t>(length);
}

VendorRequest RampWrite(std::uint16_t value, std::uint16_t dac, Bytes rampData) {
    return {RampRequest, value, dac, std::move(rampData)};
}

VendorRequest StartDac(std::uint16_t dac) {
    return {RampRequest, ValueRun, dac, std::nullopt};
}

VendorRequest StartAllDacs() {
    return {RampRequest, ValueRun, IndexAllDacs, std::nullopt};
}

VendorRequest StopDac(std::uint16_t dac) {
    return {RampRequest, ValueStop, dac, std::nullopt};
}

VendorRequest SetTick(std::uint16_t divisor) {
    return {RampRequest, ValueSetTick, divisor, std::nullopt};
}

VendorRequest RawWrite(std::uint8_t request, std::uint16_t value, std::uint16_t index, Bytes data) {
    return {request, value, index, std::move(data)};
}

VendorRequest StatusRead(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                         std::uint32_t capacity) {
    return {request, value, index, Bytes(capacity)};
}

} // namespace device
