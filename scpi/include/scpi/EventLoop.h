#pragma once

// Runs the server's io_context on one thread, as a bare server would: a
// query that needs the device is read, parsed and sent to the device on that
// same thread, with no hand-over to another. Two threads in the io_context
// would have Asio wake the idle one to watch the sockets on every query,
// which cost a third of a round trip.
//
// A second thread stands by, so that a device that hangs does not hold up
// the clients that do not wait for it. While device calls are being made it
// looks in every StandByPoll; once one call has lasted a whole look, it runs
// the io_context too, until that call is over. So a slow device holds the
// other clients up for at most two looks, about a millisecond, and a fast one
// costs the loop nothing but two atomic counts. Idle for a while, it sleeps
// until the next call begins. Where the system's timer is coarser than a
// look (Windows' is 15.6 ms unless a program asks for finer), a look lasts
// a tick of it.

#include <asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace scpi {

// Shorter looks wake the thread standing by more often, and each wake-up
// takes a core from a client or the loop: at 250 us, 8 busy clients' slowest
// answers took half as long again as at 500 us.
inline constexpr std::chrono::microseconds StandByPoll{500};

class EventLoop {
public:
    explicit EventLoop(asio::io_context& io);
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    asio::io_context& io() { return io_; }

    // Runs the io_context on the calling thread, with the one standing by,
    // until it is stopped.
    void Run();

    // Around every device call, on the thread that makes it.
    void DeviceCallBegins();
    void DeviceCallEnds();

private:
    void StandBy();
    // Until the call counted `call` ends or the io_context stops.
    void StandIn(std::uint64_t call);
    // Sleeps until a call begins or Run ends; false when Run ends.
    bool SleepUntilACall(std::uint64_t calls);

    asio::io_context& io_;
    // Odd while a call is under way: each call counts twice, once as it
    // begins and once as it ends.
    std::atomic<std::uint64_t> calls_{0};
    std::atomic<bool> asleep_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
};

} // namespace scpi
