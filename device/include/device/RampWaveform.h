#pragma once

#include "protocol/RampProtocol.h"

#include <cstdint>
#include <vector>

namespace device {

// A point where the output changes course: a phase boundary, or where an edge
// meets the 16-bit ceiling. `ticks` is fractional only at such a ceiling point.
struct WaveCorner {
    double ticks = 0;
    double seconds = 0;
    std::uint16_t value = 0;

    bool operator==(const WaveCorner&) const = default;
};

struct PhaseLength {
    std::uint32_t ticks = 0;
    double seconds = 0;

    bool operator==(const PhaseLength&) const = default;
};

// One period of a ramp as the device plays it, worked out once. The fields
// are taken as they are: converting what a user typed is the caller's job.
class RampWaveform {
public:
    // The highest level a DAC register holds; higher levels saturate here.
    static constexpr std::uint16_t FullScale = 0xFFFF;

    // Throws std::invalid_argument for divisor 0: the device divides by it.
    RampWaveform(const protocol::RampFields& ramp, std::uint16_t divisor);

    const protocol::RampFields& ramp() const { return ramp_; }
    std::uint16_t divisor() const { return divisor_; }
    // divisor periods of the 4 MHz tick clock.
    double tickSeconds() const;
    // The tick rate the divisor really gives, which may differ from the one asked for.
    double rateHz() const;

    PhaseLength rampUp() const { return length(ramp_.rampUp); }
    PhaseLength hold() const { return length(ramp_.hold); }
    PhaseLength rampDown() const { return length(ramp_.rampDown); }
    // Zero for a ramp of no length, which stays at its bias.
    PhaseLength period() const { return length(periodTicks()); }
    std::uint32_t periodTicks() const;

    // Start of ramp-up, end of ramp-up, end of hold, end of ramp-down, each
    // capped at FullScale, with a corner added where an edge crosses it.
    // Repeated points (a phase of no length) appear once. A ramp of no length
    // has the single corner (0, bias).
    const std::vector<WaveCorner>& corners() const { return corners_; }

    // The output `tick` ticks after a start, in the device's integer steps.
    // The wave repeats, so any tick is valid.
    std::uint16_t valueAt(std::uint64_t tick) const;
    // The time of a tick since the start, with one rounding.
    double secondsAt(std::uint64_t tick) const;

private:
    PhaseLength length(std::uint32_t ticks) const;

    protocol::RampFields ramp_;
    std::uint16_t divisor_;
    std::vector<WaveCorner> corners_;
};

} // namespace device
