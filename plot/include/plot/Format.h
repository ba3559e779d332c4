#pragma once

// Numbers as the picture shows them. Locale-free: the window's locale must not
// turn a decimal point into a comma in a file.

#include <string>
#include <string_view>
#include <vector>

namespace plot {

struct TimeUnit {
    std::string_view name; // "s", "ms", "µs" or "ns"
    double seconds;        // one unit in seconds
};

// The largest unit that `seconds` is at least one of; ns below that, s for 0.
TimeUnit UnitFor(double seconds);

// Six significant digits at most in the unit UnitFor picks: "2.052 s", "40 ms", "63.75 µs".
std::string FormatDuration(double seconds);

// Seven significant digits, enough for any rate the divisor gives: "2500 Hz", "61.03609 Hz".
std::string FormatRate(double hz);

// `value` with exactly `decimals` digits after the point.
std::string FormatFixed(double value, int decimals);

// Round values (1, 2 or 5 times a power of ten apart, and at least minStep)
// between lo and hi inclusive, at most maxCount of them and as many as that allows.
std::vector<double> NiceTicks(double lo, double hi, int maxCount, double minStep = 0);

// The decimals that tell ticks `step` apart: 0 for a step of 1 or more.
int DecimalsFor(double step);

} // namespace plot
