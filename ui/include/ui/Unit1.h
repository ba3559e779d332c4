#pragma once

#include "device/DeviceLibrary.h"
#include "ui/StripTooltip.h"
#include "ui/toolkit/Controls.h"
#include "ui/toolkit/Form.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <string>

// The program's one window. Every control is a field named as in the window's
// definition (Unit1.cpp), and every event handler a method bound there.
class TForm1 : public toolkit::Form {
public:
    // The window talks to the device only through `library`, which must outlive it.
    explicit TForm1(device::DeviceLibrary& library, QWidget* parent = nullptr);

    // On the window.
    toolkit::Label* SuccLabel = nullptr;
    toolkit::Label* Hz = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QPushButton* InitTickRateButton = nullptr;
    QLineEdit* HzEdit = nullptr;
    QPushButton* start0 = nullptr;
    QPushButton* start1 = nullptr;
    QPushButton* start2 = nullptr;
    QPushButton* stop0 = nullptr;
    QPushButton* stop1 = nullptr;
    QPushButton* stop2 = nullptr;
    QPushButton* Button2 = nullptr;

    // The read panel.
    toolkit::Label* Label5 = nullptr;
    toolkit::Label* Label2 = nullptr;
    toolkit::Label* Label3 = nullptr;
    toolkit::Label* Label4 = nullptr;
    QPushButton* ReadButton = nullptr;
    QLineEdit* ReqEdit = nullptr;
    QLineEdit* ValueEdit = nullptr;
    QLineEdit* IndexEdit = nullptr;
    QLineEdit* ReadLenEdit = nullptr;
    QLineEdit* ReadDataEdit = nullptr;
    toolkit::UpDown* UpDown1 = nullptr;

    // The low-level write panel.
    toolkit::Label* WriteLenLabel = nullptr;
    toolkit::Label* Label1 = nullptr;
    toolkit::Label* Label6 = nullptr;
    toolkit::Label* Label7 = nullptr;
    toolkit::Label* Label8 = nullptr;
    QPushButton* WriteButton = nullptr;
    QLineEdit* WriteDataEdit = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    toolkit::UpDown* UpDown2 = nullptr;

    // The ramp panel.
    toolkit::Label* Label10 = nullptr;
    toolkit::Label* Label9 = nullptr;
    toolkit::Label* Label11 = nullptr;
    toolkit::Label* Label12 = nullptr;
    toolkit::Label* Label13 = nullptr;
    toolkit::Label* Label14 = nullptr;
    toolkit::Label* FriendlyLen = nullptr;
    QLineEdit* AmplitudeEdit = nullptr;
    QLineEdit* BiasEdit = nullptr;
    QLineEdit* RampDurationEdit = nullptr;
    QLineEdit* HoldDurationEdit = nullptr;
    QLineEdit* OuttroDurationEdit = nullptr;
    QLineEdit* DACNumEdit = nullptr;
    QPushButton* FriendlyButton = nullptr;
    QLineEdit* FriendlyEdit = nullptr;
    QPushButton* Button1 = nullptr;

    void ReadButtonClick(QObject* Sender);
    void WriteButtonClick(QObject* Sender);
    void WriteDataEditChange(QObject* Sender);
    void FriendlyButtonClick(QObject* Sender);
    void FriendlyEditChange(QObject* Sender);
    void aFriendlyEditChanged(QObject* Sender);
    void startDACClick(QObject* Sender);
    void stopDACClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    void InitTickRateButtonClick(QObject* Sender);
    void Button2Click(QObject* Sender);

    // Where the device came from and how to choose another, in the strip's tooltip.
    void SetDeviceNote(const std::string& note);

private:
    void ReportStatus(device::Status status);
    // The outcome of every button's device call, with the library's reason,
    // goes to the strip's tooltip; the strip itself is left to ReportStatus.
    device::Status ReportCall(const std::string& call, device::Status status);

    device::DeviceLibrary& library_;
    ui::StripTooltip tooltip_;
};

// The values last converted from the ramp panel. Only aFriendlyEditChanged
// writes them; a conversion that fails leaves those after it as they were.
extern std::uint16_t RampDacNum;
extern std::uint16_t RampBias;
extern std::uint16_t RampAmplitude;
extern std::uint16_t RampUp;
extern std::uint16_t RampHold;
extern std::uint8_t RampDown;
