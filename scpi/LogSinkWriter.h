#pragma once

// The log writer's calls that differ between systems.

#include "scpi/LogSink.h"

#include <chrono>
#include <string>

namespace scpi {

using LogClock = std::chrono::steady_clock;

// Makes a reader that has gone end the writing on the calling thread, not
// the process.
void SurviveBrokenPipe();

// Writes `text` whole to `fd`; false when the descriptor is broken or, once
// `state` is stopping, the grace up to `giveUpAt` has run out.
bool WriteAll(int fd, const std::string& text, DescriptorLog::State& state,
              LogClock::time_point& giveUpAt);

} // namespace scpi
