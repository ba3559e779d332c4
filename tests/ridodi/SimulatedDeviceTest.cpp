/*
 * Drives SimulatedDevice directly, with no USB underneath, and checks its stall rules, its status
 * block and the ramp output over time. Two parameterized tables cover single writes and the status
 * block; separate tests step a hand-driven clock through a ramp. Control goes in through write and
 * setBoardRange, and results come back through read, either as raw bytes or decoded to the output
 * value. Ramp position depends on the clock at the moment of the read, so a test moves time first
 * and then reads.
 */
#include "SimulatedDevice.h"
#include "protocol/RampProtocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ridodi::SimulatedDevice;
using ridodi::Status;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr std::uint8_t C6 = 0xC6;
const Bytes DefaultRecord(protocol::DefaultRampRecord.begin(), protocol::DefaultRampRecord.end());

// The returned function captures this, so the device sees a change to now on its next look at the
// clock. The struct must therefore outlive the device and stay where it is; tests declare it
// before the device so that it is destroyed after it.
struct ManualClock {
    std::chrono::nanoseconds now{1s};
    SimulatedDevice::Clock clock() {
        return [this] { return now; };
    }
};

// The buffer length is the capacity offered to the device, and the result is cut to the count it
// reports, so comparing vectors checks length and content together. With capacity 3 the expected
// result holds 3 bytes.
Bytes statusBlock(SimulatedDevice& sim, std::uint16_t dac, std::uint32_t capacity = 16) {
    Bytes buffer(capacity);
    std::uint32_t received = 0;
    EXPECT_EQ(sim.read(C6, 0, dac, buffer, received), 0u);
    buffer.resize(received);
    return buffer;
}

// The span has a fixed extent and does not check the length, so the DAC must be a readable one and
// the default capacity must hold a whole block.
std::uint16_t output(SimulatedDevice& sim, std::uint16_t dac) {
    const Bytes block = statusBlock(sim, dac);
    return protocol::DecodeStatus(std::span<const std::uint8_t, protocol::StatusBlockSize>(
                                      block.data(), protocol::StatusBlockSize))
        .output;
}

struct Write {
    std::uint8_t request;
    std::uint16_t value;
    std::uint16_t index;
    Bytes data;
};

// Each write on a fresh device and the status it gives. A refused write must
// leave every DAC as it was.
struct WriteCase {
    std::string name;
    Write write;
    Status status;
};

class SimulatedWrites : public testing::TestWithParam<WriteCase> {};

// Both devices share one clock, so a difference between their status blocks can come only from the
// refused write and not from time.
TEST_P(SimulatedWrites, AcceptOrStall) {
    ManualClock time;
    SimulatedDevice sim(time.clock());
    SimulatedDevice fresh(time.clock());
    const Write& w = GetParam().write;
    EXPECT_EQ(sim.write(w.request, w.value, w.index, w.data), GetParam().status);
    if (GetParam().status != 0) {
        for (std::uint16_t dac = 0; dac < 3; ++dac)
            EXPECT_EQ(statusBlock(sim, dac), statusBlock(fresh, dac)) << "DAC " << dac;
    }
}

// Nine bytes is the length of a ramp record; eight, ten and none stall when loading.
const Bytes Nine(9, 0x11);
// With value 0x0001 the data length selects the action: no bytes start what is loaded, nine load
// and start, and four stall. Index 0xFF addresses all DACs for a plain start or stop, but a write
// carrying a record must name one DAC from 0 to 2. The tick divisor travels in the index, which is
// why zero is refused there.
INSTANTIATE_TEST_SUITE_P(
    Table, SimulatedWrites,
    testing::Values(WriteCase{"OtherRequestStalls", {0xC7, 0x0000, 0, Nine}, 31},
                    WriteCase{"LoadDac2", {C6, 0x0000, 2, Nine}, 0},
                    WriteCase{"LoadDac3Stalls", {C6, 0x0000, 3, Nine}, 31},
                    WriteCase{"LoadAllStalls", {C6, 0x0000, 0xFF, Nine}, 31},
                    WriteCase{"LoadEightBytesStalls", {C6, 0x0000, 0, Bytes(8)}, 31},
                    WriteCase{"LoadTenBytesStalls", {C6, 0x0000, 0, Bytes(10)}, 31},
                    WriteCase{"LoadNoDataStalls", {C6, 0x0000, 0, {}}, 31},
                    WriteCase{"LoadAndStartDac1", {C6, 0x0001, 1, Nine}, 0},
                    WriteCase{"LoadAndStartAllStalls", {C6, 0x0001, 0xFF, Nine}, 31},
                    WriteCase{"RunWithFourBytesStalls", {C6, 0x0001, 0, Bytes(4)}, 31},
                    WriteCase{"StartDac0", {C6, 0x0001, 0, {}}, 0},
                    WriteCase{"StartAll", {C6, 0x0001, 0xFF, {}}, 0},
                    WriteCase{"StartDac3Stalls", {C6, 0x0001, 3, {}}, 31},
                    WriteCase{"StopDac2", {C6, 0x0002, 2, {}}, 0},
                    WriteCase{"StopAll", {C6, 0x0002, 0xFF, {}}, 0},
                    WriteCase{"StopDac3Stalls", {C6, 0x0002, 3, {}}, 31},
                    WriteCase{"StopWithDataStalls", {C6, 0x0002, 0, Nine}, 31},
                    WriteCase{"SetTick", {C6, 0x8000, 0x0640, {}}, 0},
                    WriteCase{"SetTickZeroStalls", {C6, 0x8000, 0, {}}, 31},
                    WriteCase{"SetTickWithDataStalls", {C6, 0x8000, 100, {0x01}}, 31},
                    WriteCase{"OtherValueStalls", {C6, 0x0003, 0, {}}, 31},
                    WriteCase{"ValueAbove8000Stalls", {C6, 0x8001, 1, {}}, 31}),
    [](const auto& info) { return info.param.name; });

