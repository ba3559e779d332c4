// The device chooser: what it lists of two emulated ramp generators with the
// same ids behind one hub and of the simulated device, how it follows
// plugging, and the order in which a device is named. No test here calls
// the device library: a library that once opened USB keeps libusb's event
// monitor on the first emulated bus of the process.
#include "ChooserFixture.h"
#include "device/DeviceSetting.h"
#include "ui/DeviceStart.h"
#include "ui/RememberedDevice.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <optional>
#include <sys/stat.h>

namespace ui_test {
namespace {

TEST_F(ChooserOnEmulatedUsb, FollowsPluggingAndKeepsTheSelection) {
    ui::DeviceChooser chooser(Second, false);
    EXPECT_EQ(chooser.watching(), device::UsbWatcher::Mode::Hotplug);
    EXPECT_EQ(Selected(chooser), Second) << "the device named is selected";
    EXPECT_EQ(chooser.summary->text().toStdString(),
              "2 USB devices are attached. Hubs are not listed. The list follows plugging and "
              "unplugging.");

    UsbEmulator third(UsbIdentity{0x1d50, 0x6018, "RG3", 2, 4, "1"});
    third.plug();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.list->count() == 4; }, 5000));
    EXPECT_EQ(Specs(chooser), (std::vector<std::string>{First, Second, "usb:1d50:6018@2-1", "sim"}))
        << "the hub the twins sit behind is not listed";

    first.unplug();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.list->count() == 3; }, 5000));
    EXPECT_EQ(Specs(chooser), (std::vector<std::string>{Second, "usb:1d50:6018@2-1", "sim"}));
    EXPECT_EQ(Selected(chooser), Second);
    EXPECT_TRUE(chooser.summary->text().startsWith("2 USB devices are attached."));
}

// The row the focus makes current is no choice: after plugging, nothing is
// selected, Open stays off and Return opens nothing, however Remember is
// ticked. A row the user selects stays selected through plugging, and
// Return opens it and remembers it.
TEST_F(ChooserOnEmulatedUsb, AfterPluggingOnlyARowTheUserSelectedIsSelected) {
    ui::DeviceChooser chooser("", true);
    chooser.show();
    QApplication::setActiveWindow(&chooser);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    chooser.list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser.list->currentItem() != nullptr; }, 2000))
        << "the focus makes the first row current";
    EXPECT_EQ(Selected(chooser), "");

    second.unplug();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.list->count() == 2; }, 5000));
    EXPECT_EQ(Selected(chooser), "") << "the current row became no selection";
    EXPECT_FALSE(chooser.open->isEnabled());
    QTest::keyClick(chooser.list, Qt::Key_Return);
    EXPECT_TRUE(chooser.isVisible()) << "Return opens nothing while nothing is selected";
    EXPECT_EQ(chooser.result(), QDialog::Rejected);

    QTest::keyClick(chooser.list, Qt::Key_Down); // a row the user moves to is chosen
    EXPECT_EQ(Selected(chooser), First);
    second.plug();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.list->count() == 3; }, 5000));
    EXPECT_EQ(Selected(chooser), First);
    EXPECT_TRUE(chooser.open->isEnabled());

    QTest::keyClick(chooser.list, Qt::Key_Return);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    ASSERT_TRUE(chooser.choice());
    EXPECT_EQ(chooser.choice()->setting, First);
    EXPECT_EQ(ui::RememberedDevice(), First);
}

