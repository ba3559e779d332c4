// The device listing against emulated devices: what a person choosing a
// device sees, and the texts that name a device to the library and to udev.
#include "UsbListing.h"
#include "Settings.h"
#include "support/UsbEmulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ridodi;
using namespace ridodi_test;

class UsbListing : public testing::Test {
protected:
    void SetUp() override { unsetenv("RIDODI_TIMEOUT_MS"); }
    void TearDown() override { unsetenv("RIDODI_TIMEOUT_MS"); }

    // Two ramp generators with the same ids behind one hub on port 4.
    UsbEmulator first_{UsbIdentity{0x1234, 0x5678, "EMU0001", 1, 2, "4.1"}};
    UsbEmulator second_{UsbIdentity{0x1234, 0x5678, "EMU0002", 1, 3, "4.2"}};
};

TEST_F(UsbListing, TwinsAreToldApartByPlaceAndSerial) {
    UsbEmulator other(UsbIdentity{0x1234, 0x9999, "X", 2, 5, "1"});
    // Plugged out of order: the listing goes by place.
    second_.plug();
    first_.plug();
    other.plug();

    const auto twins = listUsbDevices(0x1234, 0x5678);
    ASSERT_EQ(twins.size(), 2u);
    for (std::size_t i = 0; i < twins.size(); ++i) {
        const UsbDeviceInfo& device = twins[i];
        EXPECT_EQ(device.vendor, 0x1234);
        EXPECT_EQ(device.product, 0x5678);
        EXPECT_EQ(device.bus, 1);
        EXPECT_EQ(device.portPath, i == 0 ? "4.1" : "4.2");
        EXPECT_EQ(device.serial, i == 0 ? "EMU0001" : "EMU0002");
        EXPECT_EQ(device.manufacturer, "Emulated Instruments");
        EXPECT_EQ(device.productName, "Ramp generator");
        EXPECT_TRUE(device.accessible);
        EXPECT_EQ(device.problem, "");
    }
    // The setting names the device by its place, and reads back as that place.
    EXPECT_EQ(usbDeviceSetting(twins[1]), "usb:1234:5678@1-4.2");
    const auto setting = parseDeviceSetting(usbDeviceSetting(twins[1]));
    ASSERT_TRUE(setting.value);
    EXPECT_EQ(std::get<UsbDevice>(*setting.value).place, (UsbPlace{1, {4, 2}}));

    // Unfiltered, the hub and the device on bus 2 are there too; the hub
    // says its class, which the programs hide it by.
    const auto all = listUsbDevices();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(usbDeviceSetting(all.front()), "usb:1209:0001@1-4");
    EXPECT_EQ(all.front().deviceClass, 0x09);
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_EQ(all[i].deviceClass, 0) << "the ramp generator's interface tells its class";
    EXPECT_EQ(all.back().vendor, 0x1234);
    EXPECT_EQ(all.back().product, 0x9999);
    EXPECT_EQ(usbDeviceSetting(all.back()), "usb:1234:9999@2-1");
    EXPECT_EQ(listUsbDevices(0x1234, 0x9998).size(), 0u);
}

TEST_F(UsbListing, StringsThatCannotBeReadAreLeftOut) {
    UsbEmulator plain(UsbIdentity{0x1234, 0x5678, "", 1, 4, "5", "", ""});
    plain.plug();
    first_.plug();
    first_.ignoreStringRequests();
    // 127 characters make a 256-byte descriptor whose length byte reads 0:
    // shorter than its own header, so it is refused, never read past.
    UsbEmulator broken(UsbIdentity{0x1234, 0x5678, "", 1, 5, "6", "", std::string(127, 'x')});
    broken.plug();
    setenv("RIDODI_TIMEOUT_MS", "50", 1);

    const auto devices = listUsbDevices(0x1234, 0x5678);
    ASSERT_EQ(devices.size(), 3u);
    for (const UsbDeviceInfo& device : devices) {
        SCOPED_TRACE(device.portPath);
        EXPECT_FALSE(device.serial);
        EXPECT_FALSE(device.manufacturer);
        EXPECT_FALSE(device.productName);
        EXPECT_TRUE(device.accessible) << "it opens; it only says nothing";
    }
}

TEST_F(UsbListing, DeniedAccessSaysWhichCommandPrintsTheRule) {
    first_.plug();
    second_.plug();
    first_.denyAccess();
    const std::string seen = runWithoutRoot([] {
        std::string text;
        for (const UsbDeviceInfo& device : listUsbDevices(0x1234, 0x5678))
            text += device.portPath + (device.accessible ? " open " : " closed ") +
                    (device.accessDenied ? "denied " : "") + device.serial.value_or("-") + " " +
                    device.problem + "\n";
        return text;
    });
    EXPECT_EQ(seen,
              "4.1 closed denied - access denied: the udev rule is missing; 'rampctl udev-rule "
              "1234:5678' prints it\n"
              "4.2 open EMU0002 \n");
}

TEST(UsbNames, IdsSpecAndUdevRule) {
    EXPECT_EQ(usbIds(0x1D50, 0x6018), "1d50:6018");
    EXPECT_EQ(usbDeviceSetting({0x1D50, 0x6018, 12, "4.2.7", {}, false, {}, {}, true, {}}),
              "usb:1d50:6018@12-4.2.7");
    // A root hub has no port path; its ids name it.
    EXPECT_EQ(usbDeviceSetting({0x1D6B, 0x0002, 1, "", {}, false, {}, {}, true, {}}),
              "usb:1d6b:0002");
    // udev compares with sysfs, which writes the ids in lowercase.
    EXPECT_EQ(udevRuleLine(0xABCD, 0x00EF),
              R"(SUBSYSTEM=="usb", ATTRS{idVendor}=="abcd", ATTRS{idProduct}=="00ef", )"
              R"(TAG+="uaccess", GROUP="plugdev", MODE="0660")");
}

// The rule cmake --install writes for the build's default device is the line
// the library prints for any other device.
TEST(UsbNames, InstalledRuleIsThePrintedLine) {
    std::ifstream in(RIDODI_TEST_UDEV_RULES);
    ASSERT_TRUE(in) << RIDODI_TEST_UDEV_RULES;
    std::vector<std::string> rules;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.front() != '#')
            rules.push_back(line);
    EXPECT_EQ(rules, std::vector<std::string>{udevRuleLine(0x1D50, 0x6018)});
}

} // namespace
