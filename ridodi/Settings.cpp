/*
 * Turns the text of environment variables and the build's default device into typed settings, and
 * turns ports and places back into text. Small parsers each accept one piece of the grammar and
 * give nullopt unless the whole piece matches; parseDeviceSetting combines them and adds the error
 * text for the user. settingsFromEnvironment sits on top: it picks the source of the device text,
 * parses device and timeout, and keeps at most one error. Nothing here prints or throws on
 * malformed text; the caller gets the error as a string.
 */
#include "Settings.h"

#include "ridodi.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

// The build's default arrives as a list of byte values ("0x75,0x73,...,"), so
// quotes and backslashes in it are text, never C syntax (ridodi/CMakeLists.txt).
#ifndef RIDODI_BUILD_DEFAULT_DEVICE_BYTES
#define RIDODI_BUILD_DEFAULT_DEVICE_BYTES
#endif

namespace ridodi {

namespace {

// The closing 0 keeps the array from being empty when the macro expands to nothing, and it follows
// the list's trailing comma. buildDefaultDevice() leaves it out of the length.
constexpr unsigned char BuildDefaultDeviceBytes[] = {RIDODI_BUILD_DEFAULT_DEVICE_BYTES 0};

// USB 3 allows at most 7 tiers of ports below the root.
constexpr std::size_t MaxPortDepth = 7;

// Built by appending: GCC 12 misreports "'" + std::string at -O2 (-Wrestrict).
std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    out += text;
    out += '\'';
    return out;
}

std::optional<std::uint16_t> parseId(std::string_view text) {
    // from_chars would also take fewer digits, so the length is checked first. Four hex digits
    // cannot overflow 16 bits: "1a2B" gives 0x1A2B, while "12g4" stops at the g and fails the end
    // check below.
    if (text.size() != 4)
        return std::nullopt;
    std::uint16_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, 16);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

// A bus or port number: decimal, 1 to 255 (0 is never given to either).
std::optional<std::uint8_t> parsePlaceNumber(std::string_view text) {
    // Parsed wider than the result, so that 256 arrives as 256 and fails the range check instead
    // of being cut to 8 bits.
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number, 10);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || number == 0 ||
        number > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(number);
}

// "1-4.2" splits at the dash into bus 1 and "4.2"; the loop then takes 4, leaves "2", takes 2 and
// returns at the missing dot. An empty piece, as in "1-" or "1-4..2", fails in parsePlaceNumber.
std::optional<UsbPlace> parsePlace(std::string_view text) {
    const auto dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto bus = parsePlaceNumber(text.substr(0, dash));
    if (!bus)
        return std::nullopt;
    UsbPlace place{*bus, {}};
    std::string_view ports = text.substr(dash + 1);
    for (;;) {
        const auto dot = ports.find('.');
        const auto port = parsePlaceNumber(ports.substr(0, dot));
        // Tested before the push, so seven ports pass and an eighth is refused.
        if (!port || place.ports.size() == MaxPortDepth)
            return std::nullopt;
        place.ports.push_back(*port);
        if (dot == std::string_view::npos)
            return place;
        ports = ports.substr(dot + 1);
    }
}

std::optional<UsbDevice> parseUsb(std::string_view rest) {
    // rest is "VVVV:PPPP", then nothing, ":SERIAL" (which may hold any
    // character, colons and @ included) or "@BUS-PORT[.PORT...]".
    constexpr std::size_t IdsLength = 9;
    // The length test must come first: it makes rest[4] and both substr calls below stay in range.
    if (rest.size() < IdsLength || rest[4] != ':')
        return std::nullopt;
    const auto vendor = parseId(rest.substr(0, 4));
    const auto product = parseId(rest.substr(5, 4));
    if (!vendor || !product)
        return std::nullopt;
    UsbDevice usb{*vendor, *product, std::nullopt, std::nullopt};
    const std::string_view tail = rest.substr(IdsLength);
    if (tail.empty())
        return usb;
    // A lone ":" is refused rather than read as "any serial"; it falls through to the nullopt at
    // the end.
    if (tail.front() == ':' && tail.size() > 1) {
        usb.serial = std::string(tail.substr(1));
        return usb;
    }
    if (tail.front() == '@') {
        usb.place = parsePlace(tail.substr(1));
        if (usb.place)
            return usb;
    }
    return std::nullopt;
}