// The status block after a few steps: what the program's read panel shows.
struct ReadCase {
    std::string name;
    std::vector<Write> before;
    std::uint32_t boardRange;
    std::uint16_t dac;
    std::uint32_t capacity;
    Bytes expected;
};

class SimulatedReads : public testing::TestWithParam<ReadCase> {};

// ASSERT stops the case at a refused setup write, since the expected block presumes that all of
// them took effect.
TEST_P(SimulatedReads, StatusBlock) {
    ManualClock time;
    SimulatedDevice sim(time.clock());
    for (const Write& w : GetParam().before)
        ASSERT_EQ(sim.write(w.request, w.value, w.index, w.data), 0u);
    ASSERT_EQ(sim.setBoardRange(GetParam().boardRange), 0u);
    EXPECT_EQ(statusBlock(sim, GetParam().dac, GetParam().capacity), GetParam().expected);
}

// Expected blocks read as follows: byte 0 the DAC, byte 1 the running flag, bytes 2 to 10 the
// record, 11 and 12 the divisor with the low byte first, 13 the board range, 14 and 15 the output.
// A range of 0x0102 shows as 0x02, since one byte is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, SimulatedReads,
    testing::Values(
        // The program's default read asks for 22 bytes; 16 come back.
        ReadCase{"FreshDevice", {}, 0, 1, 22, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 6, 0, 0, 0}},
        ReadCase{"CutToCapacity", {}, 0, 2, 3, {2, 0, 0}},
        ReadCase{"ZeroCapacity", {}, 0, 0, 0, {}},
        ReadCase{"LoadedNotRunning",
                 {{C6, 0x0000, 2, DefaultRecord}},
                 0,
                 2,
                 16,
                 {2, 0, 0x00, 0x00, 0x87, 0x13, 0x88, 0x13, 0x64, 0x00, 0x1E, 0x40, 6, 0, 0, 0}},
        // Running at tick 0 of the ramp: the output is the bias.
        ReadCase{"LoadedAndStarted",
                 {{C6, 0x0001, 0, {0x34, 0x12, 0, 1, 10, 0, 0, 0, 0}}},
                 0,
                 0,
                 16,
                 {0, 1, 0x34, 0x12, 0, 1, 10, 0, 0, 0, 0, 0x40, 6, 0, 0x34, 0x12}},
        ReadCase{"TickAndRange",
                 {{C6, 0x8000, 0xFC04, {}}},
                 0x0102,
                 0,
                 16,
                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0xFC, 0x02, 0, 0}},
        ReadCase{
            "StartAllThenStopOne", {{C6, 0x0001, 0xFF, {}}, {C6, 0x0002, 1, {}}}, 0, 1, 2, {1, 0}}),
    [](const auto& info) { return info.param.name; });

// The starting values 99 and 0xAA make it visible that a stalled read sets the count to zero and
// leaves the buffer alone. Index 0xFF, accepted when starting, cannot be read.
TEST(SimulatedDevice, ReadsThatStall) {
    ManualClock time;
    SimulatedDevice sim(time.clock());
    Bytes buffer(16, 0xAA);
    std::uint32_t received = 99;
    EXPECT_EQ(sim.read(0xC7, 0, 0, buffer, received), 31u);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(sim.read(C6, 1, 0, buffer, received), 31u);
    EXPECT_EQ(sim.read(C6, 0, 3, buffer, received), 31u);
    EXPECT_EQ(sim.read(C6, 0, 0xFF, buffer, received), 31u);
    EXPECT_EQ(buffer, Bytes(16, 0xAA));
}

