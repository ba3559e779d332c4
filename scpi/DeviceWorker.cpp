#include "scpi/DeviceWorker.h"

#include <utility>

namespace scpi {

DeviceWorker::DeviceWorker(device::DeviceLibrary& library)
    : library_(library), thread_([this] { Run(); }) {}

DeviceWorker::~DeviceWorker() {
    Stop();
}

void DeviceWorker::Submit(DeviceJob job, Done done) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        queue_.emplace_back(std::move(job), std::move(done));
    }
    wake_.notify_one();
}

void DeviceWorker::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void DeviceWorker::Run() {
    for (;;) {
        std::pair<DeviceJob, Done> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        DeviceOutcome outcome = RunJob(library_, next.first);
        next.second(std::move(outcome));
    }
}

} // namespace scpi
