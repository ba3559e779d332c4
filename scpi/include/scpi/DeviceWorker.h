#pragma once

// The one thread that calls the device. Jobs wait in one queue and run one
// at a time, in the order they came; a session hands in its next job only
// when the last one is done, so each client's commands keep their order and
// no client can starve the others. The network thread never waits for it.

#include "device/DeviceLibrary.h"
#include "scpi/DeviceJob.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace scpi {

class DeviceWorker {
public:
    // Called on the worker's thread once the job is done.
    using Done = std::function<void(DeviceOutcome)>;

    explicit DeviceWorker(device::DeviceLibrary& library);
    ~DeviceWorker();
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    void Submit(DeviceJob job, Done done);
    // Waits for the job under way; the jobs still queued are dropped unrun.
    void Stop();

private:
    void Run();

    device::DeviceLibrary& library_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<DeviceJob, Done>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace scpi
