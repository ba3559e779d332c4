#pragma once

// Where the device is called. Jobs wait in one queue and run one at a time,
// in the order they came; a session hands in its next job only when the last
// one is done, so each client's commands keep their order and no client can
// starve the others.
//
// A job runs on the thread that read the query, outside the strand that
// holds the connections: handing it to a thread of its own and back cost two
// thread wake-ups a query, most of a round trip. The event loop stands a
// second thread in for it while a call lasts (see EventLoop), and at most one
// thread is ever in the device, so a device that hangs still leaves one to
// serve every other client.

#include "device/DeviceLibrary.h"
#include "scpi/DeviceJob.h"
#include "scpi/EventLoop.h"

#include <deque>
#include <functional>
#include <mutex>

namespace scpi {

class DeviceWorker {
public:
    // Called on the thread that ran the job, once it is done.
    using Done = std::function<void(DeviceOutcome)>;

    DeviceWorker(device::DeviceLibrary& library, EventLoop& loop);
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    void Submit(DeviceJob job, Done done);
    // The jobs still queued are dropped unrun; the one under way ends with
    // its device call, before the thread that runs it returns from the
    // io_context.
    void Stop();

private:
    void RunNext();

    device::DeviceLibrary& library_;
    EventLoop& loop_;
    std::mutex mutex_;
    std::deque<std::pair<DeviceJob, Done>> queue_;
    bool running_ = false; // a RunNext is queued or under way
    bool stopping_ = false;
};

} // namespace scpi
