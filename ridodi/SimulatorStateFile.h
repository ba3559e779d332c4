#pragma once

#include "SimulatedDevice.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ridodi {

// A named simulator's state as its file holds it: the device's state and
// the count of changes saved so far, framed by a magic, a format version and
// a checksum, so that a file cut short, overwritten or never ours is told
// apart from a state.
struct SavedSimulator {
    std::uint64_t changes = 0; // writes saved since the file was made
    SimulatedDevice::State device;
    bool operator==(const SavedSimulator&) const = default;
};

// The file's whole content, always of one size.
std::vector<std::uint8_t> encodeSimulator(const SavedSimulator& saved);

struct DecodedSimulator {
    std::optional<SavedSimulator> saved;
    std::string damage; // why there is none: "cut short", "checksum mismatch", ...
};
DecodedSimulator decodeSimulator(std::span<const std::uint8_t> bytes);

} // namespace ridodi
