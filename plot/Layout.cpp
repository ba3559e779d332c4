#include "plot/Format.h"
#include "plot/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace plot {

namespace {

constexpr double Margin = 12;
constexpr double TitleSize = 16;
constexpr double CaptionSize = 11;
constexpr double LabelSize = 12;
constexpr double TickSize = 11;
constexpr double AxisTitleSize = 12;
constexpr double TickLength = 5;
// Shares of the font size: the width of a character, and how far a line of
// text reaches above and below its baseline.
constexpr double CharWidth = 0.62;
constexpr double Ascent = 0.8;
constexpr double Descent = 0.25;
constexpr double LineHeight = Ascent + Descent;
// Space kept between neighbouring labels.
constexpr double LabelGap = 12;
// Between the phase labels and the plot, where the leaders run.
constexpr double LeaderRoom = 16;
constexpr double Ceiling = device::RampWaveform::FullScale;

std::size_t CodePoints(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

double TextWidth(const std::string& text, double size) {
    return static_cast<double>(CodePoints(text)) * CharWidth * size;
}

// A line of text no wider than `room`: shrunk to fit rather than cut.
double SizeToFit(const std::string& text, double size, double room) {
    const double width = TextWidth(text, size);
    return width > room ? size * room / width : size;
}

struct PhaseLabel {
    std::string text;
    double middle; // where the phase's middle is, in picture x
    double width;
    double left = 0; // where the label goes
};

// Keeps the labels in phase order and apart, as near their phases as the
// room between `from` and `to` allows.
void Spread(std::vector<PhaseLabel>& labels, double from, double to) {
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const double wanted = labels[i].middle - labels[i].width / 2;
        const double floor = i == 0 ? from : labels[i - 1].left + labels[i - 1].width + LabelGap;
        labels[i].left = std::max(wanted, floor);
    }
    for (std::size_t i = labels.size(); i-- > 0;) {
        const double ceiling = i + 1 == labels.size() ? to : labels[i + 1].left - LabelGap;
        labels[i].left = std::min(labels[i].left, ceiling - labels[i].width);
    }
}

std::string TimeTickLabel(double seconds, const TimeUnit& unit, double step) {
    return FormatFixed(seconds / unit.seconds, DecimalsFor(step / unit.seconds));
}

// The picture being drawn, and the two ways of adding to it.
struct Canvas {
    Picture& picture;

