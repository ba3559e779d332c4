// The ramp's picture beside the window: the popup over the ramp panel and the
// --preview window, on the recording fake. The picture's texts tell what it
// shows; the device is never asked for anything.
#include "FormFixture.h"
#include "TemporarySettings.h"
#include "ui/PicturePainter.h"
#include "ui/PreviewPopup.h"
#include "ui/PreviewWindow.h"
#include "ui/RampPreview.h"
#include "ui/toolkit/FormFont.h"

#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace ui_test {
namespace {

class PreviewTest : public FormTest {
protected:
    // The text of the phase label that starts with `phase`, if the picture has one.
    static std::optional<std::string> PhaseLabel(const ui::RampPreview& preview,
                                                 const std::string& phase) {
        if (!preview.picture())
            return std::nullopt;
        for (const plot::Text& text : preview.picture()->texts)
            if (text.role == plot::TextRole::PhaseLabel && text.text.rfind(phase + " ", 0) == 0)
                return text.text;
        return std::nullopt;
    }

    static void Type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    static void Send(QObject* to, QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(to, &event);
    }
};

TEST_F(PreviewTest, PopupShowsOverTheRampPanelAndHidesWhenThePointerLeavesIt) {
    const auto controls = form->findChildren<QWidget*>().size();
    ui::PreviewPopup popup(*form);
    EXPECT_EQ(form->findChildren<QWidget*>().size(), controls) << "the window gains no control";
    ShowActive();
    ASSERT_FALSE(popup.isVisible());

    QTest::mouseMove(form->AmplitudeEdit);
    ASSERT_TRUE(popup.isVisible());
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::ToolTip));
    EXPECT_FALSE(popup.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), form->focusWidget()) << "the focus stays";
    // The default fields: 5000, 100 and 30 ticks at 2500 Hz.
    EXPECT_EQ(PhaseLabel(*popup.preview(), "ramp-up"), "ramp-up 2 s");
    EXPECT_EQ(PhaseLabel(*popup.preview(), "hold"), "hold 40 ms");
    EXPECT_EQ(PhaseLabel(*popup.preview(), "ramp-down"), "ramp-down 12 ms");
    // Beside the window, clear of the panel.
    const QRect panel(form->GroupBox3->mapToGlobal(QPoint(0, 0)), form->GroupBox3->size());
    EXPECT_FALSE(popup.geometry().intersects(panel)) << "no field is covered while typing";
    EXPECT_LT(panel.top() - popup.geometry().bottom(), 10) << "next to the panel";

    QTest::mouseMove(form->GroupBox3, QPoint(300, 150)); // from a field to the bare panel
    EXPECT_TRUE(popup.isVisible());
    QTest::mouseMove(form.get(), form->InitTickRateButton->geometry().center());
    EXPECT_FALSE(popup.isVisible());
}

// Leaving a field for the group box around it is not leaving the panel; Qt
// tells the group box only when the pointer leaves the panel as a whole.
TEST_F(PreviewTest, OnlyLeavingTheGroupBoxHidesThePopup) {
    ui::PreviewPopup popup(*form);
    ShowActive();
    Send(form->BiasEdit, QEvent::HoverEnter);
    EXPECT_TRUE(popup.isVisible());
    Send(form->BiasEdit, QEvent::Leave);
    EXPECT_TRUE(popup.isVisible());
    Send(form->GroupBox3, QEvent::Leave);
    EXPECT_FALSE(popup.isVisible());
    Send(form->GroupBox3, QEvent::Enter);
    EXPECT_TRUE(popup.isVisible());
    form->hide();
    EXPECT_FALSE(popup.isVisible()) << "not left behind by a hidden window";
}

