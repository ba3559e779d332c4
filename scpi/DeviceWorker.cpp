#include "scpi/DeviceWorker.h"

#include <asio/defer.hpp>

#include <utility>

namespace scpi {

DeviceWorker::DeviceWorker(device::DeviceLibrary& library, asio::io_context& io)
    : library_(library), io_(io) {}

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
    asio::defer(io_, [this] { RunNext(); });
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
    next.second(RunJob(library_, next.first));
    {
        const std::lock_guard lock(mutex_);
        if (stopping_ || queue_.empty()) {
            running_ = false;
            return;
        }
    }
    // One job a turn, behind the answer `done` just queued: that answer must
    // not wait for the next client's device call.
    asio::defer(io_, [this] { RunNext(); });
}

} // namespace scpi
