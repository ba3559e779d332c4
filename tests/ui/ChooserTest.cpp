// The device chooser: what it lists of two emulated ramp generators with the
// same ids behind one hub and of the simulated device, how it follows
// plugging, and the order in which a device is named. No test here calls
// the device library: a library that once opened USB keeps libusb's event
// monitor on the first emulated bus of the process.
#include "ChooserFixture.h"
#include "device/DeviceSetting.h"
#include "ui/DeviceStart.h"
#include "ui/RememberedDevice.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <optional>

namespace ui_test {
namespace {

TEST_F(ChooserOnEmulatedUsb, FollowsPluggingAndKeepsTheSelection) {
    ui::DeviceChooser chooser(Second, false);
    EXPECT_EQ(chooser.watching(), device::UsbWatcher::Mode::Hotplug);
    EXPECT_EQ(chooser.list->currentItem()->data(Qt::UserRole).toString().toStdString(), Second)
        << "the device named is selected";
    EXPECT_TRUE(chooser.summary->text().startsWith("3 USB devices are attached."));

    UsbEmulator third(UsbIdentity{0x1d50, 0x6018, "RG3", 2, 4, "1"});
    third.plug();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.list->count() == 5; }, 5000));
    EXPECT_EQ(Specs(chooser),
              (std::vector<std::string>{Hub, First, Second, "usb:1d50:6018@2-1", "sim"}));

    first.unplug();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.list->count() == 4; }, 5000));
    EXPECT_EQ(Specs(chooser), (std::vector<std::string>{Hub, Second, "usb:1d50:6018@2-1", "sim"}));
    EXPECT_EQ(chooser.list->currentItem()->data(Qt::UserRole).toString().toStdString(), Second);
    EXPECT_TRUE(chooser.summary->text().startsWith("3 USB devices are attached."));
}

TEST(ChooserRows, ADeviceThisUserMayNotOpenShowsTheUdevRuleThatGrantsIt) {
    device::UsbDeviceInfo denied;
    denied.setting = "usb:1d50:6018@3-2";
    denied.ids = "1d50:6018";
    denied.vendor = 0x1D50;
    denied.product = 0x6018;
    denied.bus = 3;
    denied.portPath = "2";
    denied.problem = "access denied: the udev rule is missing";
    denied.accessDenied = true;
    device::UsbDeviceInfo hub;
    hub.setting = "usb:1d6b:0002";
    hub.ids = "1d6b:0002";
    hub.vendor = 0x1D6B;
    hub.product = 0x0002;
    hub.bus = 3;
    hub.accessible = true;
    ui::DeviceChooser chooser("usb:1d50:6018@3-2", true, [&] {
        return std::vector<device::UsbDeviceInfo>{hub, denied};
    });
    const std::string rule =
        R"(SUBSYSTEM=="usb", ATTRS{idVendor}=="1d50", ATTRS{idProduct}=="6018", )"
        R"(TAG+="uaccess", GROUP="plugdev", MODE="0660")";
    EXPECT_EQ(RowText(chooser, "usb:1d50:6018@3-2"),
              "USB device 1d50:6018\nserial unknown · bus 3, port 2 · access denied; this udev "
              "rule grants it:\n" +
                  rule);
    EXPECT_EQ(RowText(chooser, "usb:1d6b:0002"),
              "USB device 1d6b:0002\nno serial · bus 3, root hub · you may open it");
    // The library's advice: the rule's own file, the reload, and a trigger of these ids only.
    const QString details = chooser.details->toPlainText();
    EXPECT_TRUE(details.contains(QString::fromStdString("\n" + rule + "\n")));
    EXPECT_TRUE(details.contains("/etc/udev/rules.d/70-ridodi-1d50-6018.rules\n"));
    EXPECT_TRUE(details.contains("\nsudo udevadm control --reload-rules\n"));
    EXPECT_TRUE(details.endsWith("--attr-match=idVendor=1d50 --attr-match=idProduct=6018"));
    EXPECT_TRUE(chooser.remember->isChecked()) << "a choice is remembered";
}

