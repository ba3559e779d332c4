/*
 * Checks how a waveform becomes a picture: first the texts for durations and rates and the choice
 * of axis ticks, then the finished layout. Layout results are read back by role, so the tests
 * depend on what an item is for and on its order among items of the same role. One ramp is
 * compared with exact strings, while a table of extreme ramps at three sizes is held to general
 * rules such as no overlap and nothing off the page. The last tests cover a ramp without length
 * and one that reaches full scale.
 */
#include "plot/Format.h"
#include "plot/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using device::RampWaveform;
using plot::Picture;
using plot::Text;
using plot::TextRole;
using protocol::RampFields;

TEST(Format, Durations) {
    // The unit changes at exactly 1 of the larger one: 1e-3 is "1 ms" while 999e-6 stays in µs.
    // Trailing zeros are dropped, and zero is given in seconds.
    const std::pair<double, const char*> cases[] = {
        {2.0, "2 s"},
        {0.04, "40 ms"},
        {0.012, "12 ms"},
        {2.052, "2.052 s"},
        {63.75e-6, "63.75 µs"},
        {250e-9, "250 ns"},
        {1e-3, "1 ms"},
        {999e-6, "999 µs"},
        {0, "0 s"},
        // 65535 ticks of the slowest tick: six digits, rounded.
        {65535.0 * 65535 / 4e6, "1073.71 s"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(plot::FormatDuration(seconds), text) << seconds;
}

// Seven significant digits without an exponent: 4e6 / 65535 = 61.036088 becomes 61.03609, and 4e6
// / 1333 = 3000.7502 becomes 3000.75 once its trailing zero is dropped. With six digits,
// neighbouring divisors would be harder to tell apart.
TEST(Format, Rates) {
    EXPECT_EQ(plot::FormatRate(2500), "2500 Hz");
    EXPECT_EQ(plot::FormatRate(4e6), "4000000 Hz");
    EXPECT_EQ(plot::FormatRate(4e6 / 65535), "61.03609 Hz");
    EXPECT_EQ(plot::FormatRate(4e6 / 1333), "3000.75 Hz");
}

TEST(Format, NiceTicks) {
    struct Case {
        double lo, hi;
        int maxCount;
        double minStep;
        std::vector<double> ticks;
    };
    // The step is the finest round one whose ticks fit maxCount. Over 0 to 2.052 a step of 0.2
    // gives 11 ticks, so a limit of 10 forces 0.5 and leaves 5. Ticks stay inside the range: from
    // 62000.5 the first multiple of 500 is 62500. A range of one point gives that point, and a
    // reversed range gives none.
    const Case cases[] = {
        {0, 2.052, 11, 0, {0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0}},
        {0, 2.052, 10, 0, {0, 0.5, 1.0, 1.5, 2.0}},
        {0, 64e-6, 8, 0, {0, 10e-6, 20e-6, 30e-6, 40e-6, 50e-6, 60e-6}},
        {62000.5, 65535, 8, 1, {62500, 63000, 63500, 64000, 64500, 65000, 65500}},
        // DAC counts are whole: no step below 1 however narrow the range.
        {0, 3, 10, 1, {0, 1, 2, 3}},
        {5, 5, 4, 0, {5}},
        {3, 2, 4, 0, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ticks = plot::NiceTicks(c.lo, c.hi, c.maxCount, c.minStep);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.lo << ".." << c.hi;
        // The tolerance scales with the range, so the microsecond case is held to 6.4e-14 rather
        // than passing on any tiny number.
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9 * std::abs(c.hi)) << c.lo << ".." << c.hi;
    }
    // A first tick of -0 would print as "-0.0".
    EXPECT_FALSE(std::signbit(plot::NiceTicks(0, 2.052, 11).front()));
}

// The argument is the step between ticks, and the result is how many decimals labels need to tell
// neighbours apart: 0.05 needs 2, whole steps need none.
TEST(Format, DecimalsFor) {
    EXPECT_EQ(plot::DecimalsFor(0.5), 1);
    EXPECT_EQ(plot::DecimalsFor(0.2), 1);
    EXPECT_EQ(plot::DecimalsFor(0.1), 1);
    EXPECT_EQ(plot::DecimalsFor(0.05), 2);
    EXPECT_EQ(plot::DecimalsFor(1), 0);
    EXPECT_EQ(plot::DecimalsFor(5000), 0);
}

// Keeps the picture's own order, which callers rely on when they take the first title or the last
// labels.
std::vector<std::string> TextsOf(const Picture& picture, TextRole role) {
    std::vector<std::string> texts;
    for (const Text& text : picture.texts)
        if (text.role == role)
            texts.push_back(text.text);
    return texts;
}

// At 4 MHz / 1600 = 2500 Hz a tick is 0.4 ms, so 5000, 100 and 30 ticks last 2 s, 40 ms and 12 ms,
// 2.052 s together.
TEST(Layout, DefaultRampAt2500Hz) {
    const RampWaveform wave(protocol::DefaultRamp, 1600);
    const Picture picture = plot::Layout(wave);
    EXPECT_EQ(TextsOf(picture, TextRole::Title),
              std::vector<std::string>{"period 2.052 s at 2500 Hz"});
    EXPECT_EQ(TextsOf(picture, TextRole::PhaseLabel),
              (std::vector<std::string>{"ramp-up 2 s", "hold 40 ms", "ramp-down 12 ms"}));
    EXPECT_EQ(TextsOf(picture, TextRole::AxisTitle),
              (std::vector<std::string>{"time (s)", "DAC counts"}));
    const std::vector<std::string> timeLabels{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0",
                                              "1.2", "1.4", "1.6", "1.8", "2.0"};
    std::vector<std::string> ticks = TextsOf(picture, TextRole::TickLabel);
    // Guards the step back of 11 from the end below. The time labels must be the last tick labels
    // in the picture, whatever comes before them.
    ASSERT_GE(ticks.size(), timeLabels.size());
    EXPECT_EQ(std::vector<std::string>(ticks.end() - 11, ticks.end()), timeLabels);

    // The wave spans the plot: from the bias at its left to the bias at its right.
    const plot::Rect& area = picture.plotArea;
    ASSERT_EQ(picture.polyline.size(), wave.corners().size());
    EXPECT_DOUBLE_EQ(picture.polyline.front().x, area.x);
    EXPECT_DOUBLE_EQ(picture.polyline.back().x, area.right());
    EXPECT_DOUBLE_EQ(picture.polyline.front().y, picture.polyline.back().y);
    // Page coordinates grow downwards, so the top of the ramp has the smaller y.
    EXPECT_LT(picture.polyline[1].y, picture.polyline[0].y) << "a higher level is higher up";
    // Corner 1 is the end of the ramp-up, 2 s into 2.052 s, or about 97.5% of the plot's width.
    EXPECT_NEAR(picture.polyline[1].x - area.x, area.width * 2.0 / 2.052, 1e-9);
}

// Each ramp at a few sizes: nothing written over anything else, nothing cut
// off at the edge, the wave inside its plot, one label per phase that has a
// length, each tied to its own phase.
struct LayoutCase {
    std::string name;
    RampFields ramp;
    std::uint16_t divisor;
};

void PrintTo(const LayoutCase& layout, std::ostream* out) {
    *out << layout.name;
}

class LayoutProperties : public testing::TestWithParam<LayoutCase> {};

// Runs the same checks at the default size, a larger one and a small one where room for labels is
// tightest. Overlap is tested once per pair by starting j after i.
TEST_P(LayoutProperties, TextsApartAndInsideAndWaveInPlot) {
    const RampWaveform wave(GetParam().ramp, GetParam().divisor);
    for (const plot::PictureSize size :
         {plot::PictureSize{}, plot::PictureSize{1200, 700}, plot::PictureSize{400, 250}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const Picture picture = plot::Layout(wave, size);
        const plot::Rect page{0, 0, size.width, size.height};
        for (std::size_t i = 0; i < picture.texts.size(); ++i) {
            const plot::Rect box = plot::TextBounds(picture.texts[i]);
            EXPECT_TRUE(page.contains(box)) << "cut off: " << picture.texts[i].text;
            for (std::size_t j = i + 1; j < picture.texts.size(); ++j)
                EXPECT_FALSE(box.intersects(plot::TextBounds(picture.texts[j])))
                    << "'" << picture.texts[i].text << "' over '" << picture.texts[j].text << "'";
        }

        const plot::Rect& area = picture.plotArea;
        ASSERT_GT(area.width, 0);
        ASSERT_GT(area.height, 0);
        for (const plot::Point& point : picture.polyline) {
            // The slack of 1e-9 here and below absorbs floating-point rounding at the plot's
            // edges.
            EXPECT_GE(point.x, area.x - 1e-9);
            EXPECT_LE(point.x, area.right() + 1e-9);
            EXPECT_GE(point.y, area.y - 1e-9);
            EXPECT_LE(point.y, area.bottom() + 1e-9);
        }
        // Equal x is accepted, because a phase of no ticks takes no width.
        for (std::size_t i = 1; i < picture.polyline.size(); ++i)
            EXPECT_GE(picture.polyline[i].x, picture.polyline[i - 1].x) << "time runs backwards";

        // Leaders run from each phase label to the middle of its phase.
        const device::PhaseLength phases[] = {wave.rampUp(), wave.hold(), wave.rampDown()};
        // Works out independently where the leaders should end. For the default ramp the hold runs
        // from 2 s to 2.04 s, so its middle is 2.02 / 2.052, about 98.4% across the plot. A phase
        // of no ticks adds no entry, and the division is reached only when some phase has ticks,
        // so the period is not zero.
        std::vector<double> middles;
        double start = 0;
        for (const device::PhaseLength& phase : phases) {
            if (phase.ticks > 0)
                middles.push_back(area.x +
                                  (start + phase.seconds / 2) / wave.period().seconds * area.width);
            start += phase.seconds;
        }
        std::vector<double> leaderEnds;
        // Leaders are compared by position in the list, so the layout must emit them in phase
        // order, with "to" as the end at the wave.
        for (const plot::Line& line : picture.lines)
            if (line.role == plot::LineRole::Leader)
                leaderEnds.push_back(line.to.x);
        EXPECT_EQ(TextsOf(picture, TextRole::PhaseLabel).size(), middles.size());
        ASSERT_EQ(leaderEnds.size(), middles.size());
        for (std::size_t i = 0; i < middles.size(); ++i)
            EXPECT_NEAR(leaderEnds[i], middles[i], 1e-6) << "leader " << i;
    }
}

// Fields run bias, amplitude, ramp-up, hold, ramp-down. In CrowdedEnd the hold and ramp-down are 1
// tick each out of 65537, far less than one unit of width, so their labels must be moved apart.
// FlatAtFullScale is flat because a bias of 65535 leaves no room for the amplitude; FlatAtZero has
// no amplitude at all.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutProperties,
    testing::Values(LayoutCase{"Default", {0, 4999, 5000, 100, 30}, 1600},
                    LayoutCase{"NoRampUp", {100, 1000, 0, 5, 4}, 4},
                    LayoutCase{"NoHold", {0, 65535, 1, 0, 255}, 1},
                    LayoutCase{"NoRampDown", {100, 1000, 10, 5, 0}, 1600},
                    LayoutCase{"HoldOnly", {100, 1000, 0, 7, 0}, 4},
                    // Three tiny phases at the end of a long one crowd one corner.
                    LayoutCase{"CrowdedEnd", {0, 65535, 65535, 1, 1}, 65535},
                    LayoutCase{"CrowdedStart", {0, 65535, 1, 1, 255}, 1},
                    LayoutCase{"Saturating", {60000, 20000, 100, 3, 200}, 1},
                    LayoutCase{"FlatAtFullScale", {65535, 65535, 65535, 65535, 255}, 65535},
                    LayoutCase{"FlatAtZero", {0, 0, 10, 10, 10}, 1600}),
    [](const auto& info) { return info.param.name; });

// With a period of 0 there is no time scale to divide by, yet the line must still cross the whole
// plot, so two points with the same y are expected.
TEST(Layout, RampOfNoLengthIsAFlatLineWithoutPhaseLabels) {
    const Picture picture = plot::Layout(RampWaveform({7, 50, 0, 0, 0}, 1600));
    EXPECT_TRUE(TextsOf(picture, TextRole::PhaseLabel).empty());
    EXPECT_EQ(TextsOf(picture, TextRole::Title),
              std::vector<std::string>{"period 0 s at 2500 Hz: the output stays at its bias"});
    ASSERT_EQ(picture.polyline.size(), 2u);
    EXPECT_DOUBLE_EQ(picture.polyline[0].x, picture.plotArea.x);
    EXPECT_DOUBLE_EQ(picture.polyline[1].x, picture.plotArea.right());
    EXPECT_DOUBLE_EQ(picture.polyline[0].y, picture.polyline[1].y);
}

// 60000 + 20000 passes 65535, so this ramp is cut off at full scale and gets the marker; the
// default ramp tops out at 4999 and gets none.
TEST(Layout, CeilingIsMarkedWhenReached) {
    auto ceilings = [](const Picture& picture) {
        return std::count_if(picture.lines.begin(), picture.lines.end(), [](const plot::Line& l) {
            return l.role == plot::LineRole::FullScale;
        });
    };
    const Picture saturating = plot::Layout(RampWaveform({60000, 20000, 100, 3, 200}, 1));
    EXPECT_EQ(ceilings(saturating), 1);
    const auto labels = TextsOf(saturating, TextRole::TickLabel);
    // Exactly one: the ceiling's label must not be doubled by an ordinary axis tick at the same
    // value.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "65535"), 1);
    // 303 ticks at 4 MHz last 75.75 µs, so the axis switches to microseconds.
    EXPECT_EQ(TextsOf(saturating, TextRole::AxisTitle).front(), "time (µs)");
    EXPECT_EQ(ceilings(plot::Layout(RampWaveform(protocol::DefaultRamp, 1600))), 0);
}

} // namespace
