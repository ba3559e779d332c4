// The status strip's tooltip: the outcome of the latest device call of any
// button, with the library's reason, while the strip's caption and colour
// stay as the buttons that report left them.
#include "FormFixture.h"

#include <QPalette>
#include <QTextDocument>
#include <functional>
#include <string>

namespace ui_test {
namespace {

const QString NotConnected = "1167: The device is not connected.";
const std::string Unplugged = "USB device 1d50:6018 is not connected";

std::string Tip(const TForm1& form) {
    return form.SuccLabel->toolTip().toStdString();
}

using StripTooltipTest = FormTest;

TEST_F(StripTooltipTest, AFailedStopGivesItsStatusAndTheLibrarysReasonAndLeavesTheStrip) {
    const QColor stripColour = form->SuccLabel->palette().color(QPalette::Window);
    library.nextStatus = 1167;
    library.messages = {Unplugged};
    form->stop1->click();
    EXPECT_EQ(Tip(*form), "stop DAC 1: 1167: The device is not connected.\n" + Unplugged);
    EXPECT_EQ(form->SuccLabel->text(), "SuccLabel");
    EXPECT_EQ(form->SuccLabel->palette().color(QPalette::Window), stripColour);

    // The library said it once; the calls that keep failing the same way keep it.
    form->start0->click();
    EXPECT_EQ(Tip(*form), "start DAC 0: 1167: The device is not connected.\n" + Unplugged);
    form->ReadButton->click();
    EXPECT_EQ(form->SuccLabel->text(), NotConnected);
    EXPECT_EQ(Tip(*form), "Read Configuration: 1167: The device is not connected.\n" + Unplugged);

    // Another failure is not explained by it, and a success ends it.
    library.nextStatus = 31;
    form->Button2->click();
    EXPECT_EQ(Tip(*form), "start ALL DAC: 31: A device attached to the system is not functioning.");
    library.nextStatus = 1167;
    library.messages = {Unplugged};
    form->stop2->click();
    library.nextStatus = 0;
    form->stop2->click();
    EXPECT_EQ(Tip(*form), "stop DAC 2: 0: The operation completed successfully.");
    library.nextStatus = 1167;
    form->stop2->click();
    EXPECT_EQ(Tip(*form), "stop DAC 2: 1167: The device is not connected.");
}

struct NamedCall {
    const char* button;
    std::function<void(TForm1&)> press;
    const char* call;
};

TEST_F(StripTooltipTest, EveryButtonNamesItsCall) {
    const NamedCall calls[] = {
        {"ReadButton", [](TForm1& f) { f.ReadButton->click(); }, "Read Configuration"},
        {"WriteButton",
         [](TForm1& f) {
             f.WriteDataEdit->setText("12");
             f.WriteButton->click();
         },
         "low-level write"},
        {"FriendlyButton",
         [](TForm1& f) {
             f.DACNumEdit->setText("2");
             f.FriendlyButton->click();
         },
         "Output ramp now on DAC 2"},
        {"Button1", [](TForm1& f) { f.Button1->click(); }, "Load Ramp Data Only on DAC 2"},
        {"start2", [](TForm1& f) { f.start2->click(); }, "start DAC 2"},
        {"stop0", [](TForm1& f) { f.stop0->click(); }, "stop DAC 0"},
        {"Button2", [](TForm1& f) { f.Button2->click(); }, "start ALL DAC"},
        {"InitTickRateButton",
         [](TForm1& f) {
             f.HzEdit->setText("1000");
             f.InitTickRateButton->click();
         },
         "Init Global Tick at 1000 Hz"},
    };
    library.nextStatus = 50;
    for (const NamedCall& c : calls) {
        c.press(*form);
        EXPECT_EQ(Tip(*form), std::string(c.call) + ": 50: The request is not supported.")
            << c.button;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(StripTooltipTest, TheDevicesOriginIsTheLastParagraph) {
    const std::string note = "Device usb:1d50:6018@1-4.2, the remembered choice.";
    form->SetDeviceNote(note);
    EXPECT_EQ(Tip(*form), note);
    library.nextStatus = 1167;
    library.messages = {"first", "second"};
    form->stop0->click();
    EXPECT_EQ(Tip(*form),
              "stop DAC 0: 1167: The device is not connected.\nfirst\nsecond\n\n" + note);
}

// A tooltip whose first line looks like markup is shown as markup; the
// library's words must show as written, whatever a setting held.
TEST(StripTooltipMarkup, TheLibrarysWordsShowAsWritten) {
    testing_support::RecordingLibrary library;
    library.nextStatus = 1167;
    library.messages = {"RIDODI_DEVICE: 'usb:<b>' names no device"};
    TForm1 form(library);
    const QString atStart = form.SuccLabel->toolTip();
    EXPECT_TRUE(atStart.contains("usb:&lt;b&gt;")) << atStart.toStdString();
    EXPECT_FALSE(atStart.contains("<b>"));
    form.stop0->click(); // now the call leads, and Qt reads the whole as plain text
    EXPECT_FALSE(Qt::mightBeRichText(form.SuccLabel->toolTip()));
    EXPECT_EQ(Tip(form), "stop DAC 0: 1167: The device is not connected.\n"
                         "RIDODI_DEVICE: 'usb:<b>' names no device");
}

// The library says why no device answers on its first call, the start-up's
// board range, which no button made: the tooltip shows it at once and keeps
// it for the first button that fails the same way.
TEST(StripTooltipAtStart, TheStartsReasonIsShownAndKeptForTheFirstButton) {
    testing_support::RecordingLibrary library;
    library.nextStatus = 1167;
    const std::string noDevice = "no device named: set RIDODI_DEVICE=sim for the simulated ramp "
                                 "generator, or RIDODI_DEVICE=usb:VVVV:PPPP for a USB device";
    library.messages = {noDevice};
    TForm1 form(library);
    EXPECT_EQ(Tip(form), noDevice);
    form.stop1->click();
    EXPECT_EQ(Tip(form), "stop DAC 1: 1167: The device is not connected.\n" + noDevice);

    // A board range the USB device does not support is no failure worth a word.
    testing_support::RecordingLibrary usb;
    usb.nextStatus = 50;
    TForm1 onUsb(usb);
    EXPECT_EQ(Tip(onUsb), "");
}

} // namespace
} // namespace ui_test
