#include "scpi/DeviceWorker.h"

#include <asio/defer.hpp>

#include <utility>

namespace scpi {

DeviceWorker::DeviceWorker(device::DeviceLibrary& library, EventLoop& loop)
    : library_(library), loop_(loop) {}

void DeviceWorker::Submit(DeviceJob job, Done done) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        queue_.emplace_back(std::move(job), std::move(done));
        if (running_)
            return;
        running_ = true;
    }
    // Deferred, not posted: asio then runs it on this same thread once the
    // handler that submitted it returns, where a post would wake another.
    asio::defer(loop_.io(), [this] { RunNext(); });
}

void DeviceWorker::Stop() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
}

void DeviceWorker::RunNext() {
    std::pair<DeviceJob, Done> next;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_ || queue_.empty()) {
            running_ = false;
            return;
        }
        next = std::move(queue_.front());
        queue_.pop_front();
    }
    loop_.DeviceCallBegins();
    DeviceOutcome outcome = RunJob(library_, next.first);
    loop_.DeviceCallEnds();
    next.second(std::move(outcome));
    {
        const std::lock_guard lock(mutex_);
        if (stopping_ || queue_.empty()) {
            running_ = false;
            return;
        }
    }
    // One job a turn, behind the answer `done` just queued: that answer must
    // not wait for the next client's device call.
    asio::defer(loop_.io(), [this] { RunNext(); });
}

} // namespace scpi
