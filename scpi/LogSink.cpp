#include "scpi/LogSink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <pthread.h>

namespace scpi {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for room in short steps so that a stop is noticed; false when the
// descriptor is broken or the stop's grace has run out.
bool WriteAll(int fd, const std::string& text, DescriptorLog::State& state,
              Clock::time_point& giveUpAt) {
    std::size_t done = 0;
    while (done < text.size()) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0) {
            const std::lock_guard lock(state.mutex);
            if (state.stopping && Clock::now() >= giveUpAt)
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

void Run(int fd, const std::shared_ptr<DescriptorLog::State>& state) {
    // A reader that has gone makes write() fail with EPIPE here instead of
    // killing the process; the signal stays pending on this thread only.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    bool broken = false;
    Clock::time_point giveUpAt = Clock::time_point::max();
    std::unique_lock lock(state->mutex);
    while (true) {
        state->changed.wait(lock, [&] { return state->stopping || !state->lines.empty(); });
        if (state->stopping && giveUpAt == Clock::time_point::max())
            giveUpAt = Clock::now() + std::chrono::seconds(1);
        if (state->lines.empty() || broken)
            break;
        std::string batch;
        while (!state->lines.empty() && batch.size() < 16384) {
            batch += state->lines.front();
            state->lines.pop_front();
        }
        lock.unlock();
        broken = !WriteAll(fd, batch, *state, giveUpAt);
        lock.lock();
        if (broken)
            state->lines.clear();
        if (state->stopping && (broken || state->lines.empty()))
            break;
    }
    state->done = true;
    state->changed.notify_all();
}

} // namespace

DescriptorLog::DescriptorLog(int fd, std::string prefix, std::size_t capacity)
    : state_(std::make_shared<State>()), prefix_(std::move(prefix)), capacity_(capacity),
      thread_([fd, state = state_] { Run(fd, state); }) {}

DescriptorLog::~DescriptorLog() {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->changed.notify_all();
    const bool done =
        state_->changed.wait_for(lock, std::chrono::seconds(2), [&] { return state_->done; });
    lock.unlock();
    // A writer stuck on a descriptor that poll calls ready (a stopped
    // terminal) is left behind; it holds its own share of the state.
    if (done)
        thread_.join();
    else
        thread_.detach();
}

void DescriptorLog::Write(std::string line) {
    const std::lock_guard lock(state_->mutex);
    if (state_->lines.size() + (state_->dropped > 0 ? 1 : 0) >= capacity_) {
        ++state_->dropped;
        return;
    }
    if (state_->dropped > 0) {
        state_->lines.push_back(prefix_ + std::to_string(state_->dropped) +
                                " log lines dropped: standard error was not read in time\n");
        state_->dropped = 0;
    }
    state_->lines.push_back(line + '\n');
    state_->changed.notify_all();
}

} // namespace scpi
