// The window as a desktop sees it: keys, resizing, closing and the error box.
#include "FormFixture.h"

#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

namespace ui_test {
namespace {

using WindowTest = FormTest;

// Index 0 of library.calls holds the board range call made at start-up, so the three Returns must
// show up as calls 1 to 3.
TEST_F(WindowTest, EnterInAnEditPressesTheDefaultButtonButAFocusedButtonTakesItItself) {
    ShowActive();
    QSignalSpy output(form->FriendlyButton, &QPushButton::clicked);
    QSignalSpy start1(form->start1, &QPushButton::clicked);

    for (QLineEdit* edit : {form->AmplitudeEdit, form->ReqEdit, form->HzEdit}) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
    }
    EXPECT_EQ(output.count(), 3);
    ASSERT_EQ(library.calls.size(), 4u); // after start-up's board range
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(library.calls[i].value, 1) << "Output ramp now";
        EXPECT_EQ(library.calls[i].size, 9u);
    }

    // With the focus on a button, Return clicks that button alone: start1 counts 1 while the
    // output spy stays at 3.
    form->start1->setFocus();
    ASSERT_TRUE(form->start1->hasFocus());
    QTest::keyClick(form->start1, Qt::Key_Return);
    EXPECT_EQ(start1.count(), 1);
    EXPECT_EQ(output.count(), 3);

    form->BiasEdit->setFocus();
    // The keypad's Enter is a key code of its own, apart from Return, so it is pressed here to
    // cover both.
    QTest::keyClick(form->BiasEdit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(output.count(), 4) << "the default button is back once the button loses the focus";
}

// Under an X server with no window manager the window is never activated. Its
// show still hands ReadButton a focus-in, which marks that button as the
// dialog's default, and no focus-out ever takes the mark away again: clicks
// into edits only move the window's own focus.
TEST_F(WindowTest, EnterInAnEditRunsOutputRampNowInAWindowNeverActivated) {
    form->show(); // and no event loop, so the activation never arrives
    ASSERT_FALSE(form->isActiveWindow());
    ASSERT_TRUE(form->ReadButton->isDefault()) << "the mark Enter must not follow";
    // Dropping the start-up call lets the counts below start at zero: four edits, four calls.
    library.calls.clear();

    for (QLineEdit* edit :
         {form->AmplitudeEdit, form->BiasEdit, form->WriteDataEdit, form->HzEdit}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setFocus(Qt::MouseFocusReason);
        // The key goes to the window's own focus widget, because QApplication::focusWidget() is
        // null while no window is active.
        ASSERT_EQ(form->focusWidget(), edit);
        QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    }
    ASSERT_EQ(library.calls.size(), 4u);
    for (const auto& call : library.calls) {
        EXPECT_EQ(call.kind, testing_support::RecordingLibrary::Kind::Write) << "not a read";
        EXPECT_EQ(call.value, 1) << "Output ramp now";
        EXPECT_EQ(call.size, 9u);
    }
    EXPECT_EQ(form->ReadLenEdit->text(), "16");

    form->start1->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    ASSERT_EQ(library.calls.size(), 5u);
    EXPECT_EQ(library.calls.back().index, 1) << "a focused button still takes Enter itself";
}

// A QDialog rejects itself on Escape by default, which would hide the window. The key is sent once
// through an edit, which may pass it up to its parents, and once straight to the form. Visibility
// is the telling check, since a rejected dialog's result is 0 as well.
TEST_F(WindowTest, EscapeDoesNotCloseTheWindow) {
    ShowActive();
    form->AmplitudeEdit->setFocus();
    QTest::keyClick(form->AmplitudeEdit, Qt::Key_Escape);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->result(), 0);
}

TEST_F(WindowTest, OpensAtTheCentreOfTheScreenWithTheFirstControlOfTheTabOrderFocused) {
    ShowActive();
    // The frame's centre is compared with that of the area left free by panels, not of the whole
    // screen. The tolerance is 2 pixels across and down together, which leaves room for integer
    // halving.
    const QPoint offset =
        form->frameGeometry().center() - form->screen()->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
    EXPECT_EQ(QApplication::focusWidget(), form->ReadButton);
}

