// udev-rule on Windows, which has no udev: the device gets its access from
// the WinUSB driver instead, and the refusal says how to bind it.
#include "rampctl/Execute.h"

namespace rampctl {

Outcome UdevRule(const PrintUdevRule&) {
    Outcome outcome;
    outcome.failure =
        "udev-rule is for Linux; on Windows, bind the device to the WinUSB driver instead, "
        "e.g. with an INF file that names WinUSB for its vendor and product ids";
    return outcome;
}

} // namespace rampctl
