/*
 * A bounded first-in, first-out queue of errors that keeps its last slot for the overflow mark.
 */
#include "scpi/ErrorQueue.h"

#include <utility>

namespace scpi {

void ErrorQueue::Push(Error error) {
    // With a Capacity of 4, three errors fit, the fourth becomes QueueOverflow, and further ones
    // are dropped until a Pop.
    if (errors_.size() < Capacity - 1) {
        errors_.push_back(std::move(error));
        return;
    }
    if (errors_.size() == Capacity - 1)
        errors_.push_back(MakeError(QueueOverflow));
}

Error ErrorQueue::Pop() {
    if (errors_.empty())
        return MakeError(NoError);
    Error oldest = std::move(errors_.front());
    errors_.pop_front();
    return oldest;
}

} // namespace scpi
