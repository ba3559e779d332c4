/*
 * Turns the strings Windows gives for each present USB device into entries with ids, instance and
 * place, and reads descriptors from an opened device by control transfers. winUsbDevices works in
 * two passes: the first parses each device and gathers the controllers, the second numbers the
 * buses, which needs the full set of controllers. The descriptor readers need a handle from
 * winusb::open, and readDeviceDescriptor goes first because it yields the indexes readUsbString
 * takes. Text that does not parse and transfers that fail come back as empty or absent values.
 */
#include "WinUsbDevices.h"

#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <tuple>

namespace ridodi {

namespace {

std::string lowercase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes exactly four hex digits after the first occurrence of key: "vid_1d50" gives 0x1d50, while
// "vid_1d5&" stops at the '&' and gives nothing. The length check keeps from_chars inside the
// text.
std::optional<std::uint16_t> hexAfter(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos || at + key.size() + 4 > text.size())
        return std::nullopt;
    const char* begin = text.data() + at + key.size();
    std::uint16_t value = 0;
    const auto [end, ec] = std::from_chars(begin, begin + 4, value, 16);
    if (ec != std::errc() || end != begin + 4)
        return std::nullopt;
    return value;
}

// "\\?\usb#vid_1d50&pid_6018#SERIAL#{guid}": the third part.
std::string instanceFromPath(const std::string& path) {
    const std::size_t first = path.find('#');
    // npos is handed down the chain, so the one test below covers a path with fewer than three
    // '#'.
    const std::size_t second = first == std::string::npos ? first : path.find('#', first + 1);
    const std::size_t third = second == std::string::npos ? second : path.find('#', second + 1);
    if (third == std::string::npos)
        return {};
    return path.substr(second + 1, third - second - 1);
}

// The controller's part of the location paths, and the ports after it.
std::pair<std::string, std::vector<std::uint8_t>> splitLocation(const std::string& location) {
    // "#PCIROOT(0)#USBROOT(0)#USB(4)#USB(2)" splits into "#PCIROOT(0)#USBROOT(0)" and the ports 4,
    // 2.
    const std::size_t root = location.find("#USBROOT(");
    if (root == std::string::npos)
        return {};
    const std::size_t rootEnd = location.find(')', root);
    if (rootEnd == std::string::npos)
        return {};
    std::vector<std::uint8_t> ports;
    std::size_t at = rootEnd + 1;
    static const std::string Port = "#USB(";
    // `at` never exceeds the size, for which compare would throw; at the very end it compares an
    // empty rest and the loop stops.
    while (location.compare(at, Port.size(), Port) == 0) {
        const char* begin = location.data() + at + Port.size();
        const char* const last = location.data() + location.size();
        unsigned port = 0;
        const auto [end, ec] = std::from_chars(begin, last, port);
        // One bad port drops the whole location, since a shortened port list would name another
        // socket. `end == last` must be tested before `*end` is read.
        if (ec != std::errc() || end == last || *end != ')' || port == 0 || port > 255)
            return {};
        ports.push_back(static_cast<std::uint8_t>(port));
        at = static_cast<std::size_t>(end - location.data()) + 1;
    }
    // A location that goes on past the ports (a composite device's
    // function, "#USBMI(0)") is not a device's own.
    if (at != location.size() || ports.empty())
        return {};
    return {location.substr(0, rootEnd + 1), ports};
}

} // namespace

std::optional<std::pair<std::uint16_t, std::uint16_t>> idsFromPath(const std::string& path) {
    // hexAfter matches case exactly, and its keys are lower case.
    const std::string lower = lowercase(path);
    const auto vendor = hexAfter(lower, "vid_");
    const auto product = hexAfter(lower, "pid_");
    if (!vendor || !product)
        return std::nullopt;
    return std::pair{*vendor, *product};
}

