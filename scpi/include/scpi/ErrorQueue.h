#pragma once

#include "scpi/Error.h"

#include <cstddef>
#include <deque>

namespace scpi {

// One client's errors, oldest first, read one at a time by SYSTem:ERRor?.
// When it is full the newest entry becomes -350 "Queue overflow" and later
// errors are lost until a read makes room, as SCPI has it.
class ErrorQueue {
public:
    static constexpr std::size_t Capacity = 32;

    void Push(Error error);
    // The oldest error, or 0,"No error".
    Error Pop();
    std::size_t Count() const { return errors_.size(); }
    void Clear() { errors_.clear(); }

private:
    std::deque<Error> errors_;
};

} // namespace scpi
