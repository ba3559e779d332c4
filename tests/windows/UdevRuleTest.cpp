// Windows has no udev: the command is refused, and says how the device gets
// its access there instead.
#include "rampctl/Execute.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsUdevRule, RefusedWithHowToBindTheDeviceToWinUsb) {
    for (const bool install : {false, true}) {
        rampctl::PrintUdevRule rule;
        rule.ids = {0x1D50, 0x6018};
        rule.install = install;
        const rampctl::Outcome outcome = rampctl::UdevRule(rule);
        EXPECT_FALSE(outcome.output);
        EXPECT_NE(outcome.failure.find("WinUSB"), std::string::npos) << outcome.failure;
    }
}

} // namespace
