/*
 * Turns numbers into locale-independent text and picks round axis ticks. The duration, rate and
 * fixed formatters share one std::to_chars helper; a duration is first divided by the unit chosen
 * for it. No state is kept, so calls may come in any order.
 */
#include "plot/Format.h"

#include <array>
#include <charconv>
#include <cmath>

namespace plot {

namespace {

std::string Chars(double value, std::chars_format format, int precision) {
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    // Fixed notation of a huge value can outgrow the 64 characters; the result is then a question
    // mark rather than cut digits.
    if (error != std::errc{})
        return "?";
    std::string text(buffer.data(), end);
    return text == "-0" ? "0" : text;
}

} // namespace

TimeUnit UnitFor(double seconds) {
    static constexpr TimeUnit units[] = {{"s", 1}, {"ms", 1e-3}, {"µs", 1e-6}, {"ns", 1e-9}};
    if (seconds <= 0)
        return units[0]; // "0 s" rather than "0 ns"
    for (const TimeUnit& unit : units) {
        // A hair below, so 1 ms computed as 0.000999999... is still 1 ms.
        if (seconds >= unit.seconds * (1 - 1e-9))
            return unit;
    }
    return units[std::size(units) - 1];
}

std::string FormatDuration(double seconds) {
    const TimeUnit unit = UnitFor(seconds);
    // %g-style: trailing zeros go, so 12.000000000000002 ms reads 12 ms.
    return Chars(seconds / unit.seconds, std::chars_format::general, 6) + " " +
           std::string(unit.name);
}

std::string FormatRate(double hz) {
    return Chars(hz, std::chars_format::general, 7) + " Hz";
}

std::string FormatFixed(double value, int decimals) {
    return Chars(value, std::chars_format::fixed, decimals);
}

std::vector<double> NiceTicks(double lo, double hi, int maxCount, double minStep) {
    // Written as a negation so that NaN bounds are turned away too.
    if (!(hi >= lo) || maxCount < 1)
        return {};
    if (hi == lo)
        return {lo};
    const double rough = (hi - lo) / maxCount;
    // For 0 to 100 and maxCount 8, rough is 12.5 and magnitude 10: step 10 gives 11 ticks, step 20
    // gives 6 and is taken.
    double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude;
    for (;;) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            step = factor * magnitude;
            if (step < minStep)
                continue;
            // Count the ticks the step gives: a step of exactly rough may fit
            // one more than maxCount.
            const double first = std::ceil(lo / step - 1e-9);
            const double last = std::floor(hi / step + 1e-9);
            if (last - first + 1 <= maxCount) {
                std::vector<double> ticks;
                // Multiplying by k avoids the rounding error a running sum would gather.
                for (double k = first; k <= last; ++k)
                    ticks.push_back(k * step + 0.0); // + 0.0 turns -0 into 0
                return ticks;
            }
        }
        magnitude *= 10;
    }
}

int DecimalsFor(double step) {
    if (step <= 0 || step >= 1)
        return 0;
    // For 0.05, -log10 is about 1.3, so 2 decimals; the slack keeps 0.01 from rounding up to 3.
    return static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

} // namespace plot
