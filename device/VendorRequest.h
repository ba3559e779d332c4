#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace device {

using Bytes = std::vector<std::uint8_t>;

// One USB vendor control transfer. `data` absent means a command without a
// payload (null pointer, size 0); present but empty means a typed payload of
// no bytes (a valid pointer, size 0). For a read, `data` is the receive buffer.
struct VendorRequest {
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::optional<Bytes> data;

    bool operator==(const VendorRequest&) const = default;
};

} // namespace device
