// The buttons: the exact call each one makes, the conversions that stop it
// before anything is sent, and the status strip.
#include "FormFixture.h"
#include "ridodi.h"
#include "text/HexText.h"
#include "text/Trim.h"

#include <QClipboard>
#include <QPalette>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace ui_test {
namespace {

using Call = testing_support::RecordingLibrary::Call;
using Kind = testing_support::RecordingLibrary::Kind;
using Bytes = std::vector<std::uint8_t>;

// Payload expected from a ramp field nobody has touched: OutputRamp and LoadRamp send these nine
// bytes from the form as it starts, and the OutputRampTo cases send them unchanged under another
// index.
const Bytes DefaultRamp = {0x00, 0x00, 0x87, 0x13, 0x88, 0x13, 0x64, 0x00, 0x1E};
const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);

// What a button sends: a write with its payload (nullopt: the null pointer of
// a command without one), or a read of `size` bytes.
struct Sent {
    Kind kind;
    std::uint8_t request;
    std::uint16_t value;
    // Sixteen bits wide, so whatever a field feeds into it has to fit. DAC number -1 goes out as
    // 0xFFFF. A tick rate goes out as 4000000 divided by it, fraction dropped: 62 Hz gives 64516,
    // while 61 Hz would give 65573, past the largest value of 65535.
    std::uint16_t index;
    std::uint32_t size;
    std::optional<Bytes> data;
};

// Leaving out data and passing Bytes{} both give size 0 but are different expectations: the first
// is a null pointer, the second a buffer that holds no bytes. The size is taken before data is
// moved from.
Sent Write(std::uint16_t value, std::uint16_t index, std::optional<Bytes> data = std::nullopt) {
    const auto size = static_cast<std::uint32_t>(data ? data->size() : 0);
    return {Kind::Write, 0xC6, value, index, size, std::move(data)};
}
// The untouched length field holds the hex text 16, hence a capacity of 22 in the cases that leave
// it alone.
Sent Read(std::uint16_t index, std::uint32_t capacity) {
    return {Kind::Read, 0xC6, 0, index, capacity, std::nullopt};
}

struct ActionCase {
    const char* name;
    // Both callables take the form as an argument because the table of cases is built before a
    // test's fixture, and so its form, exists.
    std::function<void(TForm1&)> prepare;
    std::function<QPushButton*(TForm1&)> button;
    Sent sent;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ActionCase; without it the parameter would be printed as raw bytes.
void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.name;
}

// A captureless lambda that picks the member by name on whichever form it is handed.
#define BUTTON(name) [](TForm1& f) { return f.name; }
const auto Untouched = [](TForm1&) {};

// Carries no test parameter of its own, so the plain suites can use it under the aliases ReadTest,
// WriteTest and StatusStripTest, while the two parameterized fixtures each add their own kind of
// case.
class ActionTest : public FormTest {
protected:
    // The base class is complete by now, so clearing here lets the tests count calls from zero and
    // take calls[0] as the one their own click made.
    ActionTest() {
        library.calls.clear(); // start-up's board range
    }

    // The order matters: the errors are cleared between preparing and clicking, so what the list
    // holds afterwards comes from the click alone. The recorded calls are not cleared, so a call
    // sent while preparing would upset the counts the tests check.
    void Press(const std::function<void(TForm1&)>& prepare,
               const std::function<QPushButton*(TForm1&)>& button) {
        prepare(*form);
        errors.clear(); // a ramp field left unconvertible reports as it is typed
        button(*form)->click();
    }
};

