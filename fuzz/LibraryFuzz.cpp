// The three exported functions of libridodi.so called with arbitrary
// arguments, tracing, on the simulated device. A call whose buffer holds the
// size it claims must never crash and never answer 87 (the simulator
// answers 0 or a stall); a read must not report more than its capacity nor
// write past what it reports. A call the library must refuse (another
// selector, a size above 65535, a null pointer with a size, a null size)
// must return 87 without touching the buffer: it is poisoned for the call,
// so AddressSanitizer stops at any read or write of it, the trace's included.
// A size larger than its buffer with otherwise sound arguments is a fault
// of the caller that no library can see, so it is not tried.
//
// Input, repeated: op (kind in bits 0-1; bit 2 the right selector, bit 3 a
// null data pointer, bit 4 a null size pointer, bit 5 a size that fits the
// buffer), selector (4 bytes), request (1), value (2), index (2), buffer
// length (2), claimed size (4), then for a write the payload.
#include "FuzzInput.h"
#include "ridodi.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint32_t InvalidParameter = 87;
constexpr std::uint32_t Stall = 31;
constexpr std::uint32_t MaxTransferSize = 0xFFFF;
constexpr std::uint8_t Sentinel = 0xA5;

// The caller's memory: exactly `length` bytes, guarded by AddressSanitizer
// on both sides (one byte is allocated for an empty buffer, so the pointer
// is not null).
class Buffer {
public:
    explicit Buffer(std::size_t length)
        : bytes_(std::max<std::size_t>(length, 1), Sentinel), length_(length) {}
    std::uint8_t* data() { return bytes_.data(); }
    std::size_t length() const { return length_; }
    void poison() { ASAN_POISON_MEMORY_REGION(bytes_.data(), bytes_.size()); }
    void unpoison() { ASAN_UNPOISON_MEMORY_REGION(bytes_.data(), bytes_.size()); }
    bool untouchedFrom(std::size_t from) const {
        return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(from, length_)),
                           bytes_.begin() + static_cast<std::ptrdiff_t>(length_),
                           [](std::uint8_t b) { return b == Sentinel; });
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t length_;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("RIDODI_DEVICE", "sim", 1);
    setenv("RIDODI_TRACE", "/dev/null", 1); // every line is formatted and written
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    while (!in.empty()) {
        const std::uint8_t op = in.u8();
        const std::uint32_t given = in.u32();
        const std::uint32_t device = (op & 0x04) != 0 ? DeviceSelector : given;
        const bool nullData = (op & 0x08) != 0;
        const bool nullSize = (op & 0x10) != 0;
        const std::uint8_t request = in.u8();
        const std::uint16_t value = in.u16();
        const std::uint16_t index = in.u16();
        Buffer buffer(in.u16());
        const std::uint32_t drawn = in.u32();
        const std::uint32_t claimed =
            (op & 0x20) != 0 ? static_cast<std::uint32_t>(drawn % (buffer.length() + 1)) : drawn;
        std::uint8_t* const pointer = nullData ? nullptr : buffer.data();
        const bool wrongDevice = device != DeviceSelector;

        if ((op & 3) == 2) {
            const std::uint32_t result = DACSetBoardRange(device, given ^ drawn);
            require(wrongDevice ? result == InvalidParameter : result == 0);
            continue;
        }
        const bool read = (op & 3) == 1;
        const bool mustRefuse = wrongDevice || claimed > MaxTransferSize ||
                                (claimed > 0 && nullData) || (read && nullSize);
        const bool fits = nullData ? claimed == 0 : claimed <= buffer.length();
        if (!mustRefuse && !fits)
            continue;
        if (!read)
            for (std::size_t i = 0; i < buffer.length(); ++i)
                buffer.data()[i] = in.u8();

        if (mustRefuse)
            buffer.poison();
        std::uint32_t sizeInOut = claimed;
        const std::uint32_t result =
            read ? GenericVendorRead(device, request, value, index, nullSize ? nullptr : &sizeInOut,
                                     pointer)
                 : GenericVendorWrite(device, request, value, index, claimed, pointer);
        buffer.unpoison();

        if (mustRefuse) {
            require(result == InvalidParameter);
            if (read && !nullSize)
                require(sizeInOut == 0);
            continue;
        }
        require(result == 0 || result == Stall);
        if (read) {
            require(sizeInOut <= claimed);
            require(buffer.untouchedFrom(sizeInOut));
        }
    }
    return 0;
}