TEST_F(WindowTest, RightAnchoredControlsFollowTheRightEdgeAndStretchedOnesGrow) {
    ShowActive();
    // The size before this is 862 by 428. A right-anchored control moves by the added 100 and
    // keeps its width: FriendlyButton goes from x 474 to 574. SuccLabel stays at the bottom, its
    // top at 478 - 13 = 465. Positions are relative to each control's parent.
    form->resize(962, 478); // 100 wider, 50 taller
    struct Case {
        QWidget* control;
        QRect expected;
    };
    const Case cases[] = {
        {form->GroupBox1, {8, 8, 706, 105}},      {form->GroupBox3, {7, 232, 706, 169}},
        {form->ReadDataEdit, {8, 72, 690, 21}},   {form->WriteDataEdit, {8, 76, 690, 21}},
        {form->FriendlyEdit, {56, 128, 519, 21}}, {form->FriendlyButton, {574, 80, 121, 41}},
        {form->Button1, {574, 32, 121, 41}},      {form->InitTickRateButton, {769, 72, 89, 25}},
        {form->HzEdit, {769, 48, 57, 21}},        {form->start2, {881, 120, 75, 25}},
        {form->Button2, {785, 216, 113, 25}},     {form->SuccLabel, {0, 465, 962, 13}},
        {form->ReadButton, {8, 24, 131, 33}},     {form->AmplitudeEdit, {224, 48, 121, 21}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.control->geometry(), c.expected) << c.control->objectName().toStdString();
    EXPECT_EQ(form->Hz->pos(), QPoint(833, 56));
    EXPECT_EQ(form->FriendlyLen->pos(), QPoint(580, 136));

    // Going back to the first size must undo the moves exactly, so anchoring may not build up an
    // offset from one resize to the next.
    form->resize(862, 428);
    EXPECT_EQ(form->FriendlyButton->geometry(), QRect(474, 80, 121, 41));
    EXPECT_EQ(form->SuccLabel->geometry(), QRect(0, 415, 862, 13));
}

TEST_F(WindowTest, ClosingTheWindowEndsTheMessageLoop) {
    ShowActive();
    // A zero timer fires only once exec() runs the loop, so the close happens inside the loop it
    // has to end.
    QTimer::singleShot(0, form.get(), [this] { form->close(); });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    bool leftOpen = false;
    // If closing does not end the loop, this does after five seconds, with exit code 1, so the
    // test fails instead of hanging.
    QObject::connect(&failsafe, &QTimer::timeout, [&] {
        leftOpen = true;
        QApplication::exit(1);
    });
    failsafe.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(leftOpen);
}

// The real modal box, read and closed by a timer while it waits for the user.
TEST(ErrorBoxTest, IsAModalCriticalBoxCaptionedWithTheApplicationTitle) {
    testing_support::RecordingLibrary library;
    TForm1 form(library);
    form.show();

    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int tries = 0;
    QTimer poll;
    // The box blocks setText() below in an event loop of its own, so the timer must be running
    // beforehand; its ticks then arrive inside that loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks without a box are let pass up to the 499th; the 500th, after about five seconds,
        // stops the timer and leaves the captured values empty, which fails the checks.
        if (box == nullptr && ++tries < 500)
            return;
        poll.stop();
        if (box == nullptr)
            return;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        // Accepting ends the box and lets setText() return, so everything needed is copied out
        // first.
        box->accept();
    });
    poll.start(10);

    form.AmplitudeEdit->setText("4 2");
    EXPECT_EQ(caption, "Project1");
    // The conversion error's message has no full stop; the box adds it.
    EXPECT_EQ(text, "'4 2' is not a valid integer value.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(form.isVisible()) << "the window goes on";
    EXPECT_EQ(form.FriendlyEdit->text(), " 00 00 87 13 88 13 64 00 1E");
}

// Only the last character decides, and an empty message has none, so it gains the stop too.
TEST(ErrorBoxTest, AddsAFullStopOnlyWhereTheMessageHasNone) {
    EXPECT_EQ(toolkit::ErrorBoxText("Division by zero"), "Division by zero.");
    EXPECT_EQ(toolkit::ErrorBoxText("Already ends."), "Already ends.");
    EXPECT_EQ(toolkit::ErrorBoxText(""), ".");
}

} // namespace
} // namespace ui_test
