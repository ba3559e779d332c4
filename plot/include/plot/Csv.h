#pragma once

#include "device/RampWaveform.h"

#include <cstddef>
#include <string>

namespace plot {

// Far above the longest period the fields allow (131325 ticks); a guard for
// callers that pass their own limit.
inline constexpr std::size_t DefaultCsvRowLimit = 1'000'000;

// "seconds,value", then one row per tick from 0 to the period's end inclusive:
// the closing row is the start of the next period, so a chart of the samples
// ends where the picture does, and a ramp of no length still has its one row.
// Throws std::length_error, before writing anything, when those rows (the
// header not counted) would be more than rowLimit.
std::string Csv(const device::RampWaveform& wave, std::size_t rowLimit = DefaultCsvRowLimit);

} // namespace plot
