#pragma once

// The wire format of vendor request 0xC6, in one place: the command codes,
// the 9-byte ramp record, and the 16-byte status block the simulated device
// answers a status read with. No dependencies, so both the program's command
// layer and the device library can name the protocol from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace protocol {

enum : std::uint8_t { RampRequest = 0xC6 };

// The value field: what request 0xC6 asks for.
enum : std::uint16_t {
    ValueLoad = 0x0000,    // write: store a ramp record
    ValueStatus = 0x0000,  // read: the status block
    ValueRun = 0x0001,     // write: store and start, or only start without data
    ValueStop = 0x0002,    // write: stop
    ValueSetTick = 0x8000, // write: the index carries the tick divisor
};

inline constexpr int DacCount = 3;
// The index that addresses every DAC at once.
enum : std::uint16_t { IndexAllDacs = 0x00FF };

// One tick is divisor periods of this clock.
inline constexpr std::uint32_t TickClockHz = 4'000'000;
// The tick rate the device powers up at, in Hz; the window starts with it too.
inline constexpr std::uint32_t DefaultTickHz = 2500;
inline constexpr std::uint16_t DefaultTickDivisor = TickClockHz / DefaultTickHz;
// The divisor travels in the 16-bit index, so these are the rates it can set.
inline constexpr std::uint32_t MaxTickDivisor = 0xFFFF;
inline constexpr std::uint32_t MinTickHz = (TickClockHz + MaxTickDivisor - 1) / MaxTickDivisor;
inline constexpr std::uint32_t MaxTickHz = TickClockHz;

// The most a control transfer's 16-bit length field can carry.
inline constexpr std::uint32_t MaxTransferSize = 0xFFFF;
// The read length the window starts with: its hexadecimal field holds "16".
inline constexpr std::uint16_t DefaultReadLength = 0x16;

constexpr void StoreLe16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr std::uint16_t LoadLe16(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

// The ramp's fields as the device keeps them: four 16-bit fields, low byte
// first, then one byte for the ramp-down duration.
struct RampFields {
    std::uint16_t bias = 0;
    std::uint16_t amplitude = 0;
    std::uint16_t rampUp = 0;
    std::uint16_t hold = 0;
    std::uint8_t rampDown = 0;

    bool operator==(const RampFields&) const = default;
};

inline constexpr std::size_t RampRecordSize = 9;
using RampRecord = std::array<std::uint8_t, RampRecordSize>;

constexpr RampRecord EncodeRamp(const RampFields& ramp) {
    RampRecord record{};
    StoreLe16(&record[0], ramp.bias);
    StoreLe16(&record[2], ramp.amplitude);
    StoreLe16(&record[4], ramp.rampUp);
    StoreLe16(&record[6], ramp.hold);
    record[8] = ramp.rampDown;
    return record;
}

constexpr RampFields DecodeRamp(std::span<const std::uint8_t, RampRecordSize> record) {
    return {LoadLe16(&record[0]), LoadLe16(&record[2]), LoadLe16(&record[4]), LoadLe16(&record[6]),
            record[8]};
}

// The ramp the window starts with.
inline constexpr RampFields DefaultRamp{0, 4999, 5000, 100, 30};
inline constexpr RampRecord DefaultRampRecord = EncodeRamp(DefaultRamp);
static_assert(DefaultRampRecord ==
              RampRecord{0x00, 0x00, 0x87, 0x13, 0x88, 0x13, 0x64, 0x00, 0x1E});

// What the simulated device answers a status read with, for one DAC.
struct StatusBlock {
    std::uint8_t dac = 0;
    bool running = false;
    RampRecord record{};
    std::uint16_t divisor = 0;
    std::uint8_t boardRange = 0;
    std::uint16_t output = 0;

    bool operator==(const StatusBlock&) const = default;
};

inline constexpr std::size_t StatusBlockSize = 16;
using StatusBytes = std::array<std::uint8_t, StatusBlockSize>;

// dac (1), running 0/1 (1), record (9), divisor (2), board range (1), output (2).
constexpr StatusBytes EncodeStatus(const StatusBlock& status) {
    StatusBytes out{};
    out[0] = status.dac;
    out[1] = status.running ? 1 : 0;
    for (std::size_t i = 0; i < RampRecordSize; ++i)
        out[2 + i] = status.record[i];
    StoreLe16(&out[11], status.divisor);
    out[13] = status.boardRange;
    StoreLe16(&out[14], status.output);
    return out;
}

// `running` is any non-zero byte, as a reader of the block would take it.
constexpr StatusBlock DecodeStatus(std::span<const std::uint8_t, StatusBlockSize> in) {
    StatusBlock status;
    status.dac = in[0];
    status.running = in[1] != 0;
    for (std::size_t i = 0; i < RampRecordSize; ++i)
        status.record[i] = in[2 + i];
    status.divisor = LoadLe16(&in[11]);
    status.boardRange = in[13];
    status.output = LoadLe16(&in[14]);
    return status;
}

} // namespace protocol
