/*
 * Answers device calls from one in-memory list that tests fill and alter directly. A handle holds
 * just a path, looked up again on each transfer, so unplugging or removing an entry also affects
 * handles already open. Descriptor reads are built from the entry and leave no record, while other
 * requests are logged in it, then answered from its canned reply or one-shot error. Nothing here
 * locks, so the list must not change while another thread calls in.
 */
#include "FakeWinUsb.h"

#include "WinUsb.h"

#include <algorithm>
#include <cstring>

namespace fake_winusb {

std::vector<Device>& devices() {
    static std::vector<Device> all;
    return all;
}

void reset() {
    devices().clear();
}

} // namespace fake_winusb

namespace ridodi::winusb {

// Which device of the fake's list an open handle is; paths stay unique.
struct Device {
    // A copy, not a pointer into the list, which would dangle once the vector grows or is cleared.
    std::string path;
};

namespace {

constexpr std::uint32_t BadCommand = 22; // what WinUSB answers once the device is gone

// The result holds only until the list next changes.
fake_winusb::Device* find(const std::string& path) {
    for (auto& device : fake_winusb::devices())
        if (device.path == path)
            return &device;
    return nullptr;
}

std::vector<std::uint8_t> stringDescriptor(const std::u16string& text) {
    // The length byte counts this two-byte header too: "Ramp" gives 2 + 2 * 4 = 10. It holds at
    // most 126 characters.
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(2 + 2 * text.size()), 3};
    for (const char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

// GET_DESCRIPTOR: a device descriptor with strings 1 to 3, English strings.
std::vector<std::uint8_t> descriptor(const fake_winusb::Device& device, std::uint16_t value) {
    // The high byte of the value is the descriptor type, the low byte the string index. Ids go low
    // byte first, so 0x50, 0x1D is 0x1D50.
    if (value == 0x0100)
        return {18,
                1,
                0,
                2,
                0xFF,
                0,
                0,
                64,
                0x50,
                0x1D,
                0x18,
                0x60,
                0,
                1,
                1,
                2,
                static_cast<std::uint8_t>(device.serial.empty() ? 0 : 3),
                1};
    if (value == 0x0300)
        return {4, 3, 0x09, 0x04};
    std::u16string text;
    const std::string ascii = value == 0x0301   ? "Bench Co."
                              : value == 0x0302 ? "Ramp"
                                                : device.serial;
    for (const char c : ascii)
        text += static_cast<char16_t>(c);
    return stringDescriptor(text);
}

} // namespace

std::vector<Present> presentDevices(std::uint32_t& error) {
    error = 0;
    std::vector<Present> present;
    for (const auto& device : fake_winusb::devices())
        if (device.plugged)
            present.push_back({device.path, device.location});
    return present;
}

Device* open(const std::string& path, std::uint32_t& error) {
    fake_winusb::Device* device = find(path);
    // Being absent or unplugged outranks the entry's own openError.
    error = device == nullptr || !device->plugged ? 2 : device->openError;
    if (error != 0)
        return nullptr;
    ++device->openCount;
    return new Device{path};
}

// openCount stays as it is, so it totals successful opens, not handles still open.
void close(Device* device) {
    delete device;
}

std::uint32_t setTimeout(Device* handle, std::uint32_t ms) {
    if (fake_winusb::Device* device = find(handle->path))
        device->timeoutMs = ms;
    return 0;
}

std::uint32_t controlTransfer(Device* handle, std::uint8_t requestType, std::uint8_t request,
                              std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                              std::uint16_t length, std::uint32_t& transferred) {
    transferred = 0;
    fake_winusb::Device* device = find(handle->path);
    if (device == nullptr || !device->plugged)
        return BadCommand;
    // Returning before the log and nextError keeps descriptor reads from using up an error meant
    // for a vendor request.
    if (requestType == 0x80 && request == 6) {
        const auto bytes = descriptor(*device, value);
        transferred = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), length));
        if (transferred > 0)
            std::memcpy(data, bytes.data(), transferred);
        return 0;
    }
    const bool in = (requestType & 0x80) != 0;
    // Logged before the error check, so a transfer that fails is recorded too.
    device->transfers.push_back(
        {requestType, request, value, index,
         in ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(data, data + length)});
    if (const std::uint32_t error = device->nextError; error != 0) {
        device->nextError = 0;
        return error;
    }
    if (in) {
        // A 16-byte reply read with length 4 is cut to 4; a shorter reply lowers the count
        // instead.
        transferred =
            static_cast<std::uint32_t>(std::min<std::size_t>(device->reply.size(), length));
        if (transferred > 0)
            std::memcpy(data, device->reply.data(), transferred);
    } else {
        transferred = length;
    }
    return 0;
}

} // namespace ridodi::winusb
