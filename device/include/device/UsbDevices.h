#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct RidodiWatch;

namespace device {

// One attached USB device as a person choosing a device needs to see it.
struct UsbDeviceInfo {
    std::string setting; // names exactly this device: "usb:1d50:6018@1-4.2"
    std::string ids;     // "1d50:6018"
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::uint8_t bus = 0;
    std::string portPath;                    // "4.2"; empty for a root hub
    std::optional<std::string> serial;       // absent when it has none or it is unreadable
    bool serialUnknown = false;              // unreadable: it may have one
    std::optional<std::string> manufacturer; // string descriptors, when readable
    std::optional<std::string> productName;
    bool accessible = false;      // this user may open it
    bool accessDenied = false;    // it may not, and a udev rule would grant it
    std::string problem;          // why it cannot be opened, empty when it can
    std::uint8_t deviceClass = 0; // USB device class: 9 for a hub
    bool simulated = false;       // the library's simulated ramp generator, "sim"

    // A hub is never the ramp generator: lists hide hubs unless asked.
    bool isHub() const;
};

struct UsbIds {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};

// The attached USB devices, optionally only those with these ids, in the
// order of their sockets.
std::vector<UsbDeviceInfo> ListUsbDevices(std::optional<UsbIds> ids = std::nullopt);

// The devices a person may choose from, as every program lists them: the
// attached USB devices (with these ids only, when given) without hubs unless
// `hubs`, then the simulated ramp generator and the named simulators used so
// far, unless ids narrow the list to USB devices.
std::vector<UsbDeviceInfo> ListDevices(std::optional<UsbIds> ids = std::nullopt, bool hubs = false);

// The udev rule line that lets the seat's user open devices with these ids.
std::string UdevRuleLine(std::uint16_t vendor, std::uint16_t product);

// The library's advice on granting access to devices with these ids: the
// rule's file, the rule and the commands that load and apply it, in lines.
std::string UdevAdvice(std::uint16_t vendor, std::uint16_t product);

// Tells when a USB device arrives or leaves, so that a listing shown to a
// person can follow the plugging. `changed` runs on the watcher's own
// thread, once or more per change; it must not block.
class UsbWatcher {
public:
    enum class Method { HotplugOrPolling, Polling };
    enum class Mode { Hotplug, Polling, Off };

    explicit UsbWatcher(std::function<void()> changed, Method method = Method::HotplugOrPolling);
    // Returns once `changed` is not running and is never called again.
    ~UsbWatcher();
    UsbWatcher(const UsbWatcher&) = delete;
    UsbWatcher& operator=(const UsbWatcher&) = delete;

    Mode mode() const;

private:
    static void Changed(void* self);

    std::function<void()> changed_;
    RidodiWatch* watch_ = nullptr;
};

} // namespace device
