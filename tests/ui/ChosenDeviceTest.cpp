// A choice in the device chooser, over two emulated ramp generators with the
// same ids and the simulated device, reaches the library (its trace and the
// chosen twin), is remembered, and opens the next start without the chooser.
// Alone in its process: the library reads RIDODI_DEVICE once.
#include "ChooserFixture.h"
#include "device/DeviceSetting.h"
#include "ui/DeviceStart.h"
#include "ui/ProgramWindow.h"
#include "ui/RememberedDevice.h"
#include "ui/Unit1.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

namespace ui_test {
namespace {

TEST_F(ChooserOnEmulatedUsb,
       ListsTheTwinsAndTheSimulatedDeviceAndTheRememberedChoiceOpensTheNextStart) {
    if (!device::BuildDefaultDevice().empty())
        GTEST_SKIP() << "this build names a default device, so no chooser opens";
    bool asked = false;
    const ui::NamedDevice device = ui::DeviceAtStart({}, [&](const std::string& current,
                                                             bool remembered) {
        asked = true;
        EXPECT_EQ(current, "");
        EXPECT_FALSE(remembered);
        ui::DeviceChooser chooser(current, remembered);
        EXPECT_EQ(Specs(chooser), (std::vector<std::string>{First, Second, "sim"}));
        EXPECT_EQ(RowText(chooser, Second), "Emulated Instruments Ramp generator (1234:5678)\n"
                                            "serial EMU0002 · bus 1, port 4.2 · you may open it");
        EXPECT_EQ(RowText(chooser, "sim").substr(0, 17), "Simulated device\n");
        EXPECT_FALSE(chooser.open->isEnabled()) << "nothing is chosen yet";

        Select(chooser, Second);
        EXPECT_TRUE(chooser.details->toPlainText().startsWith(
            QString::fromStdString("Device setting: " + Second)));
        chooser.remember->setChecked(true);
        chooser.open->click();
        return chooser.choice();
    });
    EXPECT_TRUE(asked) << "nothing named a device";
    EXPECT_EQ(device.source, ui::DeviceSource::Chooser);
    EXPECT_EQ(device.setting, Second);
    EXPECT_EQ(ui::RememberedDevice(), Second);

    // The library opens the chosen twin, and only it hears the window.
    const std::string trace = settings.path().toStdString() + "/trace";
    setenv("RIDODI_TRACE", trace.c_str(), 1);
    {
        ui::ProgramWindow window(device);
        TForm1& form = window.form();
        form.start1->click();
        const std::string note =
            "Device " + Second +
            ", chosen at start. To choose another, "
            "start rampgen with --choose-device, or name one with --device SPEC.";
        EXPECT_EQ(form.SuccLabel->toolTip().toStdString(),
                  "start DAC 1: 0: The operation completed successfully.\n\n" + note);
    }
    unsetenv("RIDODI_TRACE");
    EXPECT_TRUE(first.transfers().empty());
    ASSERT_EQ(second.transfers().size(), 1u);
    EXPECT_EQ(second.transfers()[0].setup.value, 1);
    EXPECT_EQ(second.transfers()[0].setup.index, 1);
    EXPECT_EQ(Lines(trace), (std::vector<std::string>{
                                "DACSetBoardRange range=0 status=50",
                                "GenericVendorWrite request=C6 value=0001 index=0001 size=0 "
                                "status=0 data=null",
                            }));

    // The next start is a new process, without the variable this one set.
    unsetenv("RIDODI_DEVICE");
    const ui::NamedDevice next = ui::DeviceAtStart({}, [](const std::string&, bool) {
        ADD_FAILURE() << "the chooser opened although a choice is remembered";
        return std::optional<ui::DeviceChoice>{};
    });
    EXPECT_EQ(next.source, ui::DeviceSource::Remembered);
    EXPECT_EQ(next.setting, Second);
}

} // namespace
} // namespace ui_test
