// The waveform the program draws must be the one the simulated device plays:
// both are stepped tick by tick and compared at every tick of a period.

#include "SimulatedDevice.h"
#include "device/RampWaveform.h"
#include "protocol/RampProtocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using protocol::RampFields;
using ridodi::SimulatedDevice;

struct WaveCase {
    std::string name;
    RampFields ramp;
    std::uint16_t divisor;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const WaveCase& wave, std::ostream* out) {
    *out << wave.name;
}

class WaveformAgainstSimulator : public testing::TestWithParam<WaveCase> {};

TEST_P(WaveformAgainstSimulator, SameOutputAtEveryTick) {
    const RampFields& ramp = GetParam().ramp;
    const std::uint16_t divisor = GetParam().divisor;
    const device::RampWaveform wave(ramp, divisor);

    std::chrono::nanoseconds now{std::chrono::seconds{1}};
    SimulatedDevice sim([&now] { return now; });
    const auto record = protocol::EncodeRamp(ramp);
    ASSERT_EQ(sim.write(protocol::RampRequest, protocol::ValueSetTick, divisor, {}), 0u);
    ASSERT_EQ(sim.write(protocol::RampRequest, protocol::ValueRun, 0, record), 0u);

    const std::chrono::nanoseconds tick{250 * std::int64_t{divisor}};
    // One tick past the period, so the start of the repeat is compared too;
    // a ramp of no length still gets a few ticks.
    const std::uint64_t ticks = std::max<std::uint64_t>(wave.periodTicks(), 3) + 1;
    protocol::StatusBytes block{};
    std::uint64_t mismatches = 0;
    for (std::uint64_t t = 0; t < ticks; ++t, now += tick) {
        std::uint32_t received = 0;
        ASSERT_EQ(sim.read(protocol::RampRequest, protocol::ValueStatus, 0, block, received), 0u);
        ASSERT_EQ(received, block.size());
        const std::uint16_t played = protocol::DecodeStatus(block).output;
        // Stop reporting after a few: a wrong formula would flood the log.
        if (played != wave.valueAt(t) && ++mismatches <= 5)
            ADD_FAILURE() << "tick " << t << ": simulator " << played << ", waveform "
                          << wave.valueAt(t);
    }
    EXPECT_EQ(mismatches, 0u);
}

// bias, amplitude, ramp-up, hold, ramp-down; then the divisor.
INSTANTIATE_TEST_SUITE_P(
    Table, WaveformAgainstSimulator,
    testing::Values(WaveCase{"DefaultRampAt2500Hz", {0, 4999, 5000, 100, 30}, 1600},
                    WaveCase{"NoLength", {7, 50, 0, 0, 0}, 4},
                    WaveCase{"NoRampUp", {100, 1000, 0, 5, 4}, 4},
                    WaveCase{"NoHold", {100, 1000, 10, 0, 4}, 4},
                    WaveCase{"NoRampDown", {100, 1000, 10, 5, 0}, 4},
                    WaveCase{"HoldOnly", {100, 1000, 0, 7, 0}, 4},
                    WaveCase{"OneTickEach", {3, 65535, 1, 1, 1}, 4},
                    WaveCase{"RampDown255", {0, 65535, 1, 0, 255}, 4},
                    // Steps that do not divide evenly: rounding down must agree.
                    WaveCase{"UnevenSteps", {1, 1000, 7, 3, 13}, 4},
                    WaveCase{"SaturatesOnBothEdges", {60000, 20000, 100, 3, 200}, 1},
                    WaveCase{"BiasAtFullScale", {65535, 65535, 50, 2, 50}, 1},
                    // Every field at its largest: amplitude * phase is close to 2^32.
                    WaveCase{"LargestFieldsSlowestTick", {65535, 65535, 65535, 65535, 255}, 65535},
                    WaveCase{"FullSwingFastestTick", {0, 65535, 65535, 10, 255}, 1},
                    WaveCase{"FlatRampSlowestTick", {1234, 0, 40, 40, 40}, 65535}),
    [](const auto& info) { return info.param.name; });

} // namespace
