// Live field behaviour: the two byte-list validations, ramp regeneration and
// start-up.
#include "FormFixture.h"
#include "ridodi.h"

#include <QPalette>
#include <QSignalSpy>
#include <ostream>
#include <string>

namespace ui_test {
namespace {

using Kind = testing_support::RecordingLibrary::Kind;

const QString DefaultRamp = " 00 00 87 13 88 13 64 00 1E";
const QColor Red(255, 0, 0);
const QColor White(255, 255, 255);

using StartUpTest = FormTest;

TEST_F(StartUpTest, RegeneratesTheRampThenSetsBoardRangeZeroOnce) {
    EXPECT_EQ(form->FriendlyEdit->text(), DefaultRamp);
    EXPECT_EQ(form->FriendlyLen->text(), "09");
    EXPECT_EQ(form->WriteDataEdit->palette().color(QPalette::Base),
              QPalette().color(QPalette::Base));
    EXPECT_EQ(form->WriteLenLabel->text(), "WriteLenLabel") << "the hint text is not validated";
    EXPECT_EQ(form->SuccLabel->text(), "SuccLabel");
    EXPECT_EQ(RampDacNum, 0);
    EXPECT_EQ(RampBias, 0);
    EXPECT_EQ(RampAmplitude, 4999);
    EXPECT_EQ(RampUp, 5000);
    EXPECT_EQ(RampHold, 100);
    EXPECT_EQ(RampDown, 30);

    ASSERT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(library.calls[0].kind, Kind::BoardRange);
    EXPECT_EQ(library.calls[0].device, DeviceSelector);
    EXPECT_EQ(library.calls[0].range, 0u);
    EXPECT_TRUE(errors.empty());
}

TEST(StartUpStatusTest, BoardRangeFailureLeavesTheStatusStripAlone) {
    testing_support::RecordingLibrary library;
    library.nextStatus = 31;
    std::vector<QString> errors;
    auto previous = toolkit::SetErrorReporter([&](const QString& text) { errors.push_back(text); });
    {
        TForm1 form(library);
        EXPECT_EQ(form.SuccLabel->text(), "SuccLabel");
        EXPECT_FALSE(form.SuccLabel->palette().color(QPalette::Window) == Red);
    }
    toolkit::SetErrorReporter(previous);
    EXPECT_TRUE(errors.empty());
}

// One ramp field edited on the default form, and the ramp data it gives.
struct RampCase {
    const char* field;
    const char* text;
    const char* ramp;
};

void PrintTo(const RampCase& c, std::ostream* os) {
    *os << c.field << " \"" << c.text << '"';
}

class RampRegenerationTest : public FormTest, public ::testing::WithParamInterface<RampCase> {};

TEST_P(RampRegenerationTest, RewritesTheRampDataFromTheFields) {
    const RampCase& c = GetParam();
    auto* edit = form->findChild<QLineEdit*>(c.field);
    ASSERT_NE(edit, nullptr);
    edit->setText(c.text);
    EXPECT_EQ(form->FriendlyEdit->text(), c.ramp);
    EXPECT_EQ(form->FriendlyLen->text(), "09");
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, RampRegenerationTest,
    ::testing::Values(RampCase{"AmplitudeEdit", "5", " 00 00 05 00 88 13 64 00 1E"},
                      RampCase{"BiasEdit", "65535", " FF FF 87 13 88 13 64 00 1E"},
                      RampCase{"BiasEdit", "-1", " FF FF 87 13 88 13 64 00 1E"},
                      RampCase{"AmplitudeEdit", "70000", " 00 00 70 11 88 13 64 00 1E"},
                      RampCase{"RampDurationEdit", "x1F", " 00 00 87 13 1F 00 64 00 1E"},
                      RampCase{"HoldDurationEdit", " 258", " 00 00 87 13 88 13 02 01 1E"},
                      RampCase{"OuttroDurationEdit", "256", " 00 00 87 13 88 13 64 00 00"},
                      RampCase{"OuttroDurationEdit", "300", " 00 00 87 13 88 13 64 00 2C"}),
    [](const auto& info) { return info.param.field + std::to_string(info.index); });

using RampFailureTest = FormTest;

TEST_F(RampFailureTest, ClearingAFieldReportsItAndKeepsTheRampData) {
    form->FriendlyEdit->setText(" 01 02");
    form->AmplitudeEdit->clear();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "'' is not a valid integer value.");
    EXPECT_EQ(form->FriendlyEdit->text(), " 01 02");
    EXPECT_EQ(form->FriendlyLen->text(), "02");

