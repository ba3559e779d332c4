// The build's default device arrives as written, whatever it holds. This test
// builds the settings parser again with a default full of C syntax (see
// tests/ridodi/CMakeLists.txt).
#include "Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace ridodi;

constexpr std::string_view Serial = R"(A\x41"q'\;x%s<>&|`)";

TEST(BuildDefaultDevice, ArrivesAsWritten) {
    EXPECT_EQ(buildDefaultDevice(), "usb:1234:5678:" + std::string(Serial));

    unsetenv("RIDODI_DEVICE");
    const Settings settings = settingsFromEnvironment();
    EXPECT_EQ(settings.error, "");
    ASSERT_TRUE(std::holds_alternative<UsbDevice>(settings.device));
    EXPECT_EQ(std::get<UsbDevice>(settings.device).serial, Serial);
}

} // namespace
