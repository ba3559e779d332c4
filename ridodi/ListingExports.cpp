// The C interface beside the device calls: device settings, the udev rule,
// the USB listing and the plugging watcher. No exception leaves a function.
#include "Settings.h"
#include "SimulatorFolder.h"
#include "UsbListing.h"
#include "UsbWatcher.h"
#include "ridodi.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Owns both the strings and the C views that point at them, so a view's pointers last exactly as
// long as the list.
struct RidodiDeviceList {
    struct Entry {
        ridodi::UsbDeviceInfo info;
        std::string setting;
        std::string ids;
    };
    std::vector<Entry> entries;
    std::vector<RidodiDeviceInfo> views; // point into `entries`, made once they stand
};

struct RidodiWatch {
    std::unique_ptr<ridodi::UsbWatcher> watcher;
};

namespace {

// Cuts the text to whySize - 1 characters and always ends it with a NUL; a caller that wants no
// message passes null or a size of 0.
void tell(const std::string& text, char* why, std::size_t whySize) {
    if (why != nullptr && whySize > 0)
        std::snprintf(why, whySize, "%s", text.c_str());
}

// Null tells a missing text from an empty one; the pointer is good only while the optional stands
// unchanged.
const char* textOrNull(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

} // namespace

extern "C" {

// Null text is parsed as "". `setting` is written only on success, so after a refusal it still
// holds what the caller put there; running out of memory leaves `why` untouched too.
uint32_t RidodiParseDeviceSetting(const char* text, RidodiSetting* setting, char* why,
                                  size_t whySize) {
    try {
        const auto parsed = ridodi::parseDeviceSetting(text != nullptr ? text : "");
        if (!parsed.value) {
            tell(parsed.error, why, whySize);
            return RIDODI_STATUS_INVALID_PARAMETER;
        }
        if (setting != nullptr) {
            *setting = RidodiSetting{};
            // A setting that names no device matches neither test and leaves the struct zeroed.
            if (std::holds_alternative<ridodi::SimDevice>(*parsed.value))
                setting->kind = RIDODI_SETTING_SIM;
            if (const auto* usb = std::get_if<ridodi::UsbDevice>(&*parsed.value)) {
                setting->kind = RIDODI_SETTING_USB;
                setting->vendor = usb->vendor;
                setting->product = usb->product;
                // Only the presence of a serial or a place is passed on, not its text.
                setting->has_serial = usb->serial.has_value();
                setting->has_place = usb->place.has_value();
            }
        }
        // Clears the buffer, so a message from an earlier failed call is not taken for this one's.
        tell("", why, whySize);
        return RIDODI_STATUS_SUCCESS;
    } catch (const std::bad_alloc&) {
        return RIDODI_STATUS_NOT_ENOUGH_MEMORY;
    }
}

// Follows the same rules as RidodiParseDeviceSetting: null reads as "", and `ms` is written only
// on success.
uint32_t RidodiParseTimeout(const char* text, uint32_t* ms, char* why, size_t whySize) {
    try {
        const auto parsed = ridodi::parseTimeoutMs(text != nullptr ? text : "");
        if (!parsed.value) {
            tell(parsed.error, why, whySize);
            return RIDODI_STATUS_INVALID_PARAMETER;
        }
        if (ms != nullptr)
            *ms = *parsed.value;
        tell("", why, whySize);
        return RIDODI_STATUS_SUCCESS;
    } catch (const std::bad_alloc&) {
        return RIDODI_STATUS_NOT_ENOUGH_MEMORY;
    }
}

const char* RidodiBuildDefaultDevice(void) {
    // The bytes end in a NUL of their own.
    return ridodi::buildDefaultDevice().data();
}

// Returns the rule's full length without the NUL, even when the copy was cut. A caller can pass
// null first to learn the length: a result of 80 needs a buffer of 81 bytes.
size_t RidodiUdevRule(uint16_t vendor, uint16_t product, char* line, size_t size) {
    const std::string rule = ridodi::udevRuleLine(vendor, product);
    if (line != nullptr && size > 0)
        std::snprintf(line, size, "%s", rule.c_str());
    return rule.size();
}

size_t RidodiSimulatorNames(char* text, size_t size) {
    try {
        std::string names;
        // The newline goes before every name but the first, so "a" and "b" give a text of 3
        // characters with none at the end.
        for (const std::string& name : ridodi::simulatorNames())
            names += (names.empty() ? "" : "\n") + name;
        if (text != nullptr && size > 0)
            std::snprintf(text, size, "%s", names.c_str());
        return names.size();
    } catch (const std::bad_alloc&) {
        if (text != nullptr && size > 0)
            text[0] = '\0';
        // The same answer as for no names at all, so a caller cannot tell the two apart.
        return 0;
    }
}

// The result is the whole advice's length, as in RidodiUdevRule; a result of `size` or more means
// the copy was cut.
size_t RidodiUdevAdvice(uint16_t vendor, uint16_t product, char* text, size_t size) {
    try {
        const std::string advice = ridodi::udevAdvice(vendor, product);
        if (text != nullptr && size > 0)
            std::snprintf(text, size, "%s", advice.c_str());
        return advice.size();
    } catch (const std::bad_alloc&) {
        if (text != nullptr && size > 0)
            text[0] = '\0';
        return 0;
    }
}

// The caller owns the result and ends it with RidodiFreeDeviceList. Finding no device gives a list
// with a count of 0, while null means that memory ran out.
RidodiDeviceList* RidodiListDevices(unsigned flags, uint16_t vendor, uint16_t product) {
    try {
        auto list = std::make_unique<RidodiDeviceList>();
        // Both ids filter or neither does: without the flag, `vendor` and `product` are ignored.
        std::optional<std::uint16_t> v;
        std::optional<std::uint16_t> p;
        if ((flags & RIDODI_LIST_MATCH_IDS) != 0) {
            v = vendor;
            p = product;
        }
        for (auto& device : ridodi::listUsbDevices(v, p)) {
            // Both texts are made from `device` before it is moved into the entry below.
            std::string setting = ridodi::usbDeviceSetting(device);
            std::string ids = ridodi::usbIds(device.vendor, device.product);
            list->entries.push_back({std::move(device), std::move(setting), std::move(ids)});
        }
        // A separate loop, because a growing vector moves its entries, and a short string keeps
        // its characters inside itself: pointers taken while `entries` still grew could dangle.
        for (const auto& entry : list->entries) {
            const ridodi::UsbDeviceInfo& d = entry.info;
            // The values are matched by position, so their order must follow the fields of
            // RidodiDeviceInfo.
            list->views.push_back({entry.setting.c_str(), entry.ids.c_str(), d.vendor, d.product,
                                   d.bus, d.portPath.c_str(), textOrNull(d.serial),
                                   d.serialUnknown ? 1 : 0, textOrNull(d.manufacturer),
                                   textOrNull(d.productName), d.accessible ? 1 : 0,
                                   d.accessDenied ? 1 : 0, d.problem.c_str(), d.deviceClass});
        }
        return list.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

size_t RidodiDeviceCount(const RidodiDeviceList* list) {
    return list != nullptr ? list->views.size() : 0;
}

// The view belongs to the list and must not be used after the list is freed; an index at or past
// the count gives null.
const RidodiDeviceInfo* RidodiDeviceAt(const RidodiDeviceList* list, size_t i) {
    return list != nullptr && i < list->views.size() ? &list->views[i] : nullptr;
}

void RidodiFreeDeviceList(RidodiDeviceList* list) {
    delete list;
}

// `context` is handed back to `changed` as it is, so it must stay valid while the watch runs.
// Without a callback the watch still starts, and its mode can be asked for.
RidodiWatch* RidodiWatchDevices(RidodiPlugCallback changed, void* context, int pollingOnly) {
    try {
        auto watch = std::make_unique<RidodiWatch>();
        watch->watcher = std::make_unique<ridodi::UsbWatcher>(
            [changed, context] {
                if (changed != nullptr)
                    changed(context);
            },
            pollingOnly != 0 ? ridodi::UsbWatcher::Method::Polling
                             : ridodi::UsbWatcher::Method::HotplugOrPolling);
        // Catching std::exception takes in std::system_error as well, which a thread that cannot
        // start throws.
        return watch.release();
    } catch (const std::exception&) {
        return nullptr; // no memory, or no thread for the watcher
    }
}

// A null watch, as a failed start returns, reads as off.
int RidodiWatchMode(const RidodiWatch* watch) {
    if (watch == nullptr)
        return RIDODI_WATCH_OFF;
    switch (watch->watcher->mode()) {
    case ridodi::UsbWatcher::Mode::Hotplug:
        return RIDODI_WATCH_HOTPLUG;
    case ridodi::UsbWatcher::Mode::Polling:
        return RIDODI_WATCH_POLLING;
    case ridodi::UsbWatcher::Mode::Off:
        break;
    }
    return RIDODI_WATCH_OFF;
}

// Ends the watcher along with its handle; null is allowed, since deleting it does nothing.
void RidodiStopWatching(RidodiWatch* watch) {
    delete watch;
}
}
