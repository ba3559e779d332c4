#include "SimulatedDevice.h"

#include "protocol/RampProtocol.h"

#include <algorithm>

namespace ridodi {

namespace {

using protocol::DacCount;
using protocol::IndexAllDacs;
using protocol::RampRequest;
using protocol::TickClockHz;
using protocol::ValueLoad;
using protocol::ValueRun;
using protocol::ValueSetTick;
using protocol::ValueStatus;
using protocol::ValueStop;

// One tick lasts divisor periods of the 4 MHz tick clock, 250 ns each.
constexpr std::chrono::nanoseconds TickClockPeriod{1'000'000'000 / TickClockHz};

bool isDac(std::uint16_t index) {
    return index < DacCount;
}

} // namespace

SimulatedDevice::SimulatedDevice(Clock clock) : clock_(std::move(clock)) {
    state_.lastTime = clock_();
}

SimulatedDevice::State SimulatedDevice::freshState() const {
    State fresh;
    fresh.lastTime = clock_();
    return fresh;
}

SimulatedDevice::Clock SimulatedDevice::steadyClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

// Time becomes ticks at the divisor in force while it passed, so a new
// divisor changes the speed from now on, not in hindsight.
void SimulatedDevice::advanceTicks() {
    const auto now = clock_();
    if (now > state_.lastTime)
        state_.pendingTime += now - state_.lastTime;
    state_.lastTime = now;
    const auto tick = TickClockPeriod * state_.divisor;
    state_.ticks += static_cast<std::uint64_t>(state_.pendingTime / tick);
    state_.pendingTime %= tick;
}

void SimulatedDevice::start(int dac) {
    // Starting a running DAC restarts its ramp: a start always begins at the bias.
    state_.dacs[dac].running = true;
    state_.dacs[dac].startTick = state_.ticks;
}

Status SimulatedDevice::write(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                              std::span<const std::uint8_t> data) {
    if (request != RampRequest)
        return status::GenFailure;
    advanceTicks();
    const bool record = data.size() == protocol::RampRecordSize;
    const bool empty = data.empty();
    switch (value) {
    case ValueLoad:
        if (!isDac(index) || !record)
            return status::GenFailure;
        std::copy(data.begin(), data.end(), state_.dacs[index].record.begin());
        return status::Success;
    case ValueRun:
        if (record && isDac(index)) {
            std::copy(data.begin(), data.end(), state_.dacs[index].record.begin());
            start(index);
        } else if (empty && isDac(index)) {
            start(index);
        } else if (empty && index == IndexAllDacs) {
            for (int dac = 0; dac < DacCount; ++dac)
                start(dac);
        } else {
            return status::GenFailure;
        }
        return status::Success;
    case ValueStop:
        if (!empty)
            return status::GenFailure;
        if (isDac(index))
            state_.dacs[index].running = false;
        else if (index == IndexAllDacs)
            for (auto& dac : state_.dacs)
                dac.running = false;
        else
            return status::GenFailure;
        return status::Success;
    case ValueSetTick:
        if (!empty || index == 0)
            return status::GenFailure;
        // A fresh tick starts: the part of one already gone was timed at the
        // old divisor and must not turn into ticks at the new one.
        state_.divisor = index;
        state_.pendingTime = {};
        return status::Success;
    default:
        return status::GenFailure;
    }
}

Status SimulatedDevice::read(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                             std::span<std::uint8_t> buffer, std::uint32_t& received) {
    received = 0;
    if (request != RampRequest || value != ValueStatus || !isDac(index))
        return status::GenFailure;
    advanceTicks();
    const Dac& dac = state_.dacs[index];
    const std::uint16_t output = outputOf(dac);
    const auto block =
        protocol::EncodeStatus({static_cast<std::uint8_t>(index), dac.running, dac.record,
                                state_.divisor, state_.boardRange, output});
    const std::size_t count = std::min(buffer.size(), block.size());
    std::copy_n(block.begin(), count, buffer.begin());
    received = static_cast<std::uint32_t>(count);
    return status::Success;
}

Status SimulatedDevice::setBoardRange(std::uint32_t range) {
    // The status block has one byte for it; the low byte is what a board register would keep.
    state_.boardRange = static_cast<std::uint8_t>(range);
    return status::Success;
}

// The output runs straight between the corners (0, bias), (up, bias +
// amplitude), (up + hold, bias + amplitude) and (up + hold + down, bias) in
// ticks since the start, and the cycle repeats for as long as the DAC runs:
// a repeating wave keeps a bench scope busy. A ramp of no length stays at its
// bias. The level saturates at 16 bits like a DAC register.
std::uint16_t SimulatedDevice::outputOf(const Dac& dac) const {
    if (!dac.running)
        return 0;
    const protocol::RampFields ramp = protocol::DecodeRamp(dac.record);
    const std::uint32_t bias = ramp.bias;
    const std::uint32_t amplitude = ramp.amplitude;
    const std::uint32_t up = ramp.rampUp;
    const std::uint32_t hold = ramp.hold;
    const std::uint32_t down = ramp.rampDown;
    const std::uint64_t cycle = std::uint64_t{up} + hold + down;
    if (cycle == 0)
        return static_cast<std::uint16_t>(bias);
    const auto phase = static_cast<std::uint32_t>((state_.ticks - dac.startTick) % cycle);
    std::uint32_t level;
    if (phase < up)
        level = bias + amplitude * phase / up;
    else if (phase < up + hold)
        level = bias + amplitude;
    else
        level = bias + amplitude * (down - (phase - up - hold)) / down;
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(level, 0xFFFF));
}

} // namespace ridodi
