#pragma once

// A waveform laid out once as lines, a polyline and texts in picture units
// (y grows downwards), so every renderer draws the same picture and only
// chooses pens and fonts.

#include "device/RampWaveform.h"

#include <string>
#include <vector>

namespace plot {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool intersects(const Rect& other) const {
        return x < other.right() && other.x < right() && y < other.bottom() && other.y < bottom();
    }
    bool contains(const Rect& other) const {
        return other.x >= x && other.right() <= right() && other.y >= y &&
               other.bottom() <= bottom();
    }
};

// What a stroke stands for; the renderer picks its pen.
enum class LineRole {
    Axis,
    Tick,
    Grid,
    PhaseBoundary, // between two phases, across the plot area
    Leader,        // from a phase label to the middle of its phase
    FullScale,     // the 16-bit ceiling, when the wave reaches it
};

struct Line {
    Point from;
    Point to;
    LineRole role = LineRole::Axis;
};

enum class TextRole { Title, Caption, AxisTitle, TickLabel, PhaseLabel };
enum class Anchor { Start, Middle, End };

struct Text {
    Point at;         // on the baseline, where the anchor says
    std::string text; // UTF-8
    TextRole role = TextRole::Caption;
    Anchor anchor = Anchor::Start;
    double size = 12; // font height in picture units
    // Turned a quarter anticlockwise about `at`, read bottom to top.
    bool vertical = false;
};

struct Picture {
    double width = 0;
    double height = 0;
    Rect plotArea;
    std::vector<Line> lines;
    std::vector<Point> polyline; // the wave's corners over one period
    std::vector<Text> texts;
};

struct PictureSize {
    double width = 800;
    double height = 450;
};

// Axes, the wave, phase labels over their phases (none for a phase of no
// length) and a title with the period and the rate the divisor really gives.
Picture Layout(const device::RampWaveform& wave, PictureSize size = {});

// The box a text is taken to fill. Without a font at hand each character
// counts as a fixed share of the size, a little wider than a sans-serif
// digit, so texts kept apart by it stay apart when drawn.
Rect TextBounds(const Text& text);

} // namespace plot
