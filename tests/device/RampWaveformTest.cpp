/*
 * Checks the curve that RampWaveform works out from the ramp fields and a tick divisor: its
 * corners, phase lengths, period and value at a tick. Times are counted in ticks of divisor / 4
 * MHz and turned into seconds from there. The level rises from the bias by the amplitude, holds
 * and falls back, is capped at 65535 and repeats every period.
 */
#include "device/RampWaveform.h"
#include "device/RampCommands.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using device::RampWaveform;
using protocol::RampFields;

struct CornerCase {
    std::string name;
    RampFields ramp;
    // ticks and value; seconds follow from the ticks.
    std::vector<std::pair<double, std::uint16_t>> corners;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CornerCase.
void PrintTo(const CornerCase& corners, std::ostream* out) {
    *out << corners.name;
}

class WaveformCorners : public testing::TestWithParam<CornerCase> {};

TEST_P(WaveformCorners, AreThePhaseEndsAndTheCeilingCrossings) {
    const RampWaveform wave(GetParam().ramp, 1600);
    const auto& corners = wave.corners();
    // A wrong count must end the test here, because the loop indexes the expected corners by the
    // actual count.
    ASSERT_EQ(corners.size(), GetParam().corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto [ticks, value] = GetParam().corners[i];
        EXPECT_DOUBLE_EQ(corners[i].ticks, ticks) << "corner " << i;
        // The divisor 1600 makes a tick 1600 / 4,000,000 s, which is 400 microseconds.
        EXPECT_DOUBLE_EQ(corners[i].seconds, ticks * 400e-6) << "corner " << i;
        EXPECT_EQ(corners[i].value, value) << "corner " << i;
    }
}

// bias, amplitude, ramp-up, hold, ramp-down
INSTANTIATE_TEST_SUITE_P(
    Table, WaveformCorners,
    testing::Values(
        CornerCase{
            "Default", {0, 4999, 5000, 100, 30}, {{0, 0}, {5000, 4999}, {5100, 4999}, {5130, 0}}},
        CornerCase{"NoLength", {7, 50, 0, 0, 0}, {{0, 7}}},
        // The level jumps at the start: the first tick already holds.
        CornerCase{"NoRampUp", {100, 1000, 0, 5, 4}, {{0, 100}, {0, 1100}, {5, 1100}, {9, 100}}},
        CornerCase{"NoHold", {100, 1000, 10, 0, 4}, {{0, 100}, {10, 1100}, {14, 100}}},
        CornerCase{
            "NoRampDown", {100, 1000, 10, 5, 0}, {{0, 100}, {10, 1100}, {15, 1100}, {15, 100}}},
        // 65535 is crossed 5535/20000 of the way up and 14465/20000 of the way down.
        CornerCase{"SaturatesOnBothEdges",
                   {60000, 20000, 100, 3, 200},
                   {{0, 60000},
                    {27.675, 65535},
                    {100, 65535},
                    {103, 65535},
                    {247.65, 65535},
                    {303, 60000}}},
        CornerCase{"SaturatesWithNoHold",
                   {65000, 1070, 10, 0, 10},
                   {{0, 65000}, {5, 65535}, {10, 65535}, {15, 65535}, {20, 65000}}},
        // Reaching the ceiling exactly is no crossing.
        CornerCase{
            "TopAtFullScale", {65000, 535, 10, 0, 10}, {{0, 65000}, {10, 65535}, {20, 65000}}},
        CornerCase{"BiasAtFullScale",
                   {65535, 10, 4, 2, 4},
                   {{0, 65535}, {4, 65535}, {6, 65535}, {10, 65535}}}),
    [](const auto& info) { return info.param.name; });

TEST(RampWaveform, PhasesAndPeriodInTicksAndSeconds) {
    const RampWaveform wave(protocol::DefaultRamp, device::TickDivisor(2500));
    EXPECT_EQ(wave.divisor(), 1600);
    EXPECT_DOUBLE_EQ(wave.rateHz(), 2500);
    EXPECT_DOUBLE_EQ(wave.tickSeconds(), 400e-6);
    EXPECT_EQ(wave.rampUp().ticks, 5000u);
    EXPECT_DOUBLE_EQ(wave.rampUp().seconds, 2.0);
    EXPECT_EQ(wave.hold().ticks, 100u);
    EXPECT_DOUBLE_EQ(wave.hold().seconds, 0.04);
    EXPECT_EQ(wave.rampDown().ticks, 30u);
    EXPECT_DOUBLE_EQ(wave.rampDown().seconds, 0.012);
    // 5000 + 100 + 30 ticks, which at 400 microseconds each last 2.052 s.
    EXPECT_EQ(wave.period().ticks, 5130u);
    EXPECT_DOUBLE_EQ(wave.period().seconds, 2.052);
}

// The rate shown is the one the divisor gives, not the one typed.
TEST(RampWaveform, RateIsTheDivisorsNotTheRequested) {
    struct Case {
        std::int32_t asked;
        double given;
    };
    for (const Case& c : {Case{3'000'000, 4'000'000}, Case{3000, 4e6 / 1333}, Case{62, 4e6 / 64516},
                          Case{4'000'000, 4'000'000}}) {
        const RampWaveform wave(protocol::DefaultRamp, device::TickDivisor(c.asked));
        EXPECT_DOUBLE_EQ(wave.rateHz(), c.given) << c.asked << " Hz asked";
        EXPECT_DOUBLE_EQ(wave.tickSeconds(), 1 / c.given) << c.asked << " Hz asked";
    }
}

TEST(RampWaveform, LongestPeriodIsExactInSeconds) {
    const RampWaveform wave({65535, 65535, 65535, 65535, 255}, 65535);
    EXPECT_EQ(wave.periodTicks(), 131325u);
    // The comparison is exact on purpose. 131325 * 65535 is 8606383875, which a double holds
    // exactly but 32 bits do not, so a narrower product would wrap.
    EXPECT_EQ(wave.period().seconds, 131325.0 * 65535 / 4e6);
    EXPECT_EQ(wave.secondsAt(131325), wave.period().seconds);
}

TEST(RampWaveform, ValueRepeatsEveryPeriod) {
    const RampWaveform wave({100, 1000, 10, 5, 4}, 4);
    // One period is 10 + 5 + 4 = 19 ticks, so the loop covers each tick of it and compares it with
    // the one 1000 periods later.
    for (std::uint64_t tick = 0; tick < 19; ++tick)
        EXPECT_EQ(wave.valueAt(tick + std::uint64_t{19} * 1000), wave.valueAt(tick))
            << "tick " << tick;
    // With a period of 0 ticks there is no remainder to take, so the value has to be the bias at
    // any tick.
    EXPECT_EQ(RampWaveform({7, 50, 0, 0, 0}, 4).valueAt(12345), 7) << "a ramp of no length";
}

TEST(RampWaveform, DivisorZeroIsRefused) {
    // The rate is 4 MHz over the divisor, so 0 has no rate and the constructor throws.
    EXPECT_THROW(RampWaveform(protocol::DefaultRamp, 0), std::invalid_argument);
}

} // namespace
