#include "scpi/DeviceJob.h"

#include <type_traits>

namespace scpi {

DeviceOutcome RunJob(device::DeviceLibrary& library, const DeviceJob& job) {
    DeviceOutcome outcome;
    for (const DeviceCall& call : job.calls) {
        const device::Status status = std::visit(
            [&](const auto& c) -> device::Status {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, WriteCall>) {
                    return library.Write(c.request);
                } else if constexpr (std::is_same_v<T, ReadCall>) {
                    device::ReadResult result = library.Read(c.request);
                    outcome.received = std::move(result.received);
                    return result.status;
                } else {
                    return library.SetBoardRange(c.code);
                }
            },
            call);
        if (outcome.status == 0)
            outcome.status = status;
    }
    for (const std::string& message : library.TakeMessages())
        outcome.reason += (outcome.reason.empty() ? "" : "; ") + message;
    return outcome;
}

} // namespace scpi
