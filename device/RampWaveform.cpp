/*
 * Describes one period of a ramp in two ways: as corner points, found once in the constructor, and
 * as the level at a given tick, worked out by valueAt on demand. Both cap the level at FullScale,
 * but corners may fall on fractional ticks while valueAt steps in whole numbers. Times follow from
 * the tick count, the divisor and the tick clock.
 */
#include "device/RampWaveform.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace device {

namespace {

struct RawCorner {
    double ticks;
    double value; // uncapped: bias + amplitude reaches 131070
};

} // namespace

RampWaveform::RampWaveform(const protocol::RampFields& ramp, std::uint16_t divisor)
    : ramp_(ramp), divisor_(divisor) {
    if (divisor == 0)
        throw std::invalid_argument("Tick divisor must be between 1 and " +
                                    std::to_string(protocol::MaxTickDivisor));

    const double bias = ramp.bias;
    const double top = static_cast<double>(ramp.bias) + ramp.amplitude;
    const double up = ramp.rampUp;
    const double held = up + ramp.hold;
    const double end = periodTicks();
    if (periodTicks() == 0) {
        // A ramp of no length has no slope: it gets one corner at the bias, the level valueAt also
        // returns.
        corners_.push_back({0, 0, ramp.bias});
        return;
    }
    const RawCorner raw[] = {{0, bias}, {up, top}, {held, top}, {end, bias}};

    const double ceiling = FullScale;
    auto add = [&](double ticks, double value) {
        const auto level = static_cast<std::uint16_t>(std::min(value, ceiling));
        const WaveCorner corner{ticks, ticks * divisor_ / protocol::TickClockHz, level};
        // Drops a repeated corner, as when hold is 0. With a ramp-up of 0, bias and top both sit
        // at tick 0 and stay as two corners if their levels differ: a vertical step.
        if (corners_.empty() || corners_.back() != corner)
            corners_.push_back(corner);
    };
    add(raw[0].ticks, raw[0].value);
    for (std::size_t i = 1; i < std::size(raw); ++i) {
        const RawCorner& from = raw[i - 1];
        const RawCorner& to = raw[i];
        // Only a segment that passes through the ceiling gains a corner; one
        // that merely touches it already ends there.
        if ((from.value < ceiling) != (to.value < ceiling) && from.value != ceiling &&
            to.value != ceiling) {
            // Where the straight line meets the ceiling. If that is 65535, a rise from 60000 to
            // 71070 over 100 ticks crosses at 100 * 5535 / 11070 = tick 50.
            const double at = from.ticks + (to.ticks - from.ticks) * (ceiling - from.value) /
                                               (to.value - from.value);
            add(at, ceiling);
        }
        add(to.ticks, to.value);
    }
}

double RampWaveform::tickSeconds() const {
    return static_cast<double>(divisor_) / protocol::TickClockHz;
}

double RampWaveform::rateHz() const {
    return static_cast<double>(protocol::TickClockHz) / divisor_;
}

std::uint32_t RampWaveform::periodTicks() const {
    return std::uint32_t{ramp_.rampUp} + ramp_.hold + ramp_.rampDown;
}

PhaseLength RampWaveform::length(std::uint32_t ticks) const {
    return {ticks, secondsAt(ticks)};
}

double RampWaveform::secondsAt(std::uint64_t tick) const {
    return static_cast<double>(tick * divisor_) / protocol::TickClockHz;
}

// The device's own arithmetic: each step rounds down, then the level is capped.
std::uint16_t RampWaveform::valueAt(std::uint64_t tick) const {
    const std::uint64_t cycle = periodTicks();
    if (cycle == 0)
        return ramp_.bias;
    const std::uint64_t phase = tick % cycle;
    const std::uint64_t bias = ramp_.bias;
    const std::uint64_t amplitude = ramp_.amplitude;
    const std::uint64_t up = ramp_.rampUp;
    const std::uint64_t held = up + ramp_.hold;
    const std::uint64_t down = ramp_.rampDown;
    std::uint64_t level;
    // A part of length 0 is never entered, so neither division is by 0. With bias 100, amplitude
    // 10 and ramp-up 4, phase 3 gives 100 + 30 / 4 = 107.
    if (phase < up)
        level = bias + amplitude * phase / up;
    else if (phase < held)
        level = bias + amplitude;
    else
        level = bias + amplitude * (down - (phase - held)) / down;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(level, FullScale));
}

} // namespace device
