#pragma once

// What the USB backend and the device listing ask of a device through
// libusb, beyond its device descriptor: where it sits and what its string
// descriptors say.

#include "Settings.h"

#include <cstdint>
#include <optional>
#include <string>

struct libusb_device;
struct libusb_device_handle;

namespace ridodi {

// The device's bus and port path; no ports for a root hub.
UsbPlace placeOf(libusb_device* device);

struct UsbText {
    std::optional<std::string> text; // absent: no such string, or it could not be read
    int error = 0;                   // the libusb code when the read failed
};

// Reads string descriptors in the device's first language, as UTF-8. Every
// request waits at most the given timeout: libusb's own string reader waits
// a fixed second. A device that timed out once is not asked again.
class UsbStringReader {
public:
    UsbStringReader(libusb_device_handle* handle, unsigned timeoutMs)
        : handle_(handle), timeoutMs_(timeoutMs) {}

    // Index 0 means the device has no such string: no text, no error.
    UsbText read(std::uint8_t index);
    bool timedOut() const { return timedOut_; }

private:
    int request(std::uint8_t index, std::uint16_t language, unsigned char* buffer);

    libusb_device_handle* handle_;
    unsigned timeoutMs_;
    std::optional<std::uint16_t> language_;
    bool timedOut_ = false;
};

} // namespace ridodi
