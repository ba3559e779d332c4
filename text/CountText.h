#pragma once

#include <cstdint>
#include <string>

namespace text {

// A byte count as shown in the window: uppercase hexadecimal, at least two
// digits (9 -> "09", 300 -> "12C").
std::string CountText(std::uint32_t count);

} // namespace text
