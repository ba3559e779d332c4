/*
 * Turns one period of a waveform into CSV text, one sample row per tick, checking the row count
 * against the limit before it builds anything.
 */
#include "plot/Csv.h"

#include <array>
#include <charconv>
#include <stdexcept>

namespace plot {

std::string Csv(const device::RampWaveform& wave, std::size_t rowLimit) {
    // Widened to 64 bits before the + 1, so the sum is not done in a narrower type; a period of 0
    // ticks gives 1 row.
    const std::uint64_t rows = std::uint64_t{wave.periodTicks()} + 1;
    if (rows > rowLimit)
        throw std::length_error("The samples would take " + std::to_string(rows) +
                                " rows, more than the " + std::to_string(rowLimit) + " allowed");
    std::string out = "seconds,value\n";
    out.reserve(out.size() + rows * 20);
    std::array<char, 64> buffer{};
    for (std::uint64_t tick = 0; tick < rows; ++tick) {
        // Shortest text that reads back as the same double, without an exponent.
        const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                       wave.secondsAt(tick), std::chars_format::fixed)
                             .ptr;
        out.append(buffer.data(), end);
        out += ',';
        out += std::to_string(wave.valueAt(tick));
        out += '\n';
    }
    return out;
}

} // namespace plot
