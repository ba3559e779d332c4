/*
 * Watches for USB devices coming and going on a background thread and calls the owner's callback
 * from that thread. The constructor starts libusb, then tries hotplug events and falls back to
 * comparing sorted lists of bus addresses. Both ways share one Impl, whose atomic flag tells the
 * thread to end. Teardown has a fixed order: raise the flag, wake the thread, join it, drop the
 * hotplug registration, and only then close the libusb context that the thread was using.
 */
#include "UsbWatcher.h"

#include "Messages.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ridodi {

namespace {

constexpr auto PollingInterval = std::chrono::seconds(1);

// Bus and address of every attached device: a device that leaves and one
// that arrives change it, even on the same socket (a new address).
using Snapshot = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

Snapshot snapshot(libusb_context* context) {
    Snapshot addresses;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0)
        return addresses;
    for (ssize_t i = 0; i < count; ++i)
        addresses.emplace_back(libusb_get_bus_number(list[i]), libusb_get_device_address(list[i]));
    libusb_free_device_list(list, 1);
    // Sorted so that two snapshots of the same devices compare equal, whatever order libusb lists
    // them in.
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

} // namespace

struct UsbWatcher::Impl {
    std::function<void()> changed;
    libusb_context* context = nullptr;
    Mode mode = Mode::Off;
    libusb_hotplug_callback_handle hotplug{};
    std::atomic<bool> stopping{false};
    std::mutex mutex; // with `wake`, ends the wait between two polls
    std::condition_variable wake;
    std::thread thread;

    static int LIBUSB_CALL onHotplug(libusb_context*, libusb_device*, libusb_hotplug_event,
                                     void* self) {
        static_cast<Impl*>(self)->changed();
        return 0; // stay registered
    }

    bool startHotplug() {
        if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0)
            return false;
        const int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
        // Without the enumerate flag, devices that are already attached are not reported, only
        // later changes.
        if (libusb_hotplug_register_callback(context, events, LIBUSB_HOTPLUG_NO_FLAGS,
                                             LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                             LIBUSB_HOTPLUG_MATCH_ANY, &Impl::onHotplug, this,
                                             &hotplug) != LIBUSB_SUCCESS)
            return false;
        mode = Mode::Hotplug;
        thread = std::thread([this] {
            // The callbacks run inside this loop; stopping interrupts it.
            timeval interval{0, 500'000};
            while (!stopping)
                libusb_handle_events_timeout_completed(context, &interval, nullptr);
        });
        return true;
    }

    void startPolling() {
        mode = Mode::Polling;
        // The first snapshot is taken on the constructing thread, before the new one starts, so a
        // device plugged in right after construction still shows up as a difference.
        thread = std::thread([this, seen = snapshot(context)]() mutable {
            std::unique_lock lock(mutex);
            // The wait gives false when the interval passes without a stop, which is when the
            // lists are compared; true ends the loop.
            while (!wake.wait_for(lock, PollingInterval, [this] { return stopping.load(); })) {
                Snapshot now = snapshot(context);
                if (now != seen) {
                    seen = std::move(now);
                    changed();
                }
            }
        });
    }

    void stop() {
        {
            // Setting the flag under the mutex keeps it from falling between the poller's check
            // and its wait, where the wake-up would be lost and the join would last until the
            // interval ran out.
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (mode == Mode::Hotplug)
            libusb_interrupt_event_handler(context);
        if (thread.joinable())
            thread.join();
        if (mode == Mode::Hotplug)
            libusb_hotplug_deregister_callback(context, hotplug);
    }
};

UsbWatcher::UsbWatcher(std::function<void()> changed, Method method)
    : impl_(std::make_unique<Impl>()) {
    impl_->changed = std::move(changed);
    if (const int result = libusb_init(&impl_->context); result < 0) {
        impl_->context = nullptr;
        say(std::string("cannot watch USB devices: ") + libusb_strerror(result));
        return;
    }
    if (method == Method::Polling || !impl_->startHotplug())
        impl_->startPolling();
}

UsbWatcher::~UsbWatcher() {
    // A null context means libusb did not start, so there is no thread to end. libusb_exit would
    // take null as the default context.
    if (impl_->context == nullptr)
        return;
    impl_->stop();
    libusb_exit(impl_->context);
}

UsbWatcher::Mode UsbWatcher::mode() const {
    return impl_->mode;
}

} // namespace ridodi
