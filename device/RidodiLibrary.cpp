#include "device/RidodiLibrary.h"

#include "ridodi.h"

#include <utility>

namespace device {

namespace {
// Messages nobody takes (a program that only prints them, as the library
// does on standard error itself) must not pile up.
constexpr std::size_t KeptMessages = 32;
} // namespace

RidodiLibrary::RidodiLibrary() {
    RidodiSetMessageCallback(&RidodiLibrary::Hear, this);
}

RidodiLibrary::~RidodiLibrary() {
    RidodiSetMessageCallback(nullptr, nullptr);
}

void RidodiLibrary::Hear(const char* message, void* self) {
    auto& library = *static_cast<RidodiLibrary*>(self);
    const std::lock_guard lock(library.mutex_);
    if (library.messages_.size() == KeptMessages)
        library.messages_.erase(library.messages_.begin());
    library.messages_.emplace_back(message);
}

std::vector<std::string> RidodiLibrary::TakeMessages() {
    const std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
}

Status RidodiLibrary::GenericVendorWrite(std::uint32_t device, std::uint8_t request,
                                         std::uint16_t value, std::uint16_t index,
                                         std::uint32_t size, const std::uint8_t* data) {
    return ::GenericVendorWrite(device, request, value, index, size, data);
}

Status RidodiLibrary::GenericVendorRead(std::uint32_t device, std::uint8_t request,
                                        std::uint16_t value, std::uint16_t index,
                                        std::uint32_t* size, std::uint8_t* data) {
    return ::GenericVendorRead(device, request, value, index, size, data);
}

Status RidodiLibrary::DACSetBoardRange(std::uint32_t device, std::uint32_t range) {
    return ::DACSetBoardRange(device, range);
}

} // namespace device