    void add(Point from, Point to, LineRole role) { picture.lines.push_back({from, to, role}); }
    void write(Point at, std::string text, TextRole role, Anchor anchor, double textSize) {
        picture.texts.push_back({at, std::move(text), role, anchor, textSize, false});
    }
};

// Title and caption, centred at the top. Returns where the band below them
// starts.
double PlaceHeadings(Canvas& canvas, const device::RampWaveform& wave, double width) {
    const protocol::RampFields& ramp = wave.ramp();
    const device::PhaseLength period = wave.period();
    std::string title =
        "period " + FormatDuration(period.seconds) + " at " + FormatRate(wave.rateHz());
    if (period.ticks == 0)
        title += ": the output stays at its bias";
    const double room = width - 2 * Margin;
    const double titleSize = SizeToFit(title, TitleSize, room);
    const double titleBaseline = Margin + Ascent * titleSize;
    canvas.write({width / 2, titleBaseline}, title, TextRole::Title, Anchor::Middle, titleSize);
    const std::string caption =
        "bias " + std::to_string(ramp.bias) + ", amplitude " + std::to_string(ramp.amplitude) +
        "; ramp-up " + std::to_string(ramp.rampUp) + ", hold " + std::to_string(ramp.hold) +
        ", ramp-down " + std::to_string(ramp.rampDown) + " ticks of " +
        FormatDuration(wave.tickSeconds());
    const double captionSize = SizeToFit(caption, CaptionSize, room);
    const double captionBaseline = titleBaseline + Descent * titleSize + 4 + Ascent * captionSize;
    canvas.write({width / 2, captionBaseline}, caption, TextRole::Caption, Anchor::Middle,
                 captionSize);
    return captionBaseline + Descent * captionSize + 10;
}

// The value axis: the wave's range with some air, and round counts on it.
struct ValueAxis {
    double viewLow = 0;
    double viewHigh = 0;
    bool reachesFullScale = false;
    std::vector<double> counts;
    double countsWidth = 0; // of the widest count label
};

ValueAxis ScaleValues(const device::RampWaveform& wave, double roughPlotHeight) {
    double low = wave.corners().front().value;
    double high = low;
    for (const device::WaveCorner& corner : wave.corners()) {
        low = std::min<double>(low, corner.value);
        high = std::max<double>(high, corner.value);
    }
    ValueAxis axis;
    const double air = high > low ? (high - low) * 0.06 : std::max(high * 0.05, 10.0);
    axis.viewLow = low - air;
    // No level lies above the ceiling: keep only a little air over it.
    axis.viewHigh = std::min(high + air, Ceiling + (Ceiling - axis.viewLow) * 0.06);
    axis.reachesFullScale = high >= Ceiling;
    axis.counts = NiceTicks(std::max(axis.viewLow, 0.0), std::min(axis.viewHigh, Ceiling),
                            std::max(2, static_cast<int>(roughPlotHeight / 40)), 1);
    axis.countsWidth = axis.reachesFullScale ? TextWidth(FormatFixed(Ceiling, 0), TickSize) : 0;
    for (const double count : axis.counts)
        axis.countsWidth = std::max(axis.countsWidth, TextWidth(FormatFixed(count, 0), TickSize));
    return axis;
}

// The time axis: one period, or one tick for a ramp that never moves, from
// the plot's left edge to where the last tick label still fits.
struct TimeAxis {
    double span = 0; // seconds
    TimeUnit unit{};
    std::vector<double> times;
    double step = 0;
    double plotLeft = 0;
    double plotRight = 0;

    double x(double seconds) const { return plotLeft + seconds / span * (plotRight - plotLeft); }
};

TimeAxis ScaleTime(const device::RampWaveform& wave, double plotLeft, double width) {
    TimeAxis axis;
    const device::PhaseLength period = wave.period();
    axis.span = period.ticks > 0 ? period.seconds : wave.tickSeconds();
    axis.unit = UnitFor(axis.span);
    axis.plotLeft = plotLeft;
    axis.plotRight = width - Margin;
    // Fewer ticks until their labels stand apart; the last label's half
    // must fit right of the plot.
    for (int count = std::max(2, static_cast<int>((axis.plotRight - plotLeft) / 60)); count >= 2;
         --count) {
        axis.times = NiceTicks(0, axis.span, count);
        axis.step = axis.times.size() > 1 ? axis.times[1] - axis.times[0] : axis.span;
        double widest = 0;
        for (const double time : axis.times)
            widest =
                std::max(widest, TextWidth(TimeTickLabel(time, axis.unit, axis.step), TickSize));
        axis.plotRight = width - Margin - widest / 2;
        const double spacing = axis.step / axis.span * (axis.plotRight - plotLeft);
        if (axis.times.size() < 2 || spacing >= widest + LabelGap)
            break;
    }
    return axis;
}

// Phase labels in one row above the plot, shrunk together to fit the room;
// a phase of no length has none.
struct PhaseRow {
    std::vector<PhaseLabel> labels;
    double size = LabelSize;
};

PhaseRow PlacePhaseLabels(const device::RampWaveform& wave, const TimeAxis& time, double width) {
    const protocol::RampFields& ramp = wave.ramp();
    struct Phase {
        const char* name;
        device::PhaseLength length;
        std::uint32_t start;
    };
    const Phase phases[] = {{"ramp-up", wave.rampUp(), 0},
                            {"hold", wave.hold(), ramp.rampUp},
                            {"ramp-down", wave.rampDown(), std::uint32_t{ramp.rampUp} + ramp.hold}};
    PhaseRow row;
    double labelsWidth = 0;
    for (const Phase& phase : phases) {
        if (phase.length.ticks == 0)
            continue;
        std::string text = std::string(phase.name) + " " + FormatDuration(phase.length.seconds);
        const double middle = time.x(wave.secondsAt(phase.start) + phase.length.seconds / 2);
        labelsWidth += TextWidth(text, LabelSize);
        row.labels.push_back({std::move(text), middle, 0});
    }
    const double room = width - 2 * Margin;
    const double gaps =
        row.labels.empty() ? 0 : LabelGap * static_cast<double>(row.labels.size() - 1);
    if (labelsWidth + gaps > room)
        row.size = LabelSize * (room - gaps) / labelsWidth;
    for (PhaseLabel& label : row.labels)
        label.width = TextWidth(label.text, row.size);
    Spread(row.labels, Margin, width - Margin);
    return row;
}

// Each label over its phase, tied to it by a leader.
void DrawPhaseLabels(Canvas& canvas, const PhaseRow& row, double baseline, const Rect& area) {
    for (const PhaseLabel& label : row.labels) {
        const double centre = label.left + label.width / 2;
        canvas.write({centre, baseline}, label.text, TextRole::PhaseLabel, Anchor::Middle,
                     row.size);
        // From the point of the label nearest its phase: straight down when the
        // phase lies under it. Labels keep the phases' order, so leaders never cross.
        const double start = std::clamp(label.middle, label.left, label.left + label.width);
        canvas.add({start, baseline + Descent * row.size + 2}, {label.middle, area.y - 2},
                   LineRole::Leader);
    }
}

// Where a value lies in the plot area.
struct ValueScale {
    const ValueAxis& axis;
    const Rect& area;

