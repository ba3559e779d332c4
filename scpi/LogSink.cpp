/*
 * Writes log lines to a descriptor from a thread of its own, so that a caller of Write only queues
 * a line and goes on. Write, Run and the destructor share one State under its mutex: Write adds
 * lines, Run takes them out in batches, and the destructor asks for a stop and waits a limited
 * time for done.
 */
#include "scpi/LogSink.h"

#include "LogSinkWriter.h"

#include <chrono>

namespace scpi {

namespace {

void Run(int fd, const std::shared_ptr<DescriptorLog::State>& state) {
    SurviveBrokenPipe();

    bool broken = false;
    LogClock::time_point giveUpAt = LogClock::time_point::max();
    std::unique_lock lock(state->mutex);
    while (true) {
        state->changed.wait(lock, [&] { return state->stopping || !state->lines.empty(); });
        if (state->stopping && giveUpAt == LogClock::time_point::max())
            giveUpAt = LogClock::now() + std::chrono::seconds(1);
        if (state->lines.empty() || broken)
            break;
        std::string batch;
        // The size is tested before each append, so a batch may pass 16384 bytes by part of its
        // last line.
        while (!state->lines.empty() && batch.size() < 16384) {
            batch += state->lines.front();
            state->lines.pop_front();
        }
        // Unlocked during the write, so a slow reader holds up this thread but not the callers of
        // Write.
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
    // After a drop, the extra 1 keeps room for the notice: with a capacity of 3, queueing resumes
    // at one waiting line, and the notice and the new line fill it.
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
