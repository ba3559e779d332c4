/*
 * Carries each request to libridodi, through the handle of a device that Open opened or, without a
 * handle, through the library's calls that take DeviceSelector. The default constructor and Open
 * both set up the message callback before a device call can be made. Messages are kept per thread,
 * so TakeMessages has to run on the thread that made the call.
 */
#include "device/RidodiLibrary.h"

#include "device/AmbiguousDevice.h"
#include "device/LibraryMessages.h"
#include "ridodi.h"
#include "text/ConversionError.h"

#include <algorithm>
#include <utility>

namespace device {

namespace {
// A typed payload of no bytes still passes a valid pointer; an empty vector's
// data() may be null, which would read as "no payload".
std::uint8_t emptyBuffer[1] = {0};
} // namespace

RidodiLibrary::RidodiLibrary() {
    LibraryMessages::Instance();
}

RidodiLibrary::RidodiLibrary(RidodiDevice* handle) : handle_(handle) {}

RidodiLibrary::~RidodiLibrary() {
    RidodiClose(handle_);
}

// Both refusals come before the library is asked to open anything. An ambiguous setting throws and
// leaves status untouched; a failed open returns null with the library's status.
std::unique_ptr<RidodiLibrary> RidodiLibrary::Open(const std::string& setting, Status& status) {
    text::RefuseNulBytes(setting);
    RefuseAmbiguousDevice(setting);
    LibraryMessages::Instance();
    RidodiDevice* handle = nullptr;
    status = RidodiOpen(setting.c_str(), &handle);
    if (status != RIDODI_STATUS_SUCCESS)
        return nullptr;
    return std::unique_ptr<RidodiLibrary>(new RidodiLibrary(handle));
}

Status RidodiLibrary::Write(const VendorRequest& request) {
    // No payload goes out as a null pointer, an empty one as a valid pointer with size 0.
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (request.data) {
        data = request.data->empty() ? emptyBuffer : request.data->data();
        size = static_cast<std::uint32_t>(request.data->size());
    }
    if (handle_ != nullptr)
        return RidodiWrite(handle_, request.request, request.value, request.index, size, data);
    return GenericVendorWrite(DeviceSelector, request.request, request.value, request.index, size,
                              data);
}

ReadResult RidodiLibrary::Read(const VendorRequest& request) {
    Bytes buffer = request.data.value_or(Bytes{});
    const auto capacity = static_cast<std::uint32_t>(buffer.size());
    // Goes in as the room in the buffer and comes back as the number of bytes read. The room is
    // the size of the request's data, or 0 without data.
    std::uint32_t count = capacity;
    std::uint8_t* data = buffer.empty() ? emptyBuffer : buffer.data();
    ReadResult result;
    result.status =
        handle_ != nullptr
            ? RidodiRead(handle_, request.request, request.value, request.index, &count, data)
            : GenericVendorRead(DeviceSelector, request.request, request.value, request.index,
                                &count, data);
    if (result.status == RIDODI_STATUS_SUCCESS) {
        // Never trust a count beyond the buffer we handed over.
        buffer.resize(std::min(count, capacity));
        // A failed read skips this, so its result carries no bytes.
        result.received = std::move(buffer);
    }
    return result;
}

Status RidodiLibrary::SetBoardRange(std::uint32_t range) {
    if (handle_ != nullptr)
        return RidodiSetBoardRange(handle_, range);
    return DACSetBoardRange(DeviceSelector, range);
}

std::vector<std::string> RidodiLibrary::TakeMessages() {
    return LibraryMessages::Instance().Take();
}

} // namespace device