std::vector<WinUsbEntry> winUsbDevices(std::uint32_t& error) {
    const std::vector<winusb::Present> present = winusb::presentDevices(error);
    std::vector<std::string> controllers;
    std::vector<std::pair<WinUsbEntry, std::string>> found;
    for (const winusb::Present& device : present) {
        const auto ids = idsFromPath(device.path);
        if (!ids)
            continue;
        WinUsbEntry entry;
        entry.path = device.path;
        entry.vendor = ids->first;
        entry.product = ids->second;
        entry.instance = instanceFromPath(device.path);
        auto [controller, ports] = splitLocation(device.locationPaths);
        entry.place.ports = std::move(ports);
        if (!controller.empty())
            controllers.push_back(controller);
        // The controller is moved away here, so its copy into `controllers` has to come first.
        found.emplace_back(std::move(entry), std::move(controller));
    }
    // lower_bound needs the sorted order, and dropping duplicates makes the numbers consecutive:
    // controllers B, A, B become A, B, thus buses 1 and 2.
    std::sort(controllers.begin(), controllers.end());
    controllers.erase(std::unique(controllers.begin(), controllers.end()), controllers.end());
    std::vector<WinUsbEntry> devices;
    for (auto& [entry, controller] : found) {
        // A device without a controller keeps the default bus. The number is capped at 255 to fit
        // its byte.
        if (!controller.empty())
            entry.place.bus = static_cast<std::uint8_t>(std::min<std::size_t>(
                255, 1 + static_cast<std::size_t>(
                             std::lower_bound(controllers.begin(), controllers.end(), controller) -
                             controllers.begin())));
        devices.push_back(std::move(entry));
    }
    // Ports compare element by element, so 4 comes before 4.2 and 4.2 before 5. Devices of equal
    // place, such as those without a location, keep the order Windows listed them in.
    std::stable_sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) {
        return std::tie(a.place.bus, a.place.ports) < std::tie(b.place.bus, b.place.ports);
    });
    return devices;
}

std::optional<std::string> readUsbString(winusb::Device* device, std::uint8_t index) {
    // In a device descriptor, index 0 means there is no such string.
    if (index == 0)
        return std::nullopt;
    constexpr std::uint8_t StandardIn = 0x80;
    constexpr std::uint8_t GetDescriptor = 6;
    constexpr std::uint16_t StringDescriptor = 0x0300;
    std::array<std::uint8_t, 255> buffer{};
    std::uint32_t got = 0;
    // String 0 lists the languages; the first is asked for.
    if (winusb::controlTransfer(device, StandardIn, GetDescriptor, StringDescriptor, 0,
                                buffer.data(), buffer.size(), got) != 0 ||
        got < 4)
        return std::nullopt;
    // Language ids arrive low byte first: 09 04 is 0x0409.
    const auto language = static_cast<std::uint16_t>(buffer[2] | buffer[3] << 8);
    if (winusb::controlTransfer(device, StandardIn, GetDescriptor, StringDescriptor | index,
                                language, buffer.data(), buffer.size(), got) != 0 ||
        got < 2 || buffer[1] != 3)
        return std::nullopt;
    // Trusts neither length alone: with 10 bytes received and a length byte of 10, 8 bytes of text
    // follow; a length byte below 2 gives an empty text.
    const std::size_t length = std::min<std::size_t>({got, buffer[0], buffer.size()});
    // The text after the descriptor's two-byte header.
    return text::Utf8FromUtf16le(buffer.data() + 2, length > 2 ? length - 2 : 0);
}

std::optional<UsbDescriptorIndexes> readDeviceDescriptor(winusb::Device* device) {
    std::array<std::uint8_t, 18> descriptor{};
    std::uint32_t got = 0;
    if (winusb::controlTransfer(device, 0x80, 6, 0x0100, 0, descriptor.data(), descriptor.size(),
                                got) != 0 ||
        got < descriptor.size())
        return std::nullopt;
    // Bytes 14 to 16 are the string indexes and byte 4 is the class, in the order of the struct's
    // fields. A shorter answer was refused above, so all are filled.
    return UsbDescriptorIndexes{descriptor[14], descriptor[15], descriptor[16], descriptor[4]};
}

} // namespace ridodi
