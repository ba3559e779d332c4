// The WinUSB code's logic against a fake of the Windows calls: how devices
// are found and named, and what a stall, a timeout and an unplug do.
#include "FakeWinUsb.h"
#include "Messages.h"
#include "UsbBackend.h"
#include "UsbListing.h"
#include "WinUsbDevices.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const std::string Guid = "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
const std::string Controller = "PCIROOT(0)#PCI(1400)#USBROOT(0)";

fake_winusb::Device Ramp(const std::string& serial, const std::string& ports,
                         const std::string& controller = Controller) {
    fake_winusb::Device device;
    device.path = "\\\\?\\usb#vid_1d50&pid_6018#" +
                  (serial.empty() ? std::string("5&1a2b&0&2") : serial) + Guid;
    device.location = controller + ports;
    device.serial = serial;
    return device;
}

class WinUsb : public testing::Test {
protected:
    void SetUp() override {
        fake_winusb::reset();
        previous_ = ridodi::setMessageSink([this](const std::string& m) { messages.push_back(m); });
    }
    void TearDown() override {
        ridodi::setMessageSink(previous_);
        fake_winusb::reset();
    }

    std::unique_ptr<ridodi::Backend> Open(std::optional<std::string> serial = {},
                                          std::optional<ridodi::UsbPlace> place = {}) {
        return ridodi::makeUsbBackend({0x1D50, 0x6018, std::move(serial), std::move(place)}, 250,
                                      [this](const std::string& m) { messages.push_back(m); });
    }

    std::vector<std::string> messages;
    ridodi::MessageSink previous_;
};

TEST(WinUsbPaths, IdsFromTheInterfacePath) {
    EXPECT_EQ(ridodi::idsFromPath("\\\\?\\usb#vid_1d50&pid_6018#A1#{guid}"),
              (std::pair<std::uint16_t, std::uint16_t>{0x1D50, 0x6018}));
    EXPECT_EQ(ridodi::idsFromPath("\\\\?\\USB#VID_ABCD&PID_00EF#x#{guid}"),
              (std::pair<std::uint16_t, std::uint16_t>{0xABCD, 0x00EF}));
    for (const char* bad : {"\\\\?\\usb#root_hub30#4&1&0#{guid}", "\\\\?\\usb#vid_1d5&pid_6018#",
                            "\\\\?\\usb#vid_1d5x&pid_6018#", ""})
        EXPECT_FALSE(ridodi::idsFromPath(bad)) << bad;
}

// Buses in the order of their controllers; ports from the location paths;
// the list in the order of the sockets, not of enumeration.
TEST_F(WinUsb, EnumerationNamesBusesAndPortsAsOnLinux) {
    auto& all = fake_winusb::devices();
    all.push_back(Ramp("B2", "#USB(4)#USB(2)", "PCIROOT(0)#PCI(1D00)#USBROOT(0)"));
    all.push_back(Ramp("A1", "#USB(3)"));
    all.push_back(Ramp("", "#USB(1)#USB(7)"));
    all.back().openError = 50;                     // bound to another driver
    all.push_back(Ramp("C3", "#USB(5)#USBMI(0)")); // a function's location, not a device's
    all.back().openError = 5;                      // another program holds it
    fake_winusb::Device other;
    other.path = "\\\\?\\usb#root_hub30#4&2&0" + Guid;
    all.push_back(other);

    const auto listed = ridodi::listUsbDevices(0x1D50, 0x6018);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(ridodi::usbDeviceSetting(listed[0]), "usb:1d50:6018"); // no place Windows gave
    EXPECT_EQ(ridodi::usbDeviceSetting(listed[1]), "usb:1d50:6018@1-1.7");
    EXPECT_EQ(ridodi::usbDeviceSetting(listed[2]), "usb:1d50:6018@1-3");
    EXPECT_EQ(ridodi::usbDeviceSetting(listed[3]), "usb:1d50:6018@2-4.2");
    EXPECT_TRUE(listed[2].accessible);
    EXPECT_EQ(listed[2].serial, "A1");
    EXPECT_EQ(listed[2].manufacturer, "Bench Co.");
    EXPECT_EQ(listed[2].productName, "Ramp");
    EXPECT_FALSE(listed[1].accessible);
    EXPECT_EQ(listed[1].problem, "it is not bound to the WinUSB driver");
    EXPECT_TRUE(listed[1].serialUnknown); // a made-up instance id is no serial
    EXPECT_EQ(listed[0].problem, "another program has it open");
    EXPECT_EQ(listed[0].serial, "C3"); // unopened: the instance id is the serial
}

