/*
 * Checks a waveform's sample table as text against what the waveform itself computes for the same
 * tick. A parameterized test walks whole tables, from a ramp of no ticks to one of 131325, and two
 * plain tests pin literal rows and the row limit. They rely on the same shape: a header, one row
 * per tick, then a closing row at the period's end.
 */
#include "plot/Csv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using device::RampWaveform;
using protocol::RampFields;

struct CsvCase {
    std::string name;
    RampFields ramp;
    std::uint16_t divisor;
};

void PrintTo(const CsvCase& csv, std::ostream* out) {
    *out << csv.name;
}

class CsvSamples : public testing::TestWithParam<CsvCase> {};

// One row per tick and the closing one, each reading back as the waveform's
// own time and value.
TEST_P(CsvSamples, EveryTickOfThePeriodAndTheClosingRow) {
    const RampWaveform wave(GetParam().ramp, GetParam().divisor);
    std::istringstream csv(plot::Csv(wave));
    std::string line;
    ASSERT_TRUE(std::getline(csv, line));
    EXPECT_EQ(line, "seconds,value");
    // Numbers the rows after the header from 0, so a ramp of no length still ends at 1, for its
    // closing row.
    std::uint64_t tick = 0;
    for (; std::getline(csv, line); ++tick) {
        const auto comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        const std::string seconds = line.substr(0, comma);
        ASSERT_EQ(seconds.find_first_of("eE"), std::string::npos) << "no exponent: " << line;
        char* end = nullptr;
        // Exact equality, not nearness: the text must hold enough digits to read back as the same
        // double.
        EXPECT_EQ(std::strtod(seconds.c_str(), &end), wave.secondsAt(tick)) << line;
        EXPECT_EQ(*end, '\0') << line;
        EXPECT_EQ(line.substr(comma + 1), std::to_string(wave.valueAt(tick))) << line;
        if (testing::Test::HasFailure())
            break;
    }
    EXPECT_EQ(tick, wave.periodTicks() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CsvSamples,
    testing::Values(CsvCase{"Default", {0, 4999, 5000, 100, 30}, 1600},
                    CsvCase{"NoLength", {7, 50, 0, 0, 0}, 1600},
                    CsvCase{"SaturatingFastestTick", {60000, 20000, 100, 3, 200}, 1},
                    CsvCase{"LongestSlowestTick", {65535, 65535, 65535, 65535, 255}, 65535}),
    [](const auto& info) { return info.param.name; });

TEST(Csv, FirstAndLastRowsOfTheDefaultRamp) {
    const std::string csv = plot::Csv(RampWaveform(protocol::DefaultRamp, 1600));
    // Values are cut, not rounded: tick 1 of the climb is 4999 / 5000 = 0.9998, written 0, and
    // tick 2 is 1.9996, written 1.
    EXPECT_TRUE(csv.starts_with("seconds,value\n0,0\n0.0004,0\n0.0008,1\n")) << csv.substr(0, 40);
    EXPECT_TRUE(csv.ends_with("\n2.0516,166\n2.052,0\n")) << csv.substr(csv.size() - 40);
}

TEST(Csv, RowLimitIsCheckedBeforeWriting) {
    const RampWaveform wave(protocol::DefaultRamp, 1600); // 5130 ticks, 5131 rows
    // The limit is inclusive and counts the closing row but not the header.
    EXPECT_NO_THROW(plot::Csv(wave, 5131));
    try {
        plot::Csv(wave, 5130);
        FAIL() << "no exception";
    } catch (const std::length_error& error) {
        EXPECT_STREQ(error.what(), "The samples would take 5131 rows, more than the 5130 allowed");
    }
}

} // namespace
