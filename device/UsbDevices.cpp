/*
 * Turns the device library's C calls for USB devices into C++ values. A listing is copied out of
 * the library's list, which is then freed; hubs are filtered out unless wanted, and simulators are
 * appended when no ids narrow the search. The udev texts are fetched in two calls, length first.
 * The watcher passes its own address to the library, whose callback finds the object again through
 * it.
 */
#include "device/UsbDevices.h"

#include "device/SimulatorNames.h"

#include "ridodi.h"

#include <new>
#include <utility>

namespace device {

namespace {
// Keeps null (absent) apart from an empty string, and copies the text so that it outlives the
// list.
std::optional<std::string> TextOf(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}
} // namespace

std::vector<UsbDeviceInfo> ListUsbDevices(std::optional<UsbIds> ids) {
    RidodiDeviceList* list = RidodiListDevices(ids ? RIDODI_LIST_MATCH_IDS : 0u,
                                               ids ? ids->vendor : 0, ids ? ids->product : 0);
    if (list == nullptr)
        throw std::bad_alloc();
    std::vector<UsbDeviceInfo> devices;
    for (std::size_t i = 0; i < RidodiDeviceCount(list); ++i) {
        const RidodiDeviceInfo& d = *RidodiDeviceAt(list, i);
        // Filled by position, so the order must follow the fields of UsbDeviceInfo; the closing
        // false is `simulated`.
        devices.push_back({d.setting, d.ids, d.vendor, d.product, d.bus, d.port_path,
                           TextOf(d.serial), d.serial_unknown != 0, TextOf(d.manufacturer),
                           TextOf(d.product_name), d.accessible != 0, d.access_denied != 0,
                           d.problem, d.device_class, false});
    }
    RidodiFreeDeviceList(list);
    return devices;
}

std::vector<UsbDeviceInfo> ListDevices(std::optional<UsbIds> ids, bool hubs) {
    std::vector<UsbDeviceInfo> devices = ListUsbDevices(ids);
    // A hub is never the ramp generator.
    if (!hubs)
        std::erase_if(devices, [](const UsbDeviceInfo& d) { return d.isHub(); });
    if (!ids) {
        const auto simulated = [&](std::string setting, const char* product) {
            UsbDeviceInfo device;
            device.setting = std::move(setting);
            device.productName = product;
            device.accessible = true;
            device.simulated = true;
            devices.push_back(std::move(device));
        };
        simulated("sim", "Simulated ramp generator (built into the device library)");
        // Then the named simulators used so far, whose state outlives a process.
        for (std::string& setting : NamedSimulatorSettings())
            simulated(std::move(setting), "Simulated ramp generator (state kept across processes)");
    }
    return devices;
}

bool UsbDeviceInfo::isHub() const {
    return deviceClass == RIDODI_USB_CLASS_HUB;
}

std::string UdevRuleLine(std::uint16_t vendor, std::uint16_t product) {
    std::string line(RidodiUdevRule(vendor, product, nullptr, 0), '\0');
    // The extra one is the string's own terminator slot, which the length leaves out.
    RidodiUdevRule(vendor, product, line.data(), line.size() + 1);
    return line;
}

std::string UdevAdvice(std::uint16_t vendor, std::uint16_t product) {
    std::string text(RidodiUdevAdvice(vendor, product, nullptr, 0), '\0');
    RidodiUdevAdvice(vendor, product, text.data(), text.size() + 1);
    return text;
}

UsbWatcher::UsbWatcher(std::function<void()> changed, Method method)
    : changed_(std::move(changed)) {
    // `changed_` is set before this call because the callback may run at once on another thread.
    watch_ = RidodiWatchDevices(&UsbWatcher::Changed, this, method == Method::Polling ? 1 : 0);
    // A throw here skips the destructor, so a null watch is never passed to RidodiStopWatching.
    if (watch_ == nullptr)
        throw std::bad_alloc();
}

UsbWatcher::~UsbWatcher() {
    // Runs before `changed_` is destroyed, so the callback still has a function to call until the
    // watch has stopped.
    RidodiStopWatching(watch_);
}

void UsbWatcher::Changed(void* self) {
    static_cast<UsbWatcher*>(self)->changed_();
}

UsbWatcher::Mode UsbWatcher::mode() const {
    switch (RidodiWatchMode(watch_)) {
    case RIDODI_WATCH_HOTPLUG:
        return Mode::Hotplug;
    case RIDODI_WATCH_POLLING:
        return Mode::Polling;
    default:
        return Mode::Off;
    }
}

} // namespace device
