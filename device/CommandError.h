#pragma once

#include <stdexcept>

namespace device {

// A typed value that converts but cannot make a sound command (a tick rate of
// 0, a divisor that does not fit, a read buffer that cannot be served).
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace device
