#include "ridodi/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace ridodi;

TEST(DeviceSetting, AcceptedForms) {
    EXPECT_TRUE(std::holds_alternative<NoDevice>(*parseDeviceSetting("").value));
    EXPECT_TRUE(std::holds_alternative<SimDevice>(*parseDeviceSetting("sim").value));

    const auto plain = std::get<UsbDevice>(*parseDeviceSetting("usb:1234:abCD").value);
    EXPECT_EQ(plain.vendor, 0x1234);
    EXPECT_EQ(plain.product, 0xABCD);
    EXPECT_FALSE(plain.serial);

    // Everything after the third colon is the serial, colons included.
    const auto withSerial = std::get<UsbDevice>(*parseDeviceSetting("usb:0000:FFFF:A1:b2").value);
    EXPECT_EQ(withSerial.vendor, 0x0000);
    EXPECT_EQ(withSerial.product, 0xFFFF);
    EXPECT_EQ(withSerial.serial, "A1:b2");
}

TEST(DeviceSetting, MalformedNamesTheBadText) {
    for (const char* bad : {"SIM", " sim", "sim ", "usb", "usb:", "usb:1234", "usb:1234:",
                            "usb:123:4567", "usb:12345:4567", "usb:1234:567", "usb:12g4:4567",
                            "usb:+123:4567", "usb:0x12:4567", "usb:1234:5678:", "hid:1234:5678"}) {
        const auto parsed = parseDeviceSetting(bad);
        EXPECT_FALSE(parsed.value) << bad;
        EXPECT_NE(parsed.error.find("'" + std::string(bad) + "'"), std::string::npos)
            << parsed.error;
    }
}

TEST(TimeoutSetting, WholeMillisecondsWithinLimits) {
    EXPECT_EQ(parseTimeoutMs("1").value, 1u);
    EXPECT_EQ(parseTimeoutMs("600000").value, 600000u);
    for (const char* bad : {"", "0", "600001", "-5", "10ms", " 10", "1e3", "99999999999"}) {
        const auto parsed = parseTimeoutMs(bad);
        EXPECT_FALSE(parsed.value) << bad;
        EXPECT_NE(parsed.error.find("'" + std::string(bad) + "'"), std::string::npos);
    }
}

class EnvironmentSettings : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"RIDODI_DEVICE", "RIDODI_TIMEOUT_MS", "RIDODI_TRACE"})
            unsetenv(name);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(EnvironmentSettings, EmptyDeviceMeansTheBuildDefault) {
    setenv("RIDODI_DEVICE", "", 1);
    const Settings settings = settingsFromEnvironment();
    const auto fromDefault = parseDeviceSetting(buildDefaultDevice());
    ASSERT_TRUE(fromDefault.value);
    EXPECT_EQ(settings.device.index(), fromDefault.value->index());
    EXPECT_EQ(settings.timeoutMs, DefaultTimeoutMs);
}

TEST_F(EnvironmentSettings, ReadsAllThree) {
    setenv("RIDODI_DEVICE", "usb:1234:5678", 1);
    setenv("RIDODI_TIMEOUT_MS", "250", 1);
    setenv("RIDODI_TRACE", "-", 1);
    const Settings settings = settingsFromEnvironment();
    EXPECT_TRUE(settings.error.empty()) << settings.error;
    EXPECT_TRUE(std::holds_alternative<UsbDevice>(settings.device));
    EXPECT_EQ(settings.timeoutMs, 250u);
    EXPECT_EQ(settings.trace, "-");
}

// A malformed timeout is said, but the device stays, with the default timeout
// bounding every wait.
TEST_F(EnvironmentSettings, BadTimeoutKeepsTheDeviceWithTheDefault) {
    setenv("RIDODI_DEVICE", "usb:1234:5678", 1);
    setenv("RIDODI_TIMEOUT_MS", "0", 1);
    const Settings settings = settingsFromEnvironment();
    EXPECT_TRUE(std::holds_alternative<UsbDevice>(settings.device));
    EXPECT_EQ(settings.timeoutMs, DefaultTimeoutMs);
    EXPECT_EQ(settings.error, "RIDODI_TIMEOUT_MS: '0' is no timeout; use whole milliseconds from "
                              "1 to 600000; the default 1000 ms is used");
}

} // namespace