class ButtonCallTest : public ActionTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ButtonCallTest, SendsExactlyItsRequest) {
    const ActionCase& c = GetParam();
    Press(c.prepare, c.button);
    // The streamed part is evaluated only when the check fails, so front() is never reached on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    // ASSERT rather than EXPECT, because calls[0] is read next and must exist.
    ASSERT_EQ(library.calls.size(), 1u);
    const Call& call = library.calls[0];
    EXPECT_EQ(call.kind, c.sent.kind);
    EXPECT_EQ(call.device, DeviceSelector);
    EXPECT_EQ(call.request, c.sent.request);
    EXPECT_EQ(call.value, c.sent.value);
    EXPECT_EQ(call.index, c.sent.index);
    EXPECT_EQ(call.size, c.sent.size);
    if (c.sent.kind == Kind::Write) {
        // Start0 and OutputEmptyRamp expect the same value, index and size 0, and both have no
        // bytes to compare; only the null pointer tells the command from the empty ramp.
        EXPECT_EQ(call.dataIsNull, !c.sent.data.has_value());
        EXPECT_EQ(call.data, c.sent.data.value_or(Bytes{}));
    } else {
        EXPECT_FALSE(call.dataIsNull) << "a read always hands over a buffer";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Buttons, ButtonCallTest, ::testing::Values(
    ActionCase{"ReadDefault", Untouched, BUTTON(ReadButton), Read(0, 22)},
    ActionCase{"ReadIndexFromSpinner", [](TForm1& f) { f.UpDown1->setPosition(2); }, BUTTON(ReadButton), Read(2, 22)},
    ActionCase{"ReadNothing", [](TForm1& f) { f.ReadLenEdit->setText("0"); }, BUTTON(ReadButton), Read(0, 0)},
    ActionCase{"ReadLargest", [](TForm1& f) { f.ReadLenEdit->setText("ffff"); }, BUTTON(ReadButton), Read(0, 0xFFFF)},
    ActionCase{"WriteNoBytes", [](TForm1& f) { f.WriteDataEdit->setText(""); }, BUTTON(WriteButton), Write(0, 0, Bytes{})},
    ActionCase{"WriteToSpinnerIndex", [](TForm1& f) { f.WriteDataEdit->setText("01,a0 FF"); f.UpDown2->upButton()->click(); f.UpDown2->upButton()->click(); }, BUTTON(WriteButton), Write(0, 2, Bytes{0x01, 0xA0, 0xFF})},
    ActionCase{"ReadIndexFromUpKey", [](TForm1& f) { QTest::keyClick(f.IndexEdit, Qt::Key_Up); QTest::keyClick(f.IndexEdit, Qt::Key_Up); }, BUTTON(ReadButton), Read(2, 22)},
    ActionCase{"WriteIndexFromUpAndDownKeys", [](TForm1& f) { f.WriteDataEdit->setText("01"); for (int i = 0; i < 3; ++i) QTest::keyClick(f.Edit3, Qt::Key_Up); QTest::keyClick(f.Edit3, Qt::Key_Down); }, BUTTON(WriteButton), Write(0, 1, Bytes{0x01})},
    ActionCase{"OutputRamp", Untouched, BUTTON(FriendlyButton), Write(1, 0, DefaultRamp)},
    ActionCase{"LoadRamp", Untouched, BUTTON(Button1), Write(0, 0, DefaultRamp)},
    ActionCase{"OutputRampToDac1", [](TForm1& f) { f.DACNumEdit->setText("1"); }, BUTTON(FriendlyButton), Write(1, 1, DefaultRamp)},
    ActionCase{"OutputRampToMinusOne", [](TForm1& f) { f.DACNumEdit->setText("-1"); }, BUTTON(FriendlyButton), Write(1, 0xFFFF, DefaultRamp)},
    ActionCase{"OutputHandTypedRamp", [](TForm1& f) { f.FriendlyEdit->setText("1 2 3"); }, BUTTON(FriendlyButton), Write(1, 0, Bytes{1, 2, 3})},
    ActionCase{"OutputEmptyRamp", [](TForm1& f) { f.FriendlyEdit->setText(" "); }, BUTTON(FriendlyButton), Write(1, 0, Bytes{})},
    ActionCase{"Start0", Untouched, BUTTON(start0), Write(1, 0)},
    ActionCase{"Start1", Untouched, BUTTON(start1), Write(1, 1)},
    ActionCase{"Start2", Untouched, BUTTON(start2), Write(1, 2)},
    ActionCase{"Stop0", Untouched, BUTTON(stop0), Write(2, 0)},
    ActionCase{"Stop1", Untouched, BUTTON(stop1), Write(2, 1)},
    ActionCase{"Stop2", Untouched, BUTTON(stop2), Write(2, 2)},
    ActionCase{"StartAll", Untouched, BUTTON(Button2), Write(1, 0x00FF)},
    ActionCase{"TickDefault", Untouched, BUTTON(InitTickRateButton), Write(0x8000, 1600)},
    ActionCase{"TickSlowest", [](TForm1& f) { f.HzEdit->setText("62"); }, BUTTON(InitTickRateButton), Write(0x8000, 64516)},
    ActionCase{"TickFastest", [](TForm1& f) { f.HzEdit->setText("4000000"); }, BUTTON(InitTickRateButton), Write(0x8000, 1)}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct RefusedCase {
    const char* name;
    // Some cases spoil several fields at once to pin the order of conversions. With q, r and s
    // typed into the write index, value and request, the message must name q, so the index is
    // converted before the other two.
    std::function<void(TForm1&)> prepare;
    std::function<QPushButton*(TForm1&)> button;
    // Fields read as hexadecimal are quoted with a $ put before their text, so typing $c6 gives
    // '$$c6'; the DAC number and the tick rate are quoted as typed. In a list of bytes only the
    // failing item is named: 1 zz gives '$zz'.
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedTest : public ActionTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, ShowsTheErrorBoxAndSendsNothing) {
    const RefusedCase& c = GetParam();
    // Arms a failure, so that if a reporting button did get through to the library, the strip's
    // text would change as well.
    library.nextStatus = 31;
    Press(c.prepare, c.button);
    // Comparing the whole list demands exactly one message, even where a case spoils three fields:
    // the first failure ends the action.
    EXPECT_EQ(errors, std::vector<QString>{c.message});
    EXPECT_TRUE(library.calls.empty());
    EXPECT_EQ(form->SuccLabel->text(), "SuccLabel") << "a refused action never reaches the strip";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Buttons, RefusedTest, ::testing::Values(
    RefusedCase{"WriteHintText", Untouched, BUTTON(WriteButton), "'$Data' is not a valid integer value."},
    RefusedCase{"WriteDataBeforeIndex", [](TForm1& f) { f.WriteDataEdit->setText("zz"); f.Edit3->setText("q"); }, BUTTON(WriteButton), "'$zz' is not a valid integer value."},
    RefusedCase{"WriteIndexBeforeValueAndRequest", [](TForm1& f) { f.WriteDataEdit->setText("12"); f.Edit3->setText("q"); f.Edit2->setText("r"); f.Edit1->setText("s"); }, BUTTON(WriteButton), "'$q' is not a valid integer value."},
    RefusedCase{"WriteRequestLast", [](TForm1& f) { f.WriteDataEdit->setText("12"); f.Edit1->setText("$c6"); }, BUTTON(WriteButton), "'$$c6' is not a valid integer value."},
    RefusedCase{"ReadLengthNotHex", [](TForm1& f) { f.ReadLenEdit->setText(" 16"); }, BUTTON(ReadButton), "'$ 16' is not a valid integer value."},
    RefusedCase{"ReadLengthNegative", [](TForm1& f) { f.ReadLenEdit->setText("80000000"); }, BUTTON(ReadButton), "Read length must be between 0 and FFFF."},
    RefusedCase{"ReadLengthBeyondATransfer", [](TForm1& f) { f.ReadLenEdit->setText("10000"); }, BUTTON(ReadButton), "Read length must be between 0 and FFFF."},
    RefusedCase{"ReadLengthBeforeIndex", [](TForm1& f) { f.ReadLenEdit->setText("x"); f.IndexEdit->setText("q"); }, BUTTON(ReadButton), "'$x' is not a valid integer value."},
    RefusedCase{"ReadIndexBeforeValueAndRequest", [](TForm1& f) { f.IndexEdit->setText("q"); f.ValueEdit->setText("r"); f.ReqEdit->setText("s"); }, BUTTON(ReadButton), "'$q' is not a valid integer value."},
    RefusedCase{"ReadRequestLast", [](TForm1& f) { f.ReqEdit->setText(""); }, BUTTON(ReadButton), "'$' is not a valid integer value."},
    RefusedCase{"RampDataBeforeDac", [](TForm1& f) { f.FriendlyEdit->setText("1 zz"); f.DACNumEdit->setText("d"); }, BUTTON(FriendlyButton), "'$zz' is not a valid integer value."},
    RefusedCase{"RampDacNumber", [](TForm1& f) { f.DACNumEdit->setText(""); }, BUTTON(Button1), "'' is not a valid integer value."},
    RefusedCase{"TickNotANumber", [](TForm1& f) { f.HzEdit->setText("2500 "); }, BUTTON(InitTickRateButton), "'2500 ' is not a valid integer value."},
    RefusedCase{"TickZero", [](TForm1& f) { f.HzEdit->setText("0"); }, BUTTON(InitTickRateButton), "Division by zero."},
    RefusedCase{"TickTooSlow", [](TForm1& f) { f.HzEdit->setText("61"); }, BUTTON(InitTickRateButton), "Tick rate must be between 62 and 4000000 Hz."},
    RefusedCase{"TickTooFast", [](TForm1& f) { f.HzEdit->setText("4000001"); }, BUTTON(InitTickRateButton), "Tick rate must be between 62 and 4000000 Hz."},
    RefusedCase{"TickNegative", [](TForm1& f) { f.HzEdit->setText("-1"); }, BUTTON(InitTickRateButton), "Tick rate must be between 62 and 4000000 Hz."}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

using ReadTest = ActionTest;

TEST_F(ReadTest, ShowsOnlyTheBytesReceivedAndTheirCount) {
    // Four bytes answer a request for 22, so both the text and the new length have to come from
    // the count received, not from the count asked for.
    library.readReply = {0x01, 0xA0, 0xFF, 0x00};
    form->ReadButton->click();
    EXPECT_EQ(form->ReadDataEdit->text(), "01 A0 FF 00");
    EXPECT_EQ(form->ReadLenEdit->text(), "04");

    library.readReply.assign(300, 0x5A);
    // The first read left 04 in this field, so without a new length the second would ask for four
    // bytes only. Hex 12c is 300, and it comes back in capitals.
    form->ReadLenEdit->setText("12c");
    form->ReadButton->click();
    // Two digits a byte and one space between neighbours: 899 characters for 300 bytes.
    EXPECT_EQ(form->ReadDataEdit->text().size(), 300 * 3 - 1);
    EXPECT_EQ(form->ReadLenEdit->text(), "12C");
}

// A full transfer's hex text is three times as long as a Qt edit keeps by default.
TEST_F(ReadTest, OfAFullTransferShowsEveryByte) {
    library.readReply.resize(0xFFFF);
    // Stepping by an odd number runs through all 256 byte values before repeating, so a lost or
    // shifted byte shows up in the comparison.
    for (std::size_t i = 0; i < library.readReply.size(); ++i)
        library.readReply[i] = static_cast<std::uint8_t>(i * 7 + 3);
    form->ReadLenEdit->setText("FFFF");
    form->ReadButton->click();
    const QString shown = form->ReadDataEdit->text();
    // That is 196,604 characters for 65,535 bytes.
    EXPECT_EQ(shown.size(), 0xFFFF * 3 - 1);
    // Compared whole, but not printed whole.
    EXPECT_TRUE(text::HexTextToBytes(shown.toStdString()) == library.readReply);
    EXPECT_EQ(form->ReadLenEdit->text(), "FFFF");
}

TEST_F(ReadTest, OfNoBytesEmptiesTheDataAndShowsZero) {
    // A byte is waiting in the reply, so the empty text has to follow from the length of 0 that
    // was asked for.
    library.readReply = {0x01};
    form->ReadLenEdit->setText("0");
    form->ReadButton->click();
    EXPECT_EQ(form->ReadDataEdit->text(), "");
    EXPECT_EQ(form->ReadLenEdit->text(), "00");
    // A read of nothing still counts as a success.
    EXPECT_EQ(form->SuccLabel->palette().color(QPalette::Window), Green);
}

TEST_F(ReadTest, ThatFailsKeepsBothTextsAndPaintsTheStripRed) {
    library.nextStatus = 31;
    form->ReadButton->click();
    // This and the 16 below are the texts the form starts with.
    EXPECT_EQ(form->ReadDataEdit->text(), "Data Read will go here in horrible format");
    EXPECT_EQ(form->ReadLenEdit->text(), "16");
    EXPECT_EQ(form->SuccLabel->text(), "31: A device attached to the system is not functioning.");
    EXPECT_EQ(form->SuccLabel->palette().color(QPalette::Window), Red);
}

using WriteTest = ActionTest;

// Qt's edits keep 32,767 characters by default: a pasted list of more than
// 10,922 bytes lost its end, and its last byte could change ("AB" cut to "A").
TEST_F(WriteTest, APastedListOfAnyLengthIsCountedAndSentWhole) {
    // 10,923 bytes make 10,923 * 3 - 1 = 32,768 characters, one more than the default limit, so
    // the smaller count is the first that would be cut.
    for (const std::size_t count : {std::size_t{10923}, std::size_t{0xFFFF}}) {
        SCOPED_TRACE(count);
        Bytes bytes(count);
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
        // A last byte with two different non-zero digits makes a cut visible: losing the final
        // character would turn AB into A, which still converts, but to 0x0A.
        bytes.back() = 0xAB;
        const QString list = QString::fromStdString(text::Trim(text::BytesToHexText(bytes)));
        QApplication::clipboard()->setText(list);
        // The paste has to replace the hint text, which is no list of bytes and would make the
        // click end in an error.
        form->WriteDataEdit->selectAll();
        form->WriteDataEdit->paste();
        EXPECT_EQ(form->WriteDataEdit->text().size(), list.size());
        EXPECT_TRUE(form->WriteDataEdit->text() == list);
        EXPECT_EQ(form->WriteLenLabel->text(),
                  QString::fromStdString(text::CountText(static_cast<std::uint32_t>(count))));

        // The same form and library serve both counts, so the earlier round's call must go before
        // calls[0] is read.
        library.calls.clear();
        form->WriteButton->click();
        ASSERT_EQ(library.calls.size(), 1u);
        const Bytes& sent = library.calls[0].data;
        EXPECT_EQ(library.calls[0].size, count);
        // Stops here on a wrong size, since back() needs at least one byte.
        ASSERT_EQ(sent.size(), count);
        EXPECT_EQ(sent.back(), 0xAB);
        EXPECT_TRUE(sent == bytes);
    }
}

using StatusStripTest = ActionTest;

TEST_F(StatusStripTest, TheReportingButtonsPaintGreenForSuccessAndRedWithTheTextOtherwise) {
    // The hint text would be refused before any call, and the strip would then not change for
    // WriteButton.
    form->WriteDataEdit->setText("");
    for (QPushButton* button :
         {form->ReadButton, form->WriteButton, form->FriendlyButton, form->Button1}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Failure comes before success for each button, so from the second button on the strip is
        // green when the round starts, and both colours have to be painted by the button under
        // test.
        library.nextStatus = 87;
        button->click();
        EXPECT_EQ(form->SuccLabel->text(), "87: The parameter is incorrect.");
        EXPECT_EQ(form->SuccLabel->palette().color(QPalette::Window), Red);
        EXPECT_EQ(form->SuccLabel->geometry(), QRect(0, 415, 862, 13)) << "still the full strip";

        library.nextStatus = 0;
        button->click();
        EXPECT_EQ(form->SuccLabel->text(), "");
        EXPECT_EQ(form->SuccLabel->palette().color(QPalette::Window), Green);
    }
}

TEST_F(StatusStripTest, StartStopStartAllAndTickLeaveItAsItWas) {
    library.nextStatus = 31;
    // A failed read leaves red and a text on the strip, a state that any report by the buttons
    // below would disturb.
    form->ReadButton->click();
    const QString text = form->SuccLabel->text();
    for (QPushButton* button : {form->start0, form->start1, form->start2, form->stop0, form->stop1,
                                form->stop2, form->Button2, form->InitTickRateButton}) {
        // Status 0 would clear the text and paint green, and status 5 would put another number in
        // front, so either one would show.
        for (device::Status status : {0u, 5u}) {
            library.nextStatus = status;
            button->click();
            EXPECT_EQ(form->SuccLabel->text(), text) << button->objectName().toStdString();
            EXPECT_EQ(form->SuccLabel->palette().color(QPalette::Window), Red);
        }
    }
    // One read plus two clicks on each of eight buttons makes 17 calls, which proves that the
    // strip stayed as it was although every click reached the library.
    EXPECT_EQ(library.calls.size(), 1u + 8u * 2u);
}

TEST_F(StatusStripTest, AnUnknownCodeShowsItsNumberAndAnEmptyText) {
    // The top bit is set, so the number also shows that the code is printed unsigned; as a signed
    // 32-bit value it would read -16.
    library.nextStatus = 0xFFFFFFF0u;
    form->FriendlyButton->click();
    EXPECT_EQ(form->SuccLabel->text(), "4294967280: ");
}

} // namespace
} // namespace ui_test