    double y(double value) const {
        return area.bottom() -
               (value - axis.viewLow) / (axis.viewHigh - axis.viewLow) * area.height;
    }
};

// Counts: grid lines and labels, the ceiling in its own style; a round
// count too near the ceiling would print over its label.
void DrawCounts(Canvas& canvas, const ValueScale& scale) {
    const Rect& area = scale.area;
    const double countNudge = 0.35 * TickSize; // centres a label on its line
    if (scale.axis.reachesFullScale) {
        const double y = scale.y(Ceiling);
        canvas.add({area.x, y}, {area.right(), y}, LineRole::FullScale);
        canvas.add({area.x - TickLength, y}, {area.x, y}, LineRole::Tick);
        canvas.write({area.x - TickLength - 3, y + countNudge}, FormatFixed(Ceiling, 0),
                     TextRole::TickLabel, Anchor::End, TickSize);
    }
    for (const double count : scale.axis.counts) {
        const double y = scale.y(count);
        if (scale.axis.reachesFullScale &&
            std::abs(y - scale.y(Ceiling)) < LineHeight * TickSize + 2)
            continue;
        canvas.add({area.x, y}, {area.right(), y}, LineRole::Grid);
        canvas.add({area.x - TickLength, y}, {area.x, y}, LineRole::Tick);
        canvas.write({area.x - TickLength - 3, y + countNudge}, FormatFixed(count, 0),
                     TextRole::TickLabel, Anchor::End, TickSize);
    }
}

void DrawTimeTicks(Canvas& canvas, const TimeAxis& time, const Rect& area) {
    for (const double t : time.times) {
        const double x = time.x(t);
        canvas.add({x, area.bottom()}, {x, area.bottom() + TickLength}, LineRole::Tick);
        canvas.write({x, area.bottom() + TickLength + 3 + Ascent * TickSize},
                     TimeTickLabel(t, time.unit, time.step), TextRole::TickLabel, Anchor::Middle,
                     TickSize);
    }
}

// Where one phase gives way to the next, inside the period; with no hold
// both boundaries are one.
void DrawPhaseBoundaries(Canvas& canvas, const device::RampWaveform& wave, const TimeAxis& time,
                         const Rect& area) {
    const std::uint32_t upEnd = wave.ramp().rampUp;
    const std::uint32_t holdEnd = upEnd + wave.ramp().hold;
    for (const std::uint32_t boundary : {upEnd, holdEnd}) {
        if (boundary == 0 || boundary >= wave.period().ticks ||
            (boundary == holdEnd && holdEnd == upEnd))
            continue;
        const double x = time.x(wave.secondsAt(boundary));
        canvas.add({x, area.y}, {x, area.bottom()}, LineRole::PhaseBoundary);
    }
}

// The two axes and their titles; the counts' title reads upwards along the left edge.
void DrawAxes(Canvas& canvas, const TimeAxis& time, const Rect& area, double height) {
    canvas.add({area.x, area.y}, {area.x, area.bottom()}, LineRole::Axis);
    canvas.add({area.x, area.bottom()}, {area.right(), area.bottom()}, LineRole::Axis);
    canvas.write({area.x + area.width / 2, height - Margin - Descent * AxisTitleSize},
                 "time (" + std::string(time.unit.name) + ")", TextRole::AxisTitle, Anchor::Middle,
                 AxisTitleSize);
    canvas.picture.texts.push_back({{Margin + Ascent * AxisTitleSize, area.y + area.height / 2},
                                    "DAC counts",
                                    TextRole::AxisTitle,
                                    Anchor::Middle,
                                    AxisTitleSize,
                                    true});
}

// The wave over one period; a ramp that never moves is a level line at its bias.
std::vector<Point> TraceWave(const device::RampWaveform& wave, const TimeAxis& time,
                             const ValueScale& scale) {
    const Rect& area = scale.area;
    if (wave.period().ticks == 0) {
        const double y = scale.y(wave.ramp().bias);
        return {{area.x, y}, {area.right(), y}};
    }
    std::vector<Point> points;
    for (const device::WaveCorner& corner : wave.corners())
        points.push_back({time.x(corner.seconds), scale.y(corner.value)});
    return points;
}

} // namespace

