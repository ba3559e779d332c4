#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ridodi {

// One attached USB device as a person choosing a device needs to see it.
struct UsbDeviceInfo {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::uint8_t bus = 0;
    std::string portPath;                    // "4.2": the ports from the root hub down
    std::optional<std::string> serial;       // absent when the device has none or it is unreadable
    bool serialUnknown = false;              // unreadable: the device may have one
    std::optional<std::string> manufacturer; // string descriptors, when readable
    std::optional<std::string> productName;
    bool accessible = false;      // this user may open it
    std::string problem;          // why it cannot be opened, empty when it can
    bool accessDenied = false;    // the reason is access: a udev rule would grant it
    std::uint8_t deviceClass = 0; // bDeviceClass: 9 for a hub, 0 when each interface tells
};

// The attached USB devices, optionally only those with these ids, by bus and
// port path. Strings are read with RIDODI_TIMEOUT_MS (or the default) per
// request; a device that does not answer is listed without them. Not one of
// the library's exported functions: the programs' device listing and chooser
// use it through the library's C++ core.
std::vector<UsbDeviceInfo> listUsbDevices(std::optional<std::uint16_t> vendor = {},
                                          std::optional<std::uint16_t> product = {});

// "1d50:6018": ids as device settings, udev and the listing write them.
std::string usbIds(std::uint16_t vendor, std::uint16_t product);

// The device setting that names exactly this device by its place on the bus:
// "usb:VVVV:PPPP@BUS-PORT[.PORT...]", e.g. "usb:1d50:6018@1-4.2". A root hub,
// which has no port path, is named by its ids alone.
std::string usbDeviceSetting(const UsbDeviceInfo& device);

// Why access is denied, and how to grant it: "the udev rule is missing;
// 'rampctl udev-rule 1d50:6018' prints it".
std::string missingRule(std::uint16_t vendor, std::uint16_t product);

// The udev rule line that lets the seat's user open devices with these ids
// (the same line ridodi/70-ridodi.rules.in installs for the build's default).
std::string udevRuleLine(std::uint16_t vendor, std::uint16_t product);

// "70-ridodi-1d50-6018.rules": one file a pair of ids, so rules for several
// devices sit side by side and one can be removed alone.
std::string udevRuleFileName(std::uint16_t vendor, std::uint16_t product);

// "udevadm trigger ..." for these ids only: other devices keep their state.
std::string udevTriggerCommand(std::uint16_t vendor, std::uint16_t product);

// How to grant access, in several lines: the one-step rampctl command, the
// rule's file, the rule, and the udevadm commands that load and apply it.
std::string udevAdvice(std::uint16_t vendor, std::uint16_t product);

} // namespace ridodi
