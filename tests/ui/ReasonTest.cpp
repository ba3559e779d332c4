// The window on the real device library, started on a remembered USB device
// that is not attached: the strip reports 1167 as usual, and its tooltip
// says why, which device was remembered and how to choose again; plugging
// the device in makes the next call succeed.
#include "SimulatedDevice.h"
#include "TemporarySettings.h"
#include "support/UsbEmulator.h"
#include "ui/DeviceStart.h"
#include "ui/ProgramWindow.h"
#include "ui/RememberedDevice.h"
#include "ui/Unit1.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ui_test {
namespace {

using ridodi_test::UsbEmulator;
using ridodi_test::UsbIdentity;

TEST(RememberedDeviceNotAttached, TheTooltipSaysWhyAndHowToChooseAgain) {
    TemporarySettings settings;
    unsetenv("RIDODI_DEVICE");
    UsbEmulator other(UsbIdentity{0x1234, 0x5678, "EMU0001", 1, 2, "4.1"});
    other.plug();
    const std::string remembered = "usb:1234:5678@1-4.3";
    ui::RememberDevice(remembered);

    const ui::NamedDevice device = ui::DeviceAtStart({}, [](const std::string&, bool) {
        ADD_FAILURE() << "a remembered device is used all the same";
        return std::optional<ui::DeviceChoice>{};
    });
    ASSERT_EQ(device.source, ui::DeviceSource::Remembered);
    ui::ProgramWindow window(device);
    TForm1& form = window.form();

    const std::string note = "Device " + remembered +
                             ", the remembered choice. To choose another, "
                             "start rampgen with --choose-device, or name one with --device SPEC.";
    const std::string reason = "USB device 1234:5678 at 1-4.3 is not connected";
    form.stop1->click();
    EXPECT_EQ(form.SuccLabel->text(), "SuccLabel") << "a stop leaves the strip";
    EXPECT_EQ(form.SuccLabel->toolTip().toStdString(),
              "stop DAC 1: 1167: The device is not connected.\n" + reason + "\n\n" + note);

    // The library said it once; the next failure keeps it.
    form.ReadButton->click();
    EXPECT_EQ(form.SuccLabel->text(), "1167: The device is not connected.");
    EXPECT_EQ(form.SuccLabel->toolTip().toStdString(),
              "Read Configuration: 1167: The device is not connected.\n" + reason + "\n\n" + note);

    ridodi::SimulatedDevice answering;
    UsbEmulator plugged(UsbIdentity{0x1234, 0x5678, "EMU0003", 1, 4, "4.3"});
    plugged.setHandler(UsbEmulator::answerWith(answering));
    plugged.plug();
    form.stop1->click();
    EXPECT_EQ(form.SuccLabel->toolTip().toStdString(),
              "stop DAC 1: 0: The operation completed successfully.\n\n" + note);
    EXPECT_EQ(plugged.transfers().size(), 1u);
}

} // namespace
} // namespace ui_test