// Without a window manager (the offscreen platform has none) as with one:
// Return and Enter open the selected row, to the list or to the dialog;
// with no row selected they do nothing; Escape cancels.
TEST(ChooserKeys, ReturnOpensTheSelectedRowAndEscapeCancels) {
    TemporarySettings settings;
    device::UsbDeviceInfo generator;
    generator.setting = "usb:1d50:6018@3-2";
    generator.ids = "1d50:6018";
    generator.accessible = true;
    const auto lister = [&] { return std::vector<device::UsbDeviceInfo>{generator}; };
    struct Case {
        const char* name;
        bool toList;
        Qt::Key key;
        bool select;
        int result;
        bool stillOpen;
    };
    const Case cases[] = {
        {"Return in the list", true, Qt::Key_Return, true, QDialog::Accepted, false},
        {"Enter on the dialog", false, Qt::Key_Enter, true, QDialog::Accepted, false},
        {"Return on the dialog", false, Qt::Key_Return, true, QDialog::Accepted, false},
        {"Return with nothing selected", true, Qt::Key_Return, false, QDialog::Rejected, true},
        {"Escape", true, Qt::Key_Escape, true, QDialog::Rejected, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::DeviceChooser chooser("", false, lister);
        bool stillOpen = false;
        QTimer::singleShot(0, &chooser, [&] {
            if (c.select)
                Select(chooser, generator.setting);
            QTest::keyClick(c.toList ? static_cast<QWidget*>(chooser.list) : &chooser, c.key);
            stillOpen = chooser.isVisible();
            if (stillOpen)
                chooser.reject();
        });
        EXPECT_EQ(chooser.exec(), c.result);
        EXPECT_EQ(stillOpen, c.stillOpen);
        const auto choice = chooser.choice();
        EXPECT_EQ(choice ? choice->setting : "",
                  c.result == QDialog::Accepted ? generator.setting : "");
    }
}

// A FIFO in the settings file's place would block QSettings for good: the
// start finds nothing remembered, and remembering says why it cannot.
TEST(ChooserRemember, AFifoInPlaceOfTheSettingsFileHoldsNothingUp) {
    TemporarySettings settings;
    ASSERT_TRUE(QDir(settings.path()).mkpath("rampgen"));
    const QString file = settings.path() + "/rampgen/rampgen.ini";
    ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_EQ(ui::RememberedDevice(), "");
    EXPECT_EQ(ui::RememberDevice("sim"), file.toStdString() + " is not a regular file");
    EXPECT_EQ(ui::ForgetDevice(), file.toStdString() + " is not a regular file");
}

// Remember can fail: the settings' folder is a file, or their file a folder.
// The chooser says so in its window and stays open; Open again goes on, and
// nothing is left for the start to write.
TEST(ChooserRemember, ASettingsFileThatCannotBeWrittenIsToldInTheWindow) {
    struct Case {
        const char* name;
        const char* spoil; // made in the settings folder: "f:" a file, "d:" a folder
        const char* told;
    };
    const Case cases[] = {
        {"folder is a file", "f:rampgen",
         "This choice could not be remembered: %1/rampgen is a file, not a folder. Open again to "
         "go on without it; the next start will ask again."},
        {"file is a folder", "d:rampgen/rampgen.ini",
         "This choice could not be remembered: %1/rampgen/rampgen.ini is a folder, not a file. "
         "Open again to go on without it; the next start will ask again."},
        {"a sound folder", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporarySettings settings;
        const QString spoil = QString::fromLatin1(c.spoil);
        if (spoil.startsWith("f:"))
            QFile(settings.path() + "/" + spoil.mid(2)).open(QIODevice::WriteOnly);
        if (spoil.startsWith("d:"))
            QDir(settings.path()).mkpath(spoil.mid(2));

        ui::DeviceChooser chooser("", false, [] { return std::vector<device::UsbDeviceInfo>{}; });
        chooser.remember->setChecked(true);
        chooser.show();
        chooser.open->click();
        const QString told = *c.told ? QString::fromLatin1(c.told).arg(settings.path()) : QString();
        if (!told.isEmpty()) {
            EXPECT_TRUE(chooser.isVisible()) << "the chooser stays open to say it";
            EXPECT_TRUE(chooser.problem->isVisible());
            EXPECT_EQ(chooser.problem->text(), told);
            chooser.open->click();
        }
        EXPECT_FALSE(chooser.isVisible());
        ASSERT_TRUE(chooser.choice());
        EXPECT_EQ(chooser.choice()->setting, "sim");
        EXPECT_TRUE(chooser.choice()->kept) << "the start writes nothing more";
        if (told.isEmpty()) {
            EXPECT_EQ(ui::RememberedDevice(), "sim");
        }
    }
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
    hub.deviceClass = 0x09;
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
    EXPECT_EQ(RowText(chooser, "usb:1d6b:0002"), "(not listed)") << "a hub is no ramp generator";
    // The library's advice: the rule's own file, the reload, and a trigger of these ids only.
    const QString details = chooser.details->toPlainText();
    EXPECT_TRUE(details.contains(QString::fromStdString("\n" + rule + "\n")));
    EXPECT_TRUE(details.contains("/etc/udev/rules.d/70-ridodi-1d50-6018.rules\n"));
    EXPECT_TRUE(details.contains("\nsudo udevadm control --reload-rules\n"));
    EXPECT_TRUE(details.endsWith("--attr-match=idVendor=1d50 --attr-match=idProduct=6018"));
    EXPECT_TRUE(chooser.remember->isChecked()) << "a choice is remembered";
}

// With no USB device but hubs, the simulated device is selected, so Open
// works at once; once a device arrives that selection, never the user's,
// is dropped. A simulated device the user selected stays.
TEST(ChooserRows, TheSimulatedDeviceIsSelectedWhileItIsAllThereIs) {
    device::UsbDeviceInfo hub;
    hub.setting = "usb:1d6b:0002";
    hub.deviceClass = 0x09;
    device::UsbDeviceInfo generator;
    generator.setting = "usb:1d50:6018@3-2";
    std::vector<device::UsbDeviceInfo> attached{hub};
    ui::DeviceChooser chooser("", false, [&] { return attached; });
    EXPECT_EQ(Specs(chooser), std::vector<std::string>{"sim"});
    EXPECT_EQ(Selected(chooser), "sim");
    EXPECT_TRUE(chooser.open->isEnabled());
    EXPECT_TRUE(
        chooser.summary->text().startsWith("No USB device is attached. Hubs are not listed."));

    attached.push_back(generator);
    chooser.relist();
    EXPECT_EQ(Selected(chooser), "");
    EXPECT_FALSE(chooser.open->isEnabled());

    Select(chooser, "sim");
    attached.pop_back();
    chooser.relist();
    attached.push_back(generator);
    chooser.relist();
    EXPECT_EQ(Selected(chooser), "sim") << "the user's own selection";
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
