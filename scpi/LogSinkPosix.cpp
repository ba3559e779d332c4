#include "LogSinkWriter.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace scpi {

// A reader that has gone makes write() fail with EPIPE here instead of
// killing the process; the signal stays pending on this thread only.
void SurviveBrokenPipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// Waits for room in short steps so that a stop is noticed; false when the
// descriptor is broken or the stop's grace has run out.
bool WriteAll(int fd, const std::string& text, DescriptorLog::State& state,
              LogClock::time_point& giveUpAt) {
    std::size_t done = 0;
    while (done < text.size()) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0) {
            const std::lock_guard lock(state.mutex);
            if (state.stopping && LogClock::now() >= giveUpAt)
                return false;
            continue;
        }
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false; // EPIPE and the like: nobody reads any more
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace scpi