const char* env(const char* name) {
    // getenv gives null for an unset variable, from which no string_view may be built. The result
    // points into the environment, so callers parse or copy it promptly.
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

std::string portPathText(const std::vector<std::uint8_t>& ports) {
    std::string text;
    for (const auto port : ports) {
        if (!text.empty())
            text += '.';
        // to_string promotes the byte to int, so port 4 becomes "4" and not the character with
        // code 4.
        text += std::to_string(port);
    }
    return text;
}

std::string placeText(const UsbPlace& place) {
    std::string text = std::to_string(place.bus);
    // Without ports the text is the bus number alone, a form parsePlace does not accept back.
    if (!place.ports.empty()) {
        text += '-';
        text += portPathText(place.ports);
    }
    return text;
}

bool isSimulatorName(std::string_view name) {
    constexpr std::size_t MaxLength = 64;
    // Plain ranges instead of isalnum(), whose answer depends on the locale and which is undefined
    // for negative char values.
    const auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (name.empty() || name.size() > MaxLength || !alnum(name.front()))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return alnum(c) || c == '.' || c == '_' || c == '-'; });
}

Parsed<DeviceSetting> parseDeviceSetting(std::string_view text) {
    if (text.empty())
        return {DeviceSetting{NoDevice{}}, {}};
    if (text == "sim")
        return {DeviceSetting{SimDevice{}}, {}};
    constexpr std::string_view simPrefix = "sim:";
    // A bad name, or "sim:" with none, falls through to the error at the end; it does not become
    // the process's own simulator.
    if (text.starts_with(simPrefix) && isSimulatorName(text.substr(simPrefix.size())))
        return {DeviceSetting{SimDevice{std::string(text.substr(simPrefix.size()))}}, {}};
    constexpr std::string_view usbPrefix = "usb:";
    if (text.starts_with(usbPrefix)) {
        if (auto usb = parseUsb(text.substr(usbPrefix.size())))
            return {DeviceSetting{std::move(*usb)}, {}};
    }
    return {std::nullopt, quoted(text) + " names no device; use " RIDODI_DEVICE_SETTING_FORMS};
}

Parsed<unsigned> parseTimeoutMs(std::string_view text) {
    unsigned ms = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms, 10);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || ms == 0 ||
        ms > 600'000)
        return {std::nullopt,
                quoted(text) + " is no timeout; use whole milliseconds from 1 to 600000"};
    return {ms, {}};
}

unsigned timeoutFromEnvironment() {
    // The error text is dropped here; settingsFromEnvironment() is what reports a malformed
    // timeout.
    return parseTimeoutMs(env("RIDODI_TIMEOUT_MS")).value.value_or(DefaultTimeoutMs);
}

std::string traceFromEnvironment() {
    return std::string(env("RIDODI_TRACE"));
}

bool traceTimeFromEnvironment() {
    return std::string_view(env("RIDODI_TRACE_TIME")) == "1";
}

std::string_view buildDefaultDevice() {
    return {reinterpret_cast<const char*>(BuildDefaultDeviceBytes),
            sizeof BuildDefaultDeviceBytes - 1};
}

Settings settingsFromEnvironment() {
    Settings settings;
    // Set but empty counts as unset, so `RIDODI_DEVICE= rampgen` gives the default.
    const std::string_view named = env("RIDODI_DEVICE");
    const bool fromEnvironment = !named.empty();
    const std::string_view deviceText = fromEnvironment ? named : buildDefaultDevice();
    const char* variable = fromEnvironment ? "RIDODI_DEVICE" : "RIDODI_DEFAULT_DEVICE (build)";
    auto device = parseDeviceSetting(deviceText);
    // On failure settings.device keeps its default, the variant's first alternative NoDevice. The
    // timeout branch below tests for that, so a timeout error cannot overwrite this one.
    if (device.value)
        settings.device = *device.value;
    else
        settings.error = std::string(variable) + ": " + device.error;

    // A malformed timeout is said, but keeps a well-named device: the default
    // bounds every wait just as well. Without a device the timeout is moot.
    const std::string_view timeoutText = env("RIDODI_TIMEOUT_MS");
    if (!timeoutText.empty()) {
        auto timeout = parseTimeoutMs(timeoutText);
        if (timeout.value)
            settings.timeoutMs = *timeout.value;
        else if (!std::holds_alternative<NoDevice>(settings.device))
            settings.error = "RIDODI_TIMEOUT_MS: " + timeout.error + "; the default " +
                             std::to_string(DefaultTimeoutMs) + " ms is used";
    }
    settings.trace = traceFromEnvironment();
    return settings;
}

} // namespace ridodi
