#pragma once

#include "Status.h"

#include <cstdint>
#include <span>

namespace ridodi {

// One device the three calls can reach. Arguments arrive checked: the data
// spans are valid and at most 65535 bytes long.
class Backend {
public:
    virtual ~Backend() = default;

    virtual Status write(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                         std::span<const std::uint8_t> data) = 0;
    // Fills at most buffer.size() bytes and sets `received` to the count.
    virtual Status read(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        std::span<std::uint8_t> buffer, std::uint32_t& received) = 0;
    virtual Status setBoardRange(std::uint32_t range) = 0;
};

} // namespace ridodi
