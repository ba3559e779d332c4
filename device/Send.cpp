#include "device/Send.h"

#include "ridodi.h"

#include <algorithm>
#include <utility>

namespace device {

namespace {
// A typed payload of no bytes still passes a valid pointer; an empty vector's
// data() may be null, which would read as "no payload".
std::uint8_t emptyBuffer[1] = {0};
} // namespace

Status SendWrite(DeviceLibrary& library, const VendorRequest& request) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (request.data) {
        data = request.data->empty() ? emptyBuffer : request.data->data();
        size = static_cast<std::uint32_t>(request.data->size());
    }
    return library.GenericVendorWrite(DeviceSelector, request.request, request.value, request.index,
                                      size, data);
}

ReadResult SendRead(DeviceLibrary& library, VendorRequest request) {
    // The request owns the receive buffer; take it rather than copy it.
    Bytes buffer = request.data ? std::move(*request.data) : Bytes{};
    const auto capacity = static_cast<std::uint32_t>(buffer.size());
    std::uint32_t count = capacity;
    ReadResult result;
    result.status =
        library.GenericVendorRead(DeviceSelector, request.request, request.value, request.index,
                                  &count, buffer.empty() ? emptyBuffer : buffer.data());
    if (result.status == 0) {
        // Never trust a count beyond the buffer we handed over.
        buffer.resize(std::min(count, capacity));
        result.received = std::move(buffer);
    }
    return result;
}

} // namespace device
