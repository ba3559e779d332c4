// Following plugging on Windows by polling: the present devices' interface
// paths compared every second. (Window messages would need a window.)
#include "UsbWatcher.h"

#include "WinUsb.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ridodi {

namespace {

constexpr auto PollingInterval = std::chrono::seconds(1);

std::vector<std::string> snapshot() {
    std::uint32_t error = 0;
    std::vector<std::string> paths;
    for (const winusb::Present& device : winusb::presentDevices(error))
        paths.push_back(device.path);
    // Sorted, so a mere change in enumeration order does not count as a change.
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

struct UsbWatcher::Impl {
    std::function<void()> changed;
    // Guarded by `mutex`.
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
};

UsbWatcher::UsbWatcher(std::function<void()> changed, Method) : impl_(std::make_unique<Impl>()) {
    impl_->changed = std::move(changed);
    // The first snapshot is taken in the constructor's own thread, so a device plugged in after it
    // returns is noticed. The raw pointer holds because the destructor joins the thread before
    // impl_ goes.
    impl_->thread = std::thread([impl = impl_.get(), seen = snapshot()]() mutable {
        std::unique_lock lock(impl->mutex);
        // False means the second ran out and it is time to poll; true means stop.
        while (!impl->wake.wait_for(lock, PollingInterval, [impl] { return impl->stopping; })) {
            // The lock is not held while Windows is asked or `changed` runs.
            lock.unlock();
            std::vector<std::string> now = snapshot();
            const bool differs = now != seen;
            seen = std::move(now);
            if (differs)
                impl->changed();
            lock.lock();
        }
    });
}

UsbWatcher::~UsbWatcher() {
    {
        const std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    // Waits for a running `changed`, so the watcher must not be destroyed from inside it.
    impl_->thread.join();
}

UsbWatcher::Mode UsbWatcher::mode() const {
    return Mode::Polling;
}

} // namespace ridodi
