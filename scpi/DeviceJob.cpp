/*
 * Runs a job's calls on the device library and packs the result as a DeviceOutcome.
 */
#include "scpi/DeviceJob.h"

#include <utility>

namespace scpi {

DeviceOutcome RunJob(device::DeviceLibrary& library, const DeviceJob& job) {
    device::BatchOutcome sent = device::RunCalls(library, job.calls);
    return {sent.status, std::move(sent.received), sent.reason()};
}

} // namespace scpi