TEST_F(WinUsb, SerialAndPlacePickTheirDevice) {
    auto& all = fake_winusb::devices();
    all.push_back(Ramp("A1", "#USB(3)"));
    all.push_back(Ramp("B2", "#USB(4)"));
    all[1].reply = {0x42};
    std::vector<std::uint8_t> buffer(4);
    std::uint32_t received = 0;
    EXPECT_EQ(Open("B2")->read(0xC6, 0, 0, buffer, received), 0u);
    EXPECT_EQ(received, 1u);
    EXPECT_EQ(buffer[0], 0x42);
    EXPECT_EQ(all[1].timeoutMs, 250u); // the timeout is the control pipe's policy
    const std::vector<std::uint8_t> ramp{1, 2, 3};
    EXPECT_EQ(Open({}, ridodi::UsbPlace{1, {3}})->write(0xC6, 1, 2, ramp), 0u);
    ASSERT_EQ(all[0].transfers.size(), 1u);
    EXPECT_EQ(all[0].transfers[0].requestType, 0x40);
    EXPECT_EQ(all[0].transfers[0].data, ramp);
    EXPECT_EQ(Open("C3")->write(0xC6, 1, 2, ramp), 1167u);
    EXPECT_EQ(messages.back(), "USB device 1d50:6018 with serial 'C3' is not connected");
}

// Windows' codes go to the caller as they are: 31 for a stall, 121 for a
// timeout. The device stays open: the next call goes through.
TEST_F(WinUsb, StallAndTimeoutAreTheCallsOwnFailure) {
    fake_winusb::devices().push_back(Ramp("A1", "#USB(3)"));
    auto& device = fake_winusb::devices()[0];
    const auto backend = Open();
    std::vector<std::uint8_t> buffer(4);
    std::uint32_t received = 7;
    device.nextError = 31;
    EXPECT_EQ(backend->read(0xC6, 0, 0, buffer, received), 31u);
    EXPECT_EQ(received, 0u);
    device.nextError = 121;
    EXPECT_EQ(backend->write(0xC6, 0, 0, {}), 121u);
    EXPECT_EQ(backend->write(0xC6, 0, 0, {}), 0u);
    EXPECT_EQ(device.openCount, 1);
}

TEST_F(WinUsb, UnpluggedIsNotConnectedAndReplugReopens) {
    fake_winusb::devices().push_back(Ramp("A1", "#USB(3)"));
    auto& device = fake_winusb::devices()[0];
    const auto backend = Open();
    EXPECT_EQ(backend->write(0xC6, 0, 0, {}), 0u);
    device.plugged = false;
    EXPECT_EQ(backend->write(0xC6, 0, 0, {}), 1167u);
    EXPECT_EQ(backend->write(0xC6, 0, 0, {}), 1167u);
    EXPECT_EQ(messages, std::vector<std::string>{"USB device 1d50:6018 is not connected"});
    device.plugged = true;
    EXPECT_EQ(backend->write(0xC6, 0, 0, {}), 0u);
    EXPECT_EQ(device.openCount, 2);
}

TEST_F(WinUsb, ADeviceOnAnotherDriverSaysHowToBindIt) {
    fake_winusb::devices().push_back(Ramp("A1", "#USB(3)"));
    fake_winusb::devices()[0].openError = 50;
    EXPECT_EQ(Open()->write(0xC6, 0, 0, {}), 50u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("WinUSB"), std::string::npos) << messages[0];
}

} // namespace
