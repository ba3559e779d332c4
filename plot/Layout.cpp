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
    const double width = size.width;
    const double height = size.height;
    const protocol::RampFields& ramp = wave.ramp();
    const device::PhaseLength period = wave.period();
    auto add = [&](Point from, Point to, LineRole role) {
        picture.lines.push_back({from, to, role});
    };
    auto write = [&](Point at, std::string text, TextRole role, Anchor anchor, double textSize) {
        picture.texts.push_back({at, std::move(text), role, anchor, textSize, false});
    };

    // Title and caption.
    std::string title =
        "period " + FormatDuration(period.seconds) + " at " + FormatRate(wave.rateHz());
    if (period.ticks == 0)
        title += ": the output stays at its bias";
    const double room = width - 2 * Margin;
    const double titleSize = SizeToFit(title, TitleSize, room);
    const double titleBaseline = Margin + Ascent * titleSize;
    write({width / 2, titleBaseline}, title, TextRole::Title, Anchor::Middle, titleSize);
    const std::string caption =
        "bias " + std::to_string(ramp.bias) + ", amplitude " + std::to_string(ramp.amplitude) +
        "; ramp-up " + std::to_string(ramp.rampUp) + ", hold " + std::to_string(ramp.hold) +
        ", ramp-down " + std::to_string(ramp.rampDown) + " ticks of " +
        FormatDuration(wave.tickSeconds());
    const double captionSize = SizeToFit(caption, CaptionSize, room);
    const double captionBaseline = titleBaseline + Descent * titleSize + 4 + Ascent * captionSize;
    write({width / 2, captionBaseline}, caption, TextRole::Caption, Anchor::Middle, captionSize);
    const double bandTop = captionBaseline + Descent * captionSize + 10;

    // Below the plot: time tick labels, then the axis title.
    const double plotBottom =
        height - Margin - LineHeight * AxisTitleSize - 6 - LineHeight * TickSize - 3 - TickLength;

    // The value axis: the wave's range with some air, and round counts on it.
    double low = wave.corners().front().value;
    double high = low;
    for (const device::WaveCorner& corner : wave.corners()) {
        low = std::min<double>(low, corner.value);
        high = std::max<double>(high, corner.value);
    }
    const double air = high > low ? (high - low) * 0.06 : std::max(high * 0.05, 10.0);
    const double viewLow = low - air;
    // No level lies above the ceiling: keep only a little air over it.
    const double viewHigh = std::min(high + air, Ceiling + (Ceiling - viewLow) * 0.06);
    const bool reachesFullScale = high >= Ceiling;
    const double roughPlotHeight = plotBottom - bandTop - LineHeight * LabelSize - LeaderRoom;
    const std::vector<double> counts =
        NiceTicks(std::max(viewLow, 0.0), std::min(viewHigh, Ceiling),
                  std::max(2, static_cast<int>(roughPlotHeight / 40)), 1);
    const std::string ceilingLabel = FormatFixed(Ceiling, 0);
    double countsWidth = reachesFullScale ? TextWidth(ceilingLabel, TickSize) : 0;
    for (const double count : counts)
        countsWidth = std::max(countsWidth, TextWidth(FormatFixed(count, 0), TickSize));
    const double plotLeft = Margin + LineHeight * AxisTitleSize + 6 + countsWidth + 4 + TickLength;

    // The time axis: one period, or one tick for a ramp that never moves.
    const double span = period.ticks > 0 ? period.seconds : wave.tickSeconds();
    const TimeUnit unit = UnitFor(span);
    double plotRight = width - Margin;
    std::vector<double> times;
    double timeStep = 0;
    // Fewer ticks until their labels stand apart; the last label's half
    // must fit right of the plot.
    for (int count = std::max(2, static_cast<int>((plotRight - plotLeft) / 60)); count >= 2;
         --count) {
        times = NiceTicks(0, span, count);
        timeStep = times.size() > 1 ? times[1] - times[0] : span;
        double widest = 0;
        for (const double time : times)
            widest = std::max(widest, TextWidth(TimeTickLabel(time, unit, timeStep), TickSize));
        plotRight = width - Margin - widest / 2;
        const double spacing = timeStep / span * (plotRight - plotLeft);
        if (times.size() < 2 || spacing >= widest + LabelGap)
            break;
    }

    auto xOf = [&](double seconds) { return plotLeft + seconds / span * (plotRight - plotLeft); };

    // Phase labels in one row above the plot, each tied to its phase by a
    // leader; a phase of no length has none.
    struct Phase {
        const char* name;
        device::PhaseLength length;
        std::uint32_t start;
    };
    const Phase phases[] = {{"ramp-up", wave.rampUp(), 0},
                            {"hold", wave.hold(), ramp.rampUp},
                            {"ramp-down", wave.rampDown(), std::uint32_t{ramp.rampUp} + ramp.hold}};
    std::vector<PhaseLabel> labels;
    double labelsWidth = 0;
    for (const Phase& phase : phases) {
        if (phase.length.ticks == 0)
            continue;
        std::string text = std::string(phase.name) + " " + FormatDuration(phase.length.seconds);
        const double middle = xOf(wave.secondsAt(phase.start) + phase.length.seconds / 2);
        labelsWidth += TextWidth(text, LabelSize);
        labels.push_back({std::move(text), middle, 0});
    }
    const double gaps = labels.empty() ? 0 : LabelGap * static_cast<double>(labels.size() - 1);
    const double labelSize =
        labelsWidth + gaps > room ? LabelSize * (room - gaps) / labelsWidth : LabelSize;
    for (PhaseLabel& label : labels)
        label.width = TextWidth(label.text, labelSize);
    Spread(labels, Margin, width - Margin);

    const double labelBaseline = bandTop + Ascent * labelSize;
    const double plotTop =
        labels.empty() ? bandTop : labelBaseline + Descent * labelSize + LeaderRoom;
    picture.plotArea = {plotLeft, plotTop, plotRight - plotLeft, plotBottom - plotTop};
    const Rect& area = picture.plotArea;
    auto yOf = [&](double value) {
        return area.bottom() - (value - viewLow) / (viewHigh - viewLow) * area.height;
    };

    for (const PhaseLabel& label : labels) {
        const double centre = label.left + label.width / 2;
        write({centre, labelBaseline}, label.text, TextRole::PhaseLabel, Anchor::Middle, labelSize);
        // From the point of the label nearest its phase: straight down when the
        // phase lies under it. Labels keep the phases' order, so leaders never cross.
        const double start = std::clamp(label.middle, label.left, label.left + label.width);
        add({start, labelBaseline + Descent * labelSize + 2}, {label.middle, area.y - 2},
            LineRole::Leader);
    }

    // Counts: grid lines and labels, the ceiling in its own style; a round
    // count too near the ceiling would print over its label.
    const double countNudge = 0.35 * TickSize; // centres a label on its line
    if (reachesFullScale) {
        const double y = yOf(Ceiling);
        add({area.x, y}, {area.right(), y}, LineRole::FullScale);
        add({area.x - TickLength, y}, {area.x, y}, LineRole::Tick);
        write({area.x - TickLength - 3, y + countNudge}, ceilingLabel, TextRole::TickLabel,
              Anchor::End, TickSize);
    }
    for (const double count : counts) {
        const double y = yOf(count);
        if (reachesFullScale && std::abs(y - yOf(Ceiling)) < LineHeight * TickSize + 2)
            continue;
        add({area.x, y}, {area.right(), y}, LineRole::Grid);
        add({area.x - TickLength, y}, {area.x, y}, LineRole::Tick);
        write({area.x - TickLength - 3, y + countNudge}, FormatFixed(count, 0), TextRole::TickLabel,
              Anchor::End, TickSize);
    }

    for (const double time : times) {
        const double x = xOf(time);
        add({x, area.bottom()}, {x, area.bottom() + TickLength}, LineRole::Tick);
        write({x, area.bottom() + TickLength + 3 + Ascent * TickSize},
              TimeTickLabel(time, unit, timeStep), TextRole::TickLabel, Anchor::Middle, TickSize);
    }

    // Where one phase gives way to the next, inside the period; with no hold
    // both boundaries are one.
    const std::uint32_t upEnd = ramp.rampUp;
    const std::uint32_t holdEnd = upEnd + ramp.hold;
    for (const std::uint32_t boundary : {upEnd, holdEnd}) {
        if (boundary == 0 || boundary >= period.ticks || (boundary == holdEnd && holdEnd == upEnd))
            continue;
        const double x = xOf(wave.secondsAt(boundary));
        add({x, area.y}, {x, area.bottom()}, LineRole::PhaseBoundary);
    }

    add({area.x, area.y}, {area.x, area.bottom()}, LineRole::Axis);
    add({area.x, area.bottom()}, {area.right(), area.bottom()}, LineRole::Axis);

    write({area.x + area.width / 2, height - Margin - Descent * AxisTitleSize},
          "time (" + std::string(unit.name) + ")", TextRole::AxisTitle, Anchor::Middle,
          AxisTitleSize);
    picture.texts.push_back({{Margin + Ascent * AxisTitleSize, area.y + area.height / 2},
                             "DAC counts",
                             TextRole::AxisTitle,
                             Anchor::Middle,
                             AxisTitleSize,
                             true});

    if (period.ticks == 0) {
        const double y = yOf(ramp.bias);
        picture.polyline = {{area.x, y}, {area.right(), y}};
    } else {
        for (const device::WaveCorner& corner : wave.corners())
            picture.polyline.push_back({xOf(corner.seconds), yOf(corner.value)});
    }
    return picture;
}

} // namespace plot
