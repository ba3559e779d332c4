// The log writer on Windows: no SIGPIPE to survive, and no poll() on a
// descriptor, so a write blocks until it is taken; a writer stuck on a
// reader that never reads is left behind by DescriptorLog's destructor.
#include "LogSinkWriter.h"

#include <io.h>

#include <algorithm>

namespace scpi {

void SurviveBrokenPipe() {}

bool WriteAll(int fd, const std::string& text, DescriptorLog::State&, LogClock::time_point&) {
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t chunk = std::min<std::size_t>(text.size() - done, 1u << 20);
        const int n = ::_write(fd, text.data() + done, static_cast<unsigned>(chunk));
        if (n <= 0)
            return false; // a pipe whose reader has gone, a closed console
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace scpi
