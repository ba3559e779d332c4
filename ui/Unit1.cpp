#include "ui/Unit1.h"

#include "device/Requests.h"
#include "device/StatusText.h"
#include "text/ConversionError.h"
#include "text/HexText.h"
#include "text/Trim.h"
#include "ui/toolkit/FormBuilder.h"

#include <QColor>
#include <string>
#include <utility>

std::uint16_t RampDacNum = 0;
std::uint16_t RampBias = 0;
std::uint16_t RampAmplitude = 0;
std::uint16_t RampUp = 0;
std::uint16_t RampHold = 0;
std::uint8_t RampDown = 0;

namespace {

using toolkit::AnchorLeft;
using toolkit::AnchorRight;
using toolkit::AnchorTop;
using Label = toolkit::LabelRow<TForm1>;
using GroupBox = toolkit::GroupBoxRow<TForm1>;
using Button = toolkit::ButtonRow<TForm1>;
using Edit = toolkit::EditRow<TForm1>;
using UpDown = toolkit::UpDownRow<TForm1>;
using Row = toolkit::Row<TForm1>;
using Container = toolkit::Container<TForm1>;

constexpr unsigned Right = AnchorTop | AnchorRight;
constexpr unsigned Stretch = AnchorLeft | AnchorTop | AnchorRight;

constexpr auto OnClick = toolkit::OnClick<TForm1>;
constexpr auto OnChange = toolkit::OnChange<TForm1>;

// clang-format off
const Row WindowControls[] = {
    // kind{name, field, {left, top, width, height}, caption or text, settings, tab, event}
    Label{"SuccLabel", &TForm1::SuccLabel, {0, 415, 862, 13}, "SuccLabel", {.alignBottom = true}},
    Label{"Hz", &TForm1::Hz, {733, 56, 13, 13}, "Hz", {.anchors = Right}},
    GroupBox{"GroupBox1", &TForm1::GroupBox1, {8, 8, 606, 105}, " Read C6 - Status ", {.anchors = Stretch}, 0},
    GroupBox{"GroupBox2", &TForm1::GroupBox2, {8, 120, 606, 105}, "Write C6 Low Level Control - Scary! ", {.anchors = Stretch}, 1},
    GroupBox{"GroupBox3", &TForm1::GroupBox3, {7, 232, 606, 169}, " C6 - High Level Control Interface ", {.anchors = Stretch}, 2},
    Button{"InitTickRateButton", &TForm1::InitTickRateButton, {669, 72, 89, 25}, "Init Global Tick", {.anchors = Right}, 3, OnClick(&TForm1::InitTickRateButtonClick)},
    Edit{"HzEdit", &TForm1::HzEdit, {669, 48, 57, 21}, "2500", {.anchors = Right}, 4},
    Button{"start0", &TForm1::start0, {621, 120, 75, 25}, "start DAC 0", {.tag = 0, .anchors = Right}, 5, OnClick(&TForm1::startDACClick)},
    Button{"start1", &TForm1::start1, {701, 120, 75, 25}, "start DAC 1", {.tag = 1, .anchors = Right}, 6, OnClick(&TForm1::startDACClick)},
    Button{"start2", &TForm1::start2, {781, 120, 75, 25}, "start DAC 2", {.tag = 2, .anchors = Right}, 7, OnClick(&TForm1::startDACClick)},
    Button{"stop0", &TForm1::stop0, {621, 152, 75, 25}, "stop DAC 0", {.tag = 0, .anchors = Right}, 8, OnClick(&TForm1::stopDACClick)},
    Button{"stop1", &TForm1::stop1, {701, 152, 75, 25}, "stop DAC 1", {.tag = 1, .anchors = Right}, 9, OnClick(&TForm1::stopDACClick)},
    Button{"stop2", &TForm1::stop2, {781, 152, 75, 25}, "stop DAC 2", {.tag = 2, .anchors = Right}, 10, OnClick(&TForm1::stopDACClick)},
    Button{"Button2", &TForm1::Button2, {685, 216, 113, 25}, "start ALL DAC", {.tag = 255, .anchors = Right}, 11, OnClick(&TForm1::Button2Click)},
};

// The read panel.
const Row GroupBox1Controls[] = {
    Label{"Label5", &TForm1::Label5, {144, 13}, "hex vendor request #"},
    Label{"Label2", &TForm1::Label2, {184, 53}, "hex value"},
    Label{"Label3", &TForm1::Label3, {272, 53}, "hex index (dac#)"},
    Label{"Label4", &TForm1::Label4, {376, 13}, "hex length of read"},
    Button{"ReadButton", &TForm1::ReadButton, {8, 24, 131, 33}, "Read Configuration", {}, 0, OnClick(&TForm1::ReadButtonClick)},
    Edit{"ReqEdit", &TForm1::ReqEdit, {144, 32, 33, 21}, "C6", {.readOnly = true}, 1},
    Edit{"ValueEdit", &TForm1::ValueEdit, {184, 32, 81, 21}, "0", {.readOnly = true}, 2},
    Edit{"IndexEdit", &TForm1::IndexEdit, {272, 32, 81, 21}, "0", {.readOnly = true}, 3},
    Edit{"ReadLenEdit", &TForm1::ReadLenEdit, {376, 32, 25, 21}, "16", {}, 4},
    Edit{"ReadDataEdit", &TForm1::ReadDataEdit, {8, 72, 590, 21}, "Data Read will go here in horrible format", {.anchors = Stretch}, 5},
    UpDown{"UpDown1", &TForm1::UpDown1, {353, 32, 16, 21}, {.associate = &TForm1::IndexEdit, .min = 0, .max = 2, .position = 0}, 6},
};

// The low-level write panel.
const Row GroupBox2Controls[] = {
    Label{"WriteLenLabel", &TForm1::WriteLenLabel, {376, 44}, "WriteLenLabel"},
    Label{"Label1", &TForm1::Label1, {144, 12}, "hex vendor request #"},
    Label{"Label6", &TForm1::Label6, {184, 60}, "hex value"},
    Label{"Label7", &TForm1::Label7, {272, 60}, "hex index (dac#)"},
    Label{"Label8", &TForm1::Label8, {376, 20}, "hex length of write"},
    Button{"WriteButton", &TForm1::WriteButton, {8, 32, 131, 25}, "WriteButton", {}, 0, OnClick(&TForm1::WriteButtonClick)},
    Edit{"WriteDataEdit", &TForm1::WriteDataEdit, {8, 76, 590, 21}, "Data to write to card, in xx xx xx xx xx form, with words as bytes in intel byte-order (LSB MSB)", {.anchors = Stretch}, 1, OnChange(&TForm1::WriteDataEditChange)},
    Edit{"Edit1", &TForm1::Edit1, {144, 36, 33, 21}, "C6", {.readOnly = true}, 2},
    Edit{"Edit2", &TForm1::Edit2, {184, 36, 81, 21}, "0", {.readOnly = true}, 3},
    Edit{"Edit3", &TForm1::Edit3, {272, 36, 81, 21}, "0", {.readOnly = true}, 4},
    UpDown{"UpDown2", &TForm1::UpDown2, {353, 36, 16, 21}, {.associate = &TForm1::Edit3, .min = 0, .max = 2, .position = 0}, 5},
};

// The ramp panel.
const Row GroupBox3Controls[] = {
    Label{"Label10", &TForm1::Label10, {16, 16}, "dac#"},
    Label{"Label9", &TForm1::Label9, {16, 56}, "bias"},
    Label{"Label11", &TForm1::Label11, {8, 88}, "ramp up"},
    Label{"Label12", &TForm1::Label12, {224, 32}, "amplitude"},
    Label{"Label13", &TForm1::Label13, {224, 108}, "hold duration"},
    Label{"Label14", &TForm1::Label14, {368, 108}, "ramp down (0-255)"},
    Label{"FriendlyLen", &TForm1::FriendlyLen, {480, 136}, "Length of data  (9)", {.anchors = Right}},
    Edit{"AmplitudeEdit", &TForm1::AmplitudeEdit, {224, 48, 121, 21}, "4999", {}, 0, OnChange(&TForm1::aFriendlyEditChanged)},
    Edit{"BiasEdit", &TForm1::BiasEdit, {56, 48, 121, 21}, "0", {}, 1, OnChange(&TForm1::aFriendlyEditChanged)},
    Edit{"RampDurationEdit", &TForm1::RampDurationEdit, {56, 80, 121, 21}, "5000", {}, 2, OnChange(&TForm1::aFriendlyEditChanged)},
    Edit{"HoldDurationEdit", &TForm1::HoldDurationEdit, {224, 80, 121, 21}, "100", {}, 3, OnChange(&TForm1::aFriendlyEditChanged)},
    Edit{"OuttroDurationEdit", &TForm1::OuttroDurationEdit, {368, 80, 57, 21}, "30", {}, 4, OnChange(&TForm1::aFriendlyEditChanged)},
    Edit{"DACNumEdit", &TForm1::DACNumEdit, {56, 16, 121, 21}, "0", {}, 5, OnChange(&TForm1::aFriendlyEditChanged)},
    Button{"FriendlyButton", &TForm1::FriendlyButton, {474, 80, 121, 41}, "Output ramp now", {.tag = 1, .anchors = Right, .defaultButton = true}, 6, OnClick(&TForm1::FriendlyButtonClick)},
    Edit{"FriendlyEdit", &TForm1::FriendlyEdit, {56, 128, 419, 21}, "actual data that will be written to C6", {.anchors = Stretch}, 7, OnChange(&TForm1::FriendlyEditChange)},
    Button{"Button1", &TForm1::Button1, {474, 32, 121, 41}, "Load Ramp Data Only", {.tag = 0, .anchors = Right}, 8, OnClick(&TForm1::FriendlyButtonClick)},
};

const Container Containers[] = {
    {nullptr, WindowControls},
    {&TForm1::GroupBox1, GroupBox1Controls},
    {&TForm1::GroupBox2, GroupBox2Controls},
    {&TForm1::GroupBox3, GroupBox3Controls},
};
// clang-format on

const toolkit::FormDefinition<TForm1> Definition{"Form1", 862, 428, Containers,
                                                 &TForm1::FormCreate};

const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);
const QColor White(255, 255, 255);

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

