#include "scpi/EventLoop.h"

#include <asio/post.hpp>

#include <thread>

namespace scpi {

namespace {

// Looks with no call in them before the thread standing by sleeps: a client
// asking in a loop never lets it sleep, and an idle server wakes nobody.
constexpr auto IdleLooksBeforeSleep = std::chrono::milliseconds(100) / StandByPoll;

} // namespace

EventLoop::EventLoop(asio::io_context& io) : io_(io) {}

void EventLoop::Run() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = false;
    }
    std::thread standingBy([this] { StandBy(); });
    // Ended however run() ends: a thread left joinable would terminate the program.
    struct Ending {
        EventLoop& loop;
        std::thread& thread;
        ~Ending() {
            {
                const std::lock_guard lock(loop.mutex_);
                loop.ending_ = true;
            }
            loop.wake_.notify_all();
            thread.join();
        }
    } ending{*this, standingBy};
    io_.run();
}

void EventLoop::DeviceCallBegins() {
    calls_.fetch_add(1);
    // Sequentially consistent with the sleeper's own store and load: either it
    // sees this call before it waits, or this sees it asleep and wakes it.
    if (asleep_.load()) {
        { const std::lock_guard lock(mutex_); }
        wake_.notify_one();
    }
}

void EventLoop::DeviceCallEnds() {
    calls_.fetch_add(1);
}

void EventLoop::StandBy() {
    std::uint64_t seen = calls_.load();
    int idleLooks = 0;
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (ending_)
                return;
        }
        std::this_thread::sleep_for(StandByPoll);
        const std::uint64_t now = calls_.load();
        if (now == seen && now % 2 == 1) {
            // The same call was under way a look ago: it has lasted at least one.
            StandIn(now);
        } else if (now == seen && ++idleLooks >= IdleLooksBeforeSleep) {
            if (!SleepUntilACall(now))
                return;
        } else if (now == seen) {
            continue;
        }
        seen = calls_.load();
        idleLooks = 0;
    }
}

void EventLoop::StandIn(std::uint64_t call) {
    while (calls_.load() == call && !io_.stopped())
        io_.run_one();
    if (io_.stopped())
        return;
    // What the last handler here queued waits in the io_context's queue, where
    // the other thread, if it is waiting for the sockets, would not look
    // before their next event: a handler posted from outside wakes it.
    asio::post(io_, [] {});
}

bool EventLoop::SleepUntilACall(std::uint64_t calls) {
    std::unique_lock lock(mutex_);
    asleep_.store(true);
    wake_.wait(lock, [&] { return ending_ || calls_.load() != calls; });
    asleep_.store(false);
    return !ending_;
}

} // namespace scpi