// The window opens after the chooser has closed: that close must not end
// the program, as closing the last window would.
TEST(ChooserRows, ClosingTheChooserLeavesTheProgramRunning) {
    ui::DeviceChooser chooser("sim", false, [] { return std::vector<device::UsbDeviceInfo>{}; });
    QTimer::singleShot(0, chooser.open, &QPushButton::click);
    ASSERT_EQ(chooser.exec(), QDialog::Accepted);
    EXPECT_EQ(chooser.choice()->setting, "sim");
    QWidget window;
    window.show();
    QTimer::singleShot(50, [] { QCoreApplication::exit(42); });
    EXPECT_EQ(QCoreApplication::exec(), 42);
}

// --device, RIDODI_DEVICE, the remembered choice, the build's default.
TEST(DeviceNaming, TheFirstThatNamesADeviceWins) {
    struct Case {
        std::optional<std::string> commandLine;
        std::string environment, remembered, buildDefault;
        ui::DeviceSource source;
        std::string setting;
    };
    using S = ui::DeviceSource;
    const Case cases[] = {
        {"sim", "usb:1234:5678", "usb:1d50:6018", "usb:aaaa:bbbb", S::CommandLine, "sim"},
        {std::nullopt, "usb:1234:5678", "usb:1d50:6018", "sim", S::Environment, "usb:1234:5678"},
        {"", "", "usb:1d50:6018", "sim", S::Remembered, "usb:1d50:6018"},
        {std::nullopt, "", "", "sim", S::BuildDefault, "sim"},
        {std::nullopt, "", "", "", S::None, ""},
    };
    for (const Case& c : cases) {
        bool rememberedAsked = false;
        const ui::NamedDevice named = ui::FirstNamedDevice(
            c.commandLine, c.environment,
            [&] {
                rememberedAsked = true;
                return c.remembered;
            },
            c.buildDefault);
        EXPECT_EQ(named.source, c.source) << c.setting;
        EXPECT_EQ(named.setting, c.setting);
        EXPECT_EQ(rememberedAsked, c.source >= S::Remembered)
            << "the settings are read only when needed";
    }
}

class ChooseDeviceOption : public ::testing::Test {
protected:
    ChooseDeviceOption() { setenv("RIDODI_DEVICE", "usb:1234:5678", 1); }
    ~ChooseDeviceOption() override { unsetenv("RIDODI_DEVICE"); }
    TemporarySettings settings;
};

TEST_F(ChooseDeviceOption, OpensTheChooserOnTheNamedDeviceAndAnUntickedBoxForgets) {
    ui::RememberDevice("usb:1d50:6018");
    ui::CommandLine options;
    options.chooseDevice = true;
    const ui::NamedDevice chosen =
        ui::DeviceAtStart(options, [](const std::string& current, bool remembered) {
            EXPECT_EQ(current, "usb:1234:5678");
            EXPECT_TRUE(remembered);
            return std::optional<ui::DeviceChoice>{{"sim", false}};
        });
    EXPECT_EQ(chosen.source, ui::DeviceSource::Chooser);
    EXPECT_EQ(chosen.setting, "sim");
    EXPECT_EQ(ui::RememberedDevice(), "");
}

TEST_F(ChooseDeviceOption, CancelKeepsTheDeviceAsItWasNamed) {
    ui::RememberDevice("usb:1d50:6018");
    ui::CommandLine options;
    options.chooseDevice = true;
    const auto cancel = [](const std::string&, bool) { return std::optional<ui::DeviceChoice>{}; };
    const ui::NamedDevice named = ui::DeviceAtStart(options, cancel);
    EXPECT_EQ(named.source, ui::DeviceSource::Environment);
    EXPECT_EQ(named.setting, "usb:1234:5678");
    EXPECT_EQ(ui::RememberedDevice(), "usb:1d50:6018") << "Cancel changes nothing";

    // With nothing named, Cancel opens the window without a device.
    if (!device::BuildDefaultDevice().empty())
        return;
    unsetenv("RIDODI_DEVICE");
    ui::ForgetDevice();
    EXPECT_EQ(ui::DeviceAtStart({}, cancel).source, ui::DeviceSource::None);
}

TEST_F(ChooseDeviceOption, ARememberedTextThatNamesNoDeviceIsIgnored) {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "rampgen", "rampgen")
        .setValue("device", "usb:junk");
    EXPECT_EQ(ui::RememberedDevice(), "");
}

} // namespace
} // namespace ui_test