// Hexadecimal fields are converted with a "$" in front, which an error message then shows.
std::string Hex(const QLineEdit* edit) {
    std::string prefixed = "$";
    prefixed += Text(edit);
    return prefixed;
}

QString Count(std::size_t count) {
    return ToQString(text::CountText(static_cast<std::uint32_t>(count)));
}

// A byte list typed into `edit`: its count in `length`, or red on white when it
// does not convert. The failure is only shown, never reported.
void ValidateByteList(QLineEdit* edit, toolkit::Label* length) {
    try {
        const text::Bytes bytes = text::HexTextToBytes(Text(edit));
        length->setCaption(Count(bytes.size()));
        toolkit::ResetEditColors(edit);
    } catch (const text::ConversionError&) {
        length->setCaption(QString());
        toolkit::SetEditColors(edit, Red, White);
    }
}

} // namespace

TForm1::TForm1(device::DeviceLibrary& library, QWidget* parent)
    : toolkit::Form(parent), library_(library) {
    toolkit::Build(*this, Definition);
}

// The status of the read, the low-level write and the ramp buttons, on the strip.
void TForm1::ReportStatus(device::Status status) {
    if (status == 0) {
        SuccLabel->setCaption(QString());
        SuccLabel->setColor(Green);
    } else {
        SuccLabel->setCaption(ToQString(device::StatusText(status)));
        SuccLabel->setColor(Red);
    }
}