TEST_F(PreviewTest, PopupFollowsEachKeystrokeInTheRampFieldsAndTheTickRate) {
    ui::PreviewPopup popup(*form);
    ShowActive();
    QTest::mouseMove(form->RampDurationEdit);
    ASSERT_TRUE(popup.isVisible());
    const ui::RampPreview& preview = *popup.preview();

    Type(form->RampDurationEdit, "250");
    EXPECT_EQ(PhaseLabel(preview, "ramp-up"), "ramp-up 100 ms");
    QTest::keyClick(form->RampDurationEdit, Qt::Key_0);
    EXPECT_EQ(PhaseLabel(preview, "ramp-up"), "ramp-up 1 s") << "2500 ticks";
    Type(form->HzEdit, "5000");
    EXPECT_EQ(PhaseLabel(preview, "ramp-up"), "ramp-up 500 ms") << "at the rate the divisor gives";
    Type(form->HoldDurationEdit, "0");
    EXPECT_EQ(PhaseLabel(preview, "hold"), std::nullopt) << "a phase of no length has no label";
    // Past its 16 bits a field keeps its low bits, as the window's ramp record does.
    Type(form->RampDurationEdit, "65537");
    EXPECT_EQ(PhaseLabel(preview, "ramp-up"), "ramp-up 200 µs");
    EXPECT_TRUE(errors.empty());
}

// The window reports a bad ramp field in its error box, as it always has; the
// popup shows the same text and adds no box of its own. The tick rate has no
// handler in the window, so there the popup is the only one to tell.
TEST_F(PreviewTest, AFieldThatDoesNotConvertShowsItsErrorInPlaceOfThePlotAndNoSecondBox) {
    ui::PreviewPopup popup(*form);
    ShowActive();
    QTest::mouseMove(form->BiasEdit);
    const ui::RampPreview& preview = *popup.preview();
    const auto callsBefore = library.calls.size();

    struct Case {
        QLineEdit* TForm1::*field;
        QString text;
        QString shown;
        std::size_t windowErrors; // what the window itself reports
    };
    const Case cases[] = {
        {&TForm1::AmplitudeEdit, "49x", "'49x' is not a valid integer value.", 1},
        {&TForm1::OuttroDurationEdit, "", "'' is not a valid integer value.", 1},
        {&TForm1::HzEdit, "0", "Division by zero.", 0},
        {&TForm1::HzEdit, "5000000", "Tick rate must be between 62 and 4000000 Hz.", 0},
    };
    for (const Case& c : cases) {
        QLineEdit* field = form.get()->*c.field;
        SCOPED_TRACE(field->objectName().toStdString() + " = '" + c.text.toStdString() + "'");
        const QString good = field->text();
        errors.clear();
        field->setText(c.text);
        EXPECT_FALSE(preview.picture());
        EXPECT_EQ(preview.errorText(), c.shown);
        ASSERT_EQ(errors.size(), c.windowErrors);
        if (!errors.empty()) {
            EXPECT_EQ(errors.back(), c.shown) << "the window's box says the same";
        }
        field->setText(good);
        EXPECT_TRUE(preview.picture());
        EXPECT_TRUE(preview.errorText().isEmpty());
    }
    EXPECT_EQ(library.calls.size(), callsBefore) << "nothing is sent";
}

TEST_F(PreviewTest, PreviewWindowFollowsTheFieldsAndOpensWhereItWasLeft) {
    TemporarySettings settings;
    ShowActive();
    const auto callsBefore = library.calls.size();
    const QPoint left(40, 60);
    {
        ui::PreviewWindow window(*form);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(PhaseLabel(*window.preview(), "hold"), "hold 40 ms");
        form->HoldDurationEdit->setText("200");
        EXPECT_EQ(PhaseLabel(*window.preview(), "hold"), "hold 80 ms");
        window.move(left);
        window.close();
    }
    {
        ui::PreviewWindow window(*form);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.pos(), left);
        EXPECT_EQ(PhaseLabel(*window.preview(), "hold"), "hold 80 ms") << "caught up on show";
        window.move(left + QPoint(30, 20));
    } // still open as the program ends
    ui::PreviewWindow window(*form);
    window.show();
    EXPECT_EQ(window.pos(), left + QPoint(30, 20));
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose)) << "the main window ends the program";
    EXPECT_EQ(library.calls.size(), callsBefore) << "nothing is sent";
}

