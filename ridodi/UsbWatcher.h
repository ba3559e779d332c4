#pragma once

#include <functional>
#include <memory>

namespace ridodi {

// Tells when a USB device arrives or leaves, so that a listing shown to a
// person can follow the plugging. It listens to libusb's hotplug events
// where the platform has them; elsewhere it compares the bus addresses of
// the attached devices every second. `changed` runs on the watcher's own
// thread, once or more per change; it must not block.
class UsbWatcher {
public:
    enum class Method {
        HotplugOrPolling, // hotplug events where libusb has them
        Polling,          // always by comparing lists (a platform without hotplug)
    };
    enum class Mode { Hotplug, Polling, Off };

    explicit UsbWatcher(std::function<void()> changed, Method method = Method::HotplugOrPolling);
    // Returns once the watcher's thread has ended: `changed` is not running
    // and is never called again.
    ~UsbWatcher();
    UsbWatcher(const UsbWatcher&) = delete;
    UsbWatcher& operator=(const UsbWatcher&) = delete;

    // How it watches; Off when libusb could not start.
    Mode mode() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ridodi
