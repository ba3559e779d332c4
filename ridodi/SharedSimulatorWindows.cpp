// "sim:NAME" on Windows: refused at each call with one message, so a script
// that names a shared simulator stops at its first line instead of driving
// a private one unawares.
#include "SharedSimulator.h"

namespace ridodi {

Status SharedSimulator::write(std::uint8_t, std::uint16_t, std::uint16_t,
                              std::span<const std::uint8_t>) {
    sayOnce(simulatorFolder(true).error);
    return status::NotSupported;
}

Status SharedSimulator::read(std::uint8_t, std::uint16_t, std::uint16_t, std::span<std::uint8_t>,
                             std::uint32_t& received) {
    received = 0;
    sayOnce(simulatorFolder(true).error);
    return status::NotSupported;
}

Status SharedSimulator::setBoardRange(std::uint32_t) {
    sayOnce(simulatorFolder(true).error);
    return status::NotSupported;
}

} // namespace ridodi