// A length that names no buffer a control transfer could fill is refused
// before anything is converted further or sent.
void TForm1::ReadButtonClick(QObject* /*Sender*/) {
    const device::VendorRequest request = device::ReadRequest(
        {Hex(ReqEdit), Hex(ValueEdit), Hex(IndexEdit), Hex(ReadLenEdit)}, device::Fit::LowBits);
    const device::ReadResult result = library_.Read(request);
    ReportStatus(ReportCall("Read Configuration", result.status));
    if (result.status != 0)
        return;
    ReadDataEdit->setText(ToQString(text::Trim(text::BytesToHexText(result.received))));
    ReadLenEdit->setText(Count(result.received.size()));
}

void TForm1::WriteButtonClick(QObject* /*Sender*/) {
    const device::VendorRequest request = device::WriteRequest(
        {Text(WriteDataEdit), Hex(Edit1), Hex(Edit2), Hex(Edit3)}, device::Fit::LowBits);
    ReportStatus(ReportCall("low-level write", library_.Write(request)));
}

void TForm1::WriteDataEditChange(QObject* /*Sender*/) {
    ValidateByteList(WriteDataEdit, WriteLenLabel);
}

// "Output ramp now" (Tag 1, run) and "Load Ramp Data Only" (Tag 0, load)
// send whatever the ramp data field holds, to the DAC typed at this moment.
void TForm1::FriendlyButtonClick(QObject* Sender) {
    text::Bytes data = text::HexTextToBytes(Text(FriendlyEdit));
    const std::uint16_t dac = device::DacOf(Text(DACNumEdit), device::Fit::LowBits);
    const auto value = static_cast<std::uint16_t>(toolkit::Tag(Sender));
    const std::string call = std::string(value == 1 ? "Output ramp now" : "Load Ramp Data Only") +
                             " on DAC " + std::to_string(dac);
    ReportStatus(ReportCall(call, library_.Write(device::RampWrite(value, dac, std::move(data)))));
}