    QTest::keyClicks(form->AmplitudeEdit, "5");
    EXPECT_EQ(form->FriendlyEdit->text(), " 00 00 05 00 88 13 64 00 1E");
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(RampFailureTest, FieldsBeforeTheFailureKeepTheirNewValuesAndTheRestTheirOld) {
    form->AmplitudeEdit->setText("12 ");
    form->DACNumEdit->setText("2");
    form->RampDurationEdit->setText("7");
    EXPECT_EQ(errors, std::vector<QString>(3, "'12 ' is not a valid integer value."));
    EXPECT_EQ(RampDacNum, 2) << "converted before the failing field";
    EXPECT_EQ(RampAmplitude, 4999);
    EXPECT_EQ(RampUp, 5000) << "after the failing field";
    EXPECT_EQ(form->FriendlyEdit->text(), DefaultRamp);
}

TEST_F(RampFailureTest, TheDacNumberIsCheckedButStaysOutOfTheRecord) {
    form->DACNumEdit->setText("zz");
    EXPECT_EQ(errors, std::vector<QString>{"'zz' is not a valid integer value."});
    form->DACNumEdit->setText("-1");
    EXPECT_EQ(RampDacNum, 0xFFFF);
    EXPECT_EQ(form->FriendlyEdit->text(), DefaultRamp);
}

TEST_F(RampFailureTest, AnUnchangedRecordFiresNoChangeOfTheRampData) {
    form->FriendlyLen->setCaption("untouched");
    QSignalSpy changes(form->FriendlyEdit, &QLineEdit::textChanged);
    form->BiasEdit->setText("00");
    form->OuttroDurationEdit->setText("286"); // 286 & 0xFF == 30
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(form->FriendlyLen->text(), "untouched");
    EXPECT_EQ(RampDown, 30);
}

// The two byte-list fields, each with its length label.
struct ByteListField {
    const char* edit;
    const char* label;
};

void PrintTo(const ByteListField& f, std::ostream* os) {
    *os << f.edit;
}

class ByteListTest : public FormTest, public ::testing::WithParamInterface<ByteListField> {
protected:
    QLineEdit* Edit() const { return form->findChild<QLineEdit*>(GetParam().edit); }
    QLabel* Label() const { return form->findChild<QLabel*>(GetParam().label); }
};

TEST_P(ByteListTest, BadTextTurnsRedAndGoodTextRestoresTheSystemColours) {
    Edit()->setText("12 zz");
    EXPECT_EQ(Label()->text(), "");
    EXPECT_EQ(Edit()->palette().color(QPalette::Base), Red);
    EXPECT_EQ(Edit()->palette().color(QPalette::Text), White);
    EXPECT_EQ(Edit()->text(), "12 zz") << "the field keeps the text";

    Edit()->setText("12 34");
    EXPECT_EQ(Label()->text(), "02");
    EXPECT_EQ(Edit()->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
    EXPECT_EQ(Edit()->palette().color(QPalette::Text), QPalette().color(QPalette::Text));
    EXPECT_TRUE(errors.empty()) << "a validation failure is shown, never reported";
}

TEST_P(ByteListTest, CountsAsUppercaseHexWithAtLeastTwoDigits) {
    for (auto [text, count] :
         {std::pair{"", "00"}, std::pair{", , ,", "00"}, std::pair{"1 2 3 4 5 6 7 8 9 a", "0A"}}) {
        Edit()->setText(text);
        EXPECT_EQ(Label()->text(), count) << text;
    }
    Edit()->setText(QString("00 ").repeated(300));
    EXPECT_EQ(Label()->text(), "12C");
    EXPECT_EQ(Label()->size(), Label()->sizeHint()) << "the label follows its caption";
}

INSTANTIATE_TEST_SUITE_P(Fields, ByteListTest,
                         ::testing::Values(ByteListField{"WriteDataEdit", "WriteLenLabel"},
                                           ByteListField{"FriendlyEdit", "FriendlyLen"}),
                         [](const auto& info) { return std::string(info.param.edit); });

TEST_F(RampFailureTest, ARampFieldEditOverwritesHandTypedRampData) {
    form->FriendlyEdit->setText("zz");
    EXPECT_EQ(form->FriendlyLen->text(), "");
    form->BiasEdit->setText("1");
    EXPECT_EQ(form->FriendlyEdit->text(), " 01 00 87 13 88 13 64 00 1E");
    EXPECT_EQ(form->FriendlyLen->text(), "09");
    EXPECT_EQ(form->FriendlyEdit->palette().color(QPalette::Base),
              QPalette().color(QPalette::Base));
}

} // namespace
} // namespace ui_test
