#include "UsbQuery.h"

#include "text/Utf8.h"

#include <libusb.h>

#include <array>

namespace ridodi {

namespace {

constexpr int DescriptorRoom = 255; // bLength is one byte

} // namespace

UsbPlace placeOf(libusb_device* device) {
    std::array<std::uint8_t, 8> ports{};
    const int depth = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
    UsbPlace place{libusb_get_bus_number(device), {}};
    if (depth > 0)
        place.ports.assign(ports.begin(), ports.begin() + depth);
    return place;
}

int UsbStringReader::request(std::uint8_t index, std::uint16_t language, unsigned char* buffer) {
    const int result =
        libusb_control_transfer(handle_, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                static_cast<std::uint16_t>(LIBUSB_DT_STRING << 8 | index), language,
                                buffer, DescriptorRoom, timeoutMs_);
    if (result == LIBUSB_ERROR_TIMEOUT)
        timedOut_ = true;
    if (result < 0)
        return result;
    // A descriptor must say it is a string, hold its own two-byte header and
    // fit in what arrived: a shorter length would read past the buffer.
    if (result < 2 || buffer[1] != LIBUSB_DT_STRING || buffer[0] < 2 || buffer[0] > result)
        return LIBUSB_ERROR_IO;
    return buffer[0];
}

UsbText UsbStringReader::read(std::uint8_t index) {
    if (index == 0)
        return {};
    if (timedOut_)
        return {std::nullopt, LIBUSB_ERROR_TIMEOUT};
    std::array<unsigned char, DescriptorRoom> buffer{};
    if (!language_) {
        // String 0 lists the languages; the first one is asked for.
        const int length = request(0, 0, buffer.data());
        if (length < 0)
            return {std::nullopt, length};
        if (length < 4)
            return {std::nullopt, LIBUSB_ERROR_IO};
        language_ = static_cast<std::uint16_t>(buffer[2] | buffer[3] << 8);
    }
    const int length = request(index, *language_, buffer.data());
    if (length < 0)
        return {std::nullopt, length};
    std::string text =
        text::Utf8FromUtf16le(buffer.data() + 2, static_cast<std::size_t>(length) - 2);
    // Devices pad fixed-size strings (serials above all) with NULs.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return {std::move(text), 0};
}

} // namespace ridodi