void TForm1::FriendlyEditChange(QObject* /*Sender*/) {
    ValidateByteList(FriendlyEdit, FriendlyLen);
}

// Each variable keeps the low bits of its field; the first field that does not
// convert ends the regeneration with the ramp data text as it was.
void TForm1::aFriendlyEditChanged(QObject* /*Sender*/) {
    device::Ramp ramp{RampDacNum, {RampBias, RampAmplitude, RampUp, RampHold, RampDown}};
    const auto keep = [&ramp] {
        RampDacNum = ramp.dac;
        RampBias = ramp.fields.bias;
        RampAmplitude = ramp.fields.amplitude;
        RampUp = ramp.fields.rampUp;
        RampHold = ramp.fields.hold;
        RampDown = ramp.fields.rampDown;
    };
    try {
        device::ConvertRamp({Text(DACNumEdit), Text(BiasEdit), Text(AmplitudeEdit),
                             Text(RampDurationEdit), Text(HoldDurationEdit),
                             Text(OuttroDurationEdit)},
                            device::Fit::LowBits, ramp);
    } catch (...) {
        keep(); // the fields converted before the failure
        throw;
    }
    keep();
    const device::RampRecord record = protocol::EncodeRamp(ramp.fields);
    // Not trimmed: the ramp data text keeps its leading blank.
    FriendlyEdit->setText(
        ToQString(text::BytesToHexText(text::Bytes(record.begin(), record.end()))));
}

// Start, stop, start-all and the tick leave the status strip as it is; only
// its tooltip tells their outcome.
void TForm1::startDACClick(QObject* Sender) {
    const auto dac = static_cast<std::uint16_t>(toolkit::Tag(Sender));
    ReportCall("start DAC " + std::to_string(dac), library_.Write(device::StartDac(dac)));
}

void TForm1::stopDACClick(QObject* Sender) {
    const auto dac = static_cast<std::uint16_t>(toolkit::Tag(Sender));
    ReportCall("stop DAC " + std::to_string(dac), library_.Write(device::StopDac(dac)));
}

// The board range's status is ignored, and the status strip keeps its caption.
void TForm1::FormCreate(QObject* Sender) {
    aFriendlyEditChanged(Sender);
    const device::Status status = library_.SetBoardRange(0);
    // Why no device answers is said on the first call, this one; the
    // tooltip keeps it for the first button.
    tooltip_.heardAtStart(status, library_.TakeMessages());
    SuccLabel->setToolTip(tooltip_.toolTip());
}

// A rate of 0, or one whose divisor would not fit the index, is refused unsent.
void TForm1::InitTickRateButtonClick(QObject* /*Sender*/) {
    const device::Tick tick = device::TickOf(Text(HzEdit), device::Fit::LowBits);
    ReportCall("Init Global Tick at " + std::to_string(tick.askedHz) + " Hz",
               library_.Write(device::TickRequest(tick)));
}

void TForm1::Button2Click(QObject* /*Sender*/) {
    ReportCall("start ALL DAC", library_.Write(device::StartAllDacs()));
}

device::Status TForm1::ReportCall(const std::string& call, device::Status status) {
    tooltip_.recordCall(call, status, library_.TakeMessages());
    SuccLabel->setToolTip(tooltip_.toolTip());
    return status;
}

void TForm1::SetDeviceNote(const std::string& note) {
    tooltip_.setDeviceNote(note);
    SuccLabel->setToolTip(tooltip_.toolTip());
}