// Bias 100, amplitude 1000, up 10, hold 5, down 4 ticks; divisor 4 makes a
// tick exactly 1 us.
TEST(SimulatedDevice, RampSteppedThroughTime) {
    ManualClock time;
    SimulatedDevice sim(time.clock());
    ASSERT_EQ(sim.write(C6, 0x8000, 4, {}), 0u);
    ASSERT_EQ(sim.write(C6, 0x0001, 1, Bytes{100, 0, 0xE8, 0x03, 10, 0, 5, 0, 4}), 0u);

    // Going up, tick t gives 100 + 1000 * t / 10, so tick 9 gives 1000 and the top comes with the
    // hold. Going down, the k-th tick gives 1100 - 1000 * k / 4. The cycle is 10 + 5 + 4 = 19
    // ticks, so tick 19 is back at 100.
    const std::vector<std::uint16_t> expected{100,  200,  300,  400,  500,
                                              600,  700,  800,  900,  1000, // ramp up
                                              1100, 1100, 1100, 1100, 1100, // hold
                                              1100, 850,  600,  350,        // ramp down
                                              100,  200};                   // the next cycle
    for (std::size_t tick = 0; tick < expected.size(); ++tick) {
        EXPECT_EQ(output(sim, 1), expected[tick]) << "tick " << tick;
        // Half a tick later the output has not moved.
        time.now += 500ns;
        EXPECT_EQ(output(sim, 1), expected[tick]) << "tick " << tick << ".5";
        time.now += 500ns;
    }
    EXPECT_EQ(output(sim, 0), 0) << "a DAC that never started";

    ASSERT_EQ(sim.write(C6, 0x0002, 1, {}), 0u);
    EXPECT_EQ(output(sim, 1), 0) << "stopped";
    // Counted from the first start this would be tick 24, five ticks into the second cycle, with
    // output 600. Reading 100 shows that the new start resets the position while the loaded record
    // is kept.
    time.now += 3us;
    ASSERT_EQ(sim.write(C6, 0x0001, 1, {}), 0u);
    EXPECT_EQ(output(sim, 1), 100) << "a start begins at the bias";
}

TEST(SimulatedDevice, NewDivisorChangesSpeedFromThenOn) {
    ManualClock time;
    SimulatedDevice sim(time.clock());
    // Up over 100 ticks of amplitude 100: the output counts ticks.
    ASSERT_EQ(sim.write(C6, 0x0001, 0, Bytes{0, 0, 100, 0, 100, 0, 0, 0, 0}), 0u);
    time.now += 400us * 3 + 300us; // three ticks and most of a fourth at the initial 2500 Hz
    EXPECT_EQ(output(sim, 0), 3);
    // Ticks already counted must survive the change: recomputing the whole elapsed time with the
    // new divisor would make the output jump.
    ASSERT_EQ(sim.write(C6, 0x8000, 8, {}), 0u); // 2 us ticks
    EXPECT_EQ(output(sim, 0), 3) << "the slow tick's 300 us are not 150 fast ticks";
    // 10 us at 2 us per tick adds 5 ticks to the 3 already counted.
    time.now += 10us;
    EXPECT_EQ(output(sim, 0), 8);
}

// With no ramp up and a hold of one tick, tick 0 is already at the top. 65535 + 16 would wrap to
// 15 in sixteen bits; the output must stop at 65535 instead.
TEST(SimulatedDevice, LevelSaturatesAtSixteenBits) {
    ManualClock time;
    SimulatedDevice sim(time.clock());
    ASSERT_EQ(sim.write(C6, 0x0001, 0, Bytes{0xFF, 0xFF, 0x10, 0, 0, 0, 1, 0, 0}), 0u);
    EXPECT_EQ(output(sim, 0), 0xFFFF);
}

// All three durations are zero, so the cycle length is zero and there is no position to compute
// within it. The amplitude of 50 must not show either.
TEST(SimulatedDevice, RampOfNoLengthStaysAtBias) {
    ManualClock time;
    SimulatedDevice sim(time.clock());
    ASSERT_EQ(sim.write(C6, 0x0001, 2, Bytes{7, 0, 50, 0, 0, 0, 0, 0, 0}), 0u);
    time.now += 1s;
    EXPECT_EQ(output(sim, 2), 7);
}

} // namespace