// Clicks and keys go where the user aims them; the popup gets out of the way
// of anything but the fields it plots.
TEST_F(PreviewTest, PopupHidesOnAClickOrAKeyOutsideTheFieldsItPlots) {
    ui::PreviewPopup popup(*form);
    ShowActive();
    EXPECT_TRUE(popup.testAttribute(Qt::WA_TransparentForMouseEvents));
    struct Case {
        const char* what;
        std::function<void()> act;
        bool staysShown;
    };
    const Case cases[] = {
        {"a click in a ramp field", [&] { QTest::mouseClick(form->BiasEdit, Qt::LeftButton); },
         true},
        {"a key in a ramp field", [&] { QTest::keyClick(form->BiasEdit, Qt::Key_5); }, true},
        {"a key in the tick rate", [&] { QTest::keyClick(form->HzEdit, Qt::Key_0); }, true},
        {"a click on a button", [&] { QTest::mouseClick(form->start0, Qt::LeftButton); }, false},
        {"a click in the read panel", [&] { QTest::mouseClick(form->ReadLenEdit, Qt::LeftButton); },
         false},
        {"a key in the write panel", [&] { QTest::keyClick(form->WriteDataEdit, Qt::Key_A); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send(form->GroupBox3, QEvent::Enter);
        ASSERT_TRUE(popup.isVisible());
        c.act();
        EXPECT_EQ(popup.isVisible(), c.staysShown);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewTest, PopupStaysHiddenWhereNoSideOfTheWindowHasRoom) {
    ShowActive();
    const QRect screen = form->screen()->availableGeometry();
    ui::PreviewPopup popup(*form);
    const QSize size = form->size();
    form->setGeometry(screen.adjusted(100, 60, -100, -60));
    Send(form->GroupBox3, QEvent::Enter);
    EXPECT_FALSE(popup.isVisible());

    form->setGeometry(QRect(screen.topLeft() + QPoint(10, 10), size));
    Send(form->GroupBox3, QEvent::Enter);
    ASSERT_TRUE(popup.isVisible());
    EXPECT_FALSE(popup.frameGeometry().intersects(form->frameGeometry()));
    EXPECT_GE(popup.width(), ui::PreviewPopup::SmallestSize.width());
    EXPECT_GE(popup.height(), ui::PreviewPopup::SmallestSize.height());
}

TEST_F(PreviewTest, APreviewOfAWrappingFieldSaysWhatIsSentAboveThePlot) {
    ui::PreviewPopup popup(*form);
    ShowActive();
    Send(form->GroupBox3, QEvent::Enter);
    ASSERT_TRUE(popup.isVisible());
    const ui::RampPreview& preview = *popup.preview();
    EXPECT_TRUE(preview.wrapNotice().isEmpty());
    const double plain = preview.picture()->height;
    form->OuttroDurationEdit->setText("300");
    EXPECT_EQ(preview.wrapNotice(), "ramp-down 300 is sent as 44 (its low 8 bits)");
    EXPECT_EQ(PhaseLabel(preview, "ramp-down"), "ramp-down 17.6 ms") << "44 ticks";
    EXPECT_LT(preview.picture()->height, plain) << "the notice takes its room above";
    EXPECT_FALSE(popup.grab().isNull());
    form->OuttroDurationEdit->setText("30");
    EXPECT_TRUE(preview.wrapNotice().isEmpty());
    EXPECT_EQ(preview.picture()->height, plain);
}

TEST_F(PreviewTest, PreviewWindowOpensBesideTheWindowWithoutCoveringIt) {
    TemporarySettings settings;
    ShowActive();
    ui::PreviewWindow window(*form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(window.frameGeometry().intersects(form->frameGeometry()));
    EXPECT_TRUE(form->screen()->availableGeometry().contains(window.frameGeometry()));
}

// A stored geometry comes back on the screen, whatever was stored; a settings
// file that is not a readable file is left alone, and the window opens beside
// the main window as on a first start.
TEST_F(PreviewTest, PreviewWindowComesBackOnTheScreenWhateverWasStored) {
    ShowActive();
    const QRect screen = form->screen()->availableGeometry();
    struct Case {
        const char* what;
        std::function<void(const QString& file)> spoil;
        std::optional<QRect> expected; // nothing: placed beside the main window
    };
    const auto store = [](const QVariant& value) {
        return [value](const QString&) {
            QSettings(QSettings::IniFormat, QSettings::UserScope, "rampgen", "rampgen")
                .setValue("preview/geometry", value);
        };
    };
    const Case cases[] = {
        {"as left", store(QRect(12, 12, 500, 300)), QRect(12, 12, 500, 300)},
        {"oversized", store(QRect(0, 0, 99999, 99999)), screen},
        {"off-screen", store(QRect(90000, 90000, 500, 300)),
         QRect(screen.bottomRight() - QPoint(499, 299), QSize(500, 300))},
        {"negative", store(QRect(-50, -40, 500, 300)), QRect(screen.topLeft(), QSize(500, 300))},
        {"negative size", store(QRect(10, 10, -500, 300)), std::nullopt},
        {"a FIFO",
         [](const QString& file) {
             ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
         },
         std::nullopt},
        {"a folder", [](const QString& file) { ASSERT_TRUE(QDir().mkpath(file)); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporarySettings settings;
        ASSERT_TRUE(QDir().mkpath(settings.path() + "/rampgen"));
        const QString file = settings.path() + "/rampgen/rampgen.ini";
        c.spoil(file);
        {
            ui::PreviewWindow window(*form);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            const QRect shown(window.pos(), window.size());
            if (c.expected) {
                EXPECT_EQ(shown, *c.expected);
            } else {
                EXPECT_FALSE(window.frameGeometry().intersects(form->frameGeometry()));
            }
            window.close();
        }
        struct stat status {};
        ASSERT_EQ(stat(QFile::encodeName(file).constData(), &status), 0);
        if (S_ISREG(status.st_mode)) {
            ui::PreviewWindow again(*form);
            EXPECT_TRUE(screen.contains(QRect(again.pos(), again.size()))) << "saved back as shown";
        }
    }
}

// In the window's face at scale 1, the outline face at any other scale (run
// again at scale 2 by CTest), each text no wider than the room the layout
// kept for it, so neighbouring labels never run into each other.
TEST_F(PreviewTest, TextsAreDrawnInTheWindowsFaceWithinTheirRoom) {
    ui::PreviewPopup popup(*form);
    // At scale 2 the test screen is too small for the window to hover over.
    popup.showNear(QPoint(0, 0));
    const qreal scale = popup.devicePixelRatioF();
    const QString face = toolkit::FormFont(scale).family();
    const QString outline = toolkit::OutlineFormFont(11).family();
    if (scale != 1.0) {
        EXPECT_EQ(face, outline);
    }

    struct Fields {
        const char* bias;
        const char* amplitude;
        const char* rampUp;
        const char* hold;
        const char* rampDown;
        const char* hz;
    };
    const Fields ramps[] = {
        {"0", "4999", "5000", "100", "30", "2500"},
        {"65000", "65535", "65535", "65535", "255", "62"}, // long numbers, saturated
        {"100", "200", "1", "1", "1", "4000000"},          // phases of one tick, in ns
        {"0", "0", "0", "0", "0", "2500"},                 // a ramp of no length
    };
    for (const Fields& r : ramps) {
        SCOPED_TRACE(std::string(r.amplitude) + " / " + r.rampUp + " at " + r.hz);
        form->BiasEdit->setText(r.bias);
        form->AmplitudeEdit->setText(r.amplitude);
        form->RampDurationEdit->setText(r.rampUp);
        form->HoldDurationEdit->setText(r.hold);
        form->OuttroDurationEdit->setText(r.rampDown);
        form->HzEdit->setText(r.hz);
        ASSERT_TRUE(popup.preview()->picture());
        for (const plot::Text& text : popup.preview()->picture()->texts) {
            SCOPED_TRACE(text.text);
            const QFont font = ui::PictureFont(text, scale);
            EXPECT_TRUE(font.family() == face || font.family() == outline);
            const QRectF drawn = ui::DrawnBounds(text, scale);
            const plot::Rect room = plot::TextBounds(text);
            const qreal length = text.vertical ? drawn.height() : drawn.width();
            EXPECT_LE(length, (text.vertical ? room.height : room.width) + 0.5);
        }
    }
    EXPECT_FALSE(popup.grab().isNull());
}

} // namespace
} // namespace ui_test