Rect TextBounds(const Text& text) {
    const double length = TextWidth(text.text, text.size);
    double start = 0;
    if (text.anchor == Anchor::Middle)
        start = -length / 2;
    else if (text.anchor == Anchor::End)
        start = -length;
    if (text.vertical)
        return {text.at.x - Ascent * text.size, text.at.y - start - length, LineHeight * text.size,
                length};
    return {text.at.x + start, text.at.y - Ascent * text.size, length, LineHeight * text.size};
}

Picture Layout(const device::RampWaveform& wave, PictureSize size) {
    Picture picture;
    picture.width = size.width;
    picture.height = size.height;
    Canvas canvas{picture};
    const double bandTop = PlaceHeadings(canvas, wave, size.width);
    // Below the plot: time tick labels, then the axis title.
    const double plotBottom = size.height - Margin - LineHeight * AxisTitleSize - 6 -
                              LineHeight * TickSize - 3 - TickLength;
    const ValueAxis values =
        ScaleValues(wave, plotBottom - bandTop - LineHeight * LabelSize - LeaderRoom);
    const double plotLeft =
        Margin + LineHeight * AxisTitleSize + 6 + values.countsWidth + 4 + TickLength;
    const TimeAxis time = ScaleTime(wave, plotLeft, size.width);
    const PhaseRow row = PlacePhaseLabels(wave, time, size.width);

    const double labelBaseline = bandTop + Ascent * row.size;
    const double plotTop =
        row.labels.empty() ? bandTop : labelBaseline + Descent * row.size + LeaderRoom;
    picture.plotArea = {plotLeft, plotTop, time.plotRight - plotLeft, plotBottom - plotTop};
    const Rect& area = picture.plotArea;
    const ValueScale scale{values, area};

    DrawPhaseLabels(canvas, row, labelBaseline, area);
    DrawCounts(canvas, scale);
    DrawTimeTicks(canvas, time, area);
    DrawPhaseBoundaries(canvas, wave, time, area);
    DrawAxes(canvas, time, area, size.height);
    picture.polyline = TraceWave(wave, time, scale);
    return picture;
}

} // namespace plot
