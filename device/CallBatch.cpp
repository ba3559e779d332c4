/*
 * Runs a list of device calls in order and folds their results into one outcome. A failure does
 * not stop the list; the first one fixes the status and the messages, while a batch without
 * failures keeps the messages of every call. For statuses 0, 5, 7 the outcome is 5 with the second
 * call's messages alone.
 */
#include "device/CallBatch.h"

#include "text/Joined.h"

#include <utility>

namespace device {

namespace {

struct Caller {
    DeviceLibrary& library;
    Bytes& received;

    Status operator()(const WriteCall& call) const { return library.Write(call.request); }
    Status operator()(const ReadCall& call) const {
        ReadResult result = library.Read(call.request);
        // Each read replaces the bytes of the one before, so the outcome holds the last read's.
        received = std::move(result.received);
        return result.status;
    }
    Status operator()(const BoardRangeCall& call) const { return library.SetBoardRange(call.code); }
};

} // namespace

BatchOutcome RunCalls(DeviceLibrary& library, const DeviceCalls& calls) {
    BatchOutcome outcome;
    std::vector<std::string> said;
    for (const DeviceCall& call : calls) {
        const Status status = std::visit(Caller{library, outcome.received}, call);
        // Taken after every call, even when dropped, so the next call's messages are its own.
        std::vector<std::string> messages = library.TakeMessages();
        if (status != 0 && outcome.status == 0) {
            outcome.status = status;
            outcome.messages = std::move(messages);
        } else if (outcome.status == 0) {
            for (std::string& message : messages)
                said.push_back(std::move(message));
        }
    }
    if (outcome.status == 0)
        outcome.messages = std::move(said);
    return outcome;
}

std::string BatchOutcome::reason() const {
    return JoinedMessages(messages);
}

std::string JoinedMessages(const std::vector<std::string>& messages) {
    return text::Joined(messages, "; ");
}

DeviceCalls Writes(const std::vector<VendorRequest>& requests) {
    DeviceCalls calls;
    for (const VendorRequest& request : requests)
        calls.push_back(WriteCall{request});
    return calls;
}

} // namespace device
