// The window against its designed tables: every control's kind, place, text,
// Tag and read-only state, and the tab chain through the three panels.
#include "FormFixture.h"

#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <functional>
#include <string>

namespace ui_test {
namespace {

enum class Kind { Label, GroupBox, Button, Edit, UpDown };

struct Expected {
    const char* name;
    std::function<QWidget*(TForm1&)> field;
    Kind kind;
    const char* parent; // nullptr: the window
    QRect bounds;       // a label's size is its caption's, so only its position counts
    const char* text;
    int tag;
    bool readOnly;
};

#define FIELD(name) #name, [](TForm1 & f) -> QWidget* { return f.name; }

const char* const Window = nullptr;

// clang-format off
const Expected Controls[] = {
    {FIELD(SuccLabel), Kind::Label, Window, {0, 415, 862, 13}, "SuccLabel", 0, false},
    {FIELD(Hz), Kind::Label, Window, {733, 56, 0, 0}, "Hz", 0, false},
    {FIELD(GroupBox1), Kind::GroupBox, Window, {8, 8, 606, 105}, " Read C6 - Status ", 0, false},
    {FIELD(GroupBox2), Kind::GroupBox, Window, {8, 120, 606, 105}, "Write C6 Low Level Control - Scary! ", 0, false},
    {FIELD(GroupBox3), Kind::GroupBox, Window, {7, 232, 606, 169}, " C6 - High Level Control Interface ", 0, false},
    {FIELD(InitTickRateButton), Kind::Button, Window, {669, 72, 89, 25}, "Init Global Tick", 0, false},
    {FIELD(HzEdit), Kind::Edit, Window, {669, 48, 57, 21}, "2500", 0, false},
    {FIELD(start0), Kind::Button, Window, {621, 120, 75, 25}, "start DAC 0", 0, false},
    {FIELD(start1), Kind::Button, Window, {701, 120, 75, 25}, "start DAC 1", 1, false},
    {FIELD(start2), Kind::Button, Window, {781, 120, 75, 25}, "start DAC 2", 2, false},
    {FIELD(stop0), Kind::Button, Window, {621, 152, 75, 25}, "stop DAC 0", 0, false},
    {FIELD(stop1), Kind::Button, Window, {701, 152, 75, 25}, "stop DAC 1", 1, false},
    {FIELD(stop2), Kind::Button, Window, {781, 152, 75, 25}, "stop DAC 2", 2, false},
    {FIELD(Button2), Kind::Button, Window, {685, 216, 113, 25}, "start ALL DAC", 255, false},

    {FIELD(Label5), Kind::Label, "GroupBox1", {144, 13, 0, 0}, "hex vendor request #", 0, false},
    {FIELD(Label2), Kind::Label, "GroupBox1", {184, 53, 0, 0}, "hex value", 0, false},
    {FIELD(Label3), Kind::Label, "GroupBox1", {272, 53, 0, 0}, "hex index (dac#)", 0, false},
    {FIELD(Label4), Kind::Label, "GroupBox1", {376, 13, 0, 0}, "hex length of read", 0, false},
    {FIELD(ReadButton), Kind::Button, "GroupBox1", {8, 24, 131, 33}, "Read Configuration", 0, false},
    {FIELD(ReqEdit), Kind::Edit, "GroupBox1", {144, 32, 33, 21}, "C6", 0, true},
    {FIELD(ValueEdit), Kind::Edit, "GroupBox1", {184, 32, 81, 21}, "0", 0, true},
    {FIELD(IndexEdit), Kind::Edit, "GroupBox1", {272, 32, 81, 21}, "0", 0, true},
    {FIELD(ReadLenEdit), Kind::Edit, "GroupBox1", {376, 32, 25, 21}, "16", 0, false},
    {FIELD(ReadDataEdit), Kind::Edit, "GroupBox1", {8, 72, 590, 21}, "Data Read will go here in horrible format", 0, false},
    {FIELD(UpDown1), Kind::UpDown, "GroupBox1", {353, 32, 16, 21}, "", 0, false},

    {FIELD(WriteLenLabel), Kind::Label, "GroupBox2", {376, 44, 0, 0}, "WriteLenLabel", 0, false},
    {FIELD(Label1), Kind::Label, "GroupBox2", {144, 12, 0, 0}, "hex vendor request #", 0, false},
    {FIELD(Label6), Kind::Label, "GroupBox2", {184, 60, 0, 0}, "hex value", 0, false},
    {FIELD(Label7), Kind::Label, "GroupBox2", {272, 60, 0, 0}, "hex index (dac#)", 0, false},
    {FIELD(Label8), Kind::Label, "GroupBox2", {376, 20, 0, 0}, "hex length of write", 0, false},
    {FIELD(WriteButton), Kind::Button, "GroupBox2", {8, 32, 131, 25}, "WriteButton", 0, false},
    {FIELD(WriteDataEdit), Kind::Edit, "GroupBox2", {8, 76, 590, 21}, "Data to write to card, in xx xx xx xx xx form, with words as bytes in intel byte-order (LSB MSB)", 0, false},
    {FIELD(Edit1), Kind::Edit, "GroupBox2", {144, 36, 33, 21}, "C6", 0, true},
    {FIELD(Edit2), Kind::Edit, "GroupBox2", {184, 36, 81, 21}, "0", 0, true},
    {FIELD(Edit3), Kind::Edit, "GroupBox2", {272, 36, 81, 21}, "0", 0, true},
    {FIELD(UpDown2), Kind::UpDown, "GroupBox2", {353, 36, 16, 21}, "", 0, false},

    {FIELD(Label10), Kind::Label, "GroupBox3", {16, 16, 0, 0}, "dac#", 0, false},
    {FIELD(Label9), Kind::Label, "GroupBox3", {16, 56, 0, 0}, "bias", 0, false},
    {FIELD(Label11), Kind::Label, "GroupBox3", {8, 88, 0, 0}, "ramp up", 0, false},
    {FIELD(Label12), Kind::Label, "GroupBox3", {224, 32, 0, 0}, "amplitude", 0, false},
    {FIELD(Label13), Kind::Label, "GroupBox3", {224, 108, 0, 0}, "hold duration", 0, false},
    {FIELD(Label14), Kind::Label, "GroupBox3", {368, 108, 0, 0}, "ramp down (0-255)", 0, false},
    // Start-up has already regenerated the ramp data, so its length shows in place of the caption.
    {FIELD(FriendlyLen), Kind::Label, "GroupBox3", {480, 136, 0, 0}, "09", 0, false},
    {FIELD(AmplitudeEdit), Kind::Edit, "GroupBox3", {224, 48, 121, 21}, "4999", 0, false},
    {FIELD(BiasEdit), Kind::Edit, "GroupBox3", {56, 48, 121, 21}, "0", 0, false},
    {FIELD(RampDurationEdit), Kind::Edit, "GroupBox3", {56, 80, 121, 21}, "5000", 0, false},
    {FIELD(HoldDurationEdit), Kind::Edit, "GroupBox3", {224, 80, 121, 21}, "100", 0, false},
    {FIELD(OuttroDurationEdit), Kind::Edit, "GroupBox3", {368, 80, 57, 21}, "30", 0, false},
    {FIELD(DACNumEdit), Kind::Edit, "GroupBox3", {56, 16, 121, 21}, "0", 0, false},
    {FIELD(FriendlyButton), Kind::Button, "GroupBox3", {474, 80, 121, 41}, "Output ramp now", 1, false},
    {FIELD(FriendlyEdit), Kind::Edit, "GroupBox3", {56, 128, 419, 21}, " 00 00 87 13 88 13 64 00 1E", 0, false},
    {FIELD(Button1), Kind::Button, "GroupBox3", {474, 32, 121, 41}, "Load Ramp Data Only", 0, false},
};
// clang-format on

#undef FIELD

QString TextOf(QWidget* widget, Kind kind) {
    switch (kind) {
    case Kind::Label:
        return static_cast<QLabel*>(widget)->text();
    case Kind::GroupBox:
        return static_cast<QGroupBox*>(widget)->title();
    case Kind::Button:
        return static_cast<QPushButton*>(widget)->text();
    case Kind::Edit:
        return static_cast<QLineEdit*>(widget)->text();
    case Kind::UpDown:
        return {};
    }
    return {};
}

bool IsKind(QWidget* widget, Kind kind) {
    switch (kind) {
    case Kind::Label:
        return dynamic_cast<toolkit::Label*>(widget) != nullptr;
    case Kind::GroupBox:
        return dynamic_cast<QGroupBox*>(widget) != nullptr;
    case Kind::Button:
        return dynamic_cast<QPushButton*>(widget) != nullptr;
    case Kind::Edit:
        return dynamic_cast<QLineEdit*>(widget) != nullptr;
    case Kind::UpDown:
        return dynamic_cast<toolkit::UpDown*>(widget) != nullptr;
    }
    return false;
}

using FormLayoutTest = FormTest;

TEST_F(FormLayoutTest, EveryControlMatchesItsRow) {
    EXPECT_EQ(std::size(Controls), 52u);
    for (const Expected& row : Controls) {
        SCOPED_TRACE(row.name);
        QWidget* widget = row.field(*form);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->objectName(), row.name);
        EXPECT_TRUE(IsKind(widget, row.kind));
        QWidget* parent = row.parent == Window ? form.get() : form->findChild<QWidget*>(row.parent);
        EXPECT_EQ(widget->parentWidget(), parent);
        if (row.kind == Kind::Label && row.bounds.width() == 0) {
            EXPECT_EQ(widget->pos(), row.bounds.topLeft());
            EXPECT_EQ(widget->size(), widget->sizeHint()) << "sized to its caption";
        } else {
            EXPECT_EQ(widget->geometry(), row.bounds);
        }
        EXPECT_EQ(TextOf(widget, row.kind), QString::fromUtf8(row.text));
        EXPECT_EQ(toolkit::Tag(widget), row.tag);
        if (auto* edit = dynamic_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(edit->isReadOnly(), row.readOnly);
        }
    }
}

TEST_F(FormLayoutTest, WindowHasItsCaptionSizeFontAndDefaultButton) {
    EXPECT_EQ(form->windowTitle(), "Form1");
    EXPECT_EQ(form->size(), QSize(862, 428));
    EXPECT_EQ(QFontInfo(form->font()).family(), "MS Sans Serif");
    EXPECT_EQ(QFontInfo(form->ReqEdit->font()).family(), "MS Sans Serif") << "inherited";
    EXPECT_TRUE(form->FriendlyButton->isDefault());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    for (Qt::WindowType hint :
         {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(flags.testFlag(hint)) << hint;
}

TEST_F(FormLayoutTest, TabChainRunsThroughEachPanelInItsOrder) {
    // Spinners and labels take no focus; read-only edits do.
    const QStringList expected = {"ReadButton",
                                  "ReqEdit",
                                  "ValueEdit",
                                  "IndexEdit",
                                  "ReadLenEdit",
                                  "ReadDataEdit",
                                  "WriteButton",
                                  "WriteDataEdit",
                                  "Edit1",
                                  "Edit2",
                                  "Edit3",
                                  "AmplitudeEdit",
                                  "BiasEdit",
                                  "RampDurationEdit",
                                  "HoldDurationEdit",
                                  "OuttroDurationEdit",
                                  "DACNumEdit",
                                  "FriendlyButton",
                                  "FriendlyEdit",
                                  "Button1",
                                  "InitTickRateButton",
                                  "HzEdit",
                                  "start0",
                                  "start1",
                                  "start2",
                                  "stop0",
                                  "stop1",
                                  "stop2",
                                  "Button2"};
    QStringList chain;
    QWidget* widget = form->ReadButton;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled())
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != form->ReadButton && chain.size() <= expected.size());
    EXPECT_EQ(chain, expected);
}

TEST_F(FormLayoutTest, SpinnersWriteTheirPositionIntoTheirEditWithinZeroToTwo) {
    for (auto [upDown, edit] :
         {std::pair{form->UpDown1, form->IndexEdit}, std::pair{form->UpDown2, form->Edit3}}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_EQ(upDown->associate(), edit);
        for (const char* expected : {"1", "2", "2"}) {
            upDown->upButton()->click();
            EXPECT_EQ(edit->text(), expected);
        }
        for (const char* expected : {"1", "0", "0"}) {
            upDown->downButton()->click();
            EXPECT_EQ(edit->text(), expected);
        }
        EXPECT_EQ(upDown->upButton()->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(upDown->upButton()->autoRepeat());
    }
}

// Up and Down in the focused, read-only edit step its spinner within 0 to 2,
// and the focus stays in the edit; other keys and modified arrows do not.
TEST_F(FormLayoutTest, UpAndDownInASpinnersEditStepTheSpinner) {
    ShowActive();
    for (auto [upDown, edit] :
         {std::pair{form->UpDown1, form->IndexEdit}, std::pair{form->UpDown2, form->Edit3}}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        ASSERT_TRUE(edit->isReadOnly());
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([edit = edit] { return edit->hasFocus(); }, 2000));
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* text;
        } steps[] = {
            {Qt::Key_Up, Qt::NoModifier, "1"},      {Qt::Key_Up, Qt::KeypadModifier, "2"},
            {Qt::Key_Up, Qt::NoModifier, "2"},      {Qt::Key_Up, Qt::ShiftModifier, "2"},
            {Qt::Key_Down, Qt::ShiftModifier, "2"}, {Qt::Key_PageDown, Qt::NoModifier, "2"},
            {Qt::Key_Down, Qt::NoModifier, "1"},    {Qt::Key_Down, Qt::NoModifier, "0"},
            {Qt::Key_Down, Qt::NoModifier, "0"},
        };
        for (const auto& step : steps) {
            QTest::keyClick(edit, step.key, step.modifiers);
            EXPECT_EQ(edit->text(), step.text) << step.key << " " << step.modifiers.toInt();
            EXPECT_EQ(upDown->position(), edit->text().toInt());
            EXPECT_TRUE(edit->hasFocus()) << "the spinner takes no focus";
        }
    }
}

} // namespace
} // namespace ui_test
