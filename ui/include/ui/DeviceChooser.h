#pragma once

#include "device/UsbDevices.h"
#include "ui/DeviceStart.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace ui {

// The small dialog before the window when no device is named: every attached
// USB device but hubs (its ids, strings, serial, place, and whether this user
// may open it, with the udev rule that would let them where not), and the
// simulated device. The list follows plugging and unplugging while it is open.
// Only a row the user selected (or the device named at start) is chosen: a
// row the focus merely made current is not. With no USB device listed, the
// simulated device is selected until one arrives. Return opens as Open does,
// Escape cancels. Open remembers or forgets the choice as the box says, and
// where the settings cannot be written it says so and stays open once.
class DeviceChooser : public QDialog {
public:
    using Lister = std::function<std::vector<device::UsbDeviceInfo>()>;

    // `current` is selected when it is listed; `remembered` ticks the box.
    DeviceChooser(
        const std::string& current, bool remembered,
        Lister lister = [] { return device::ListUsbDevices(); }, QWidget* parent = nullptr);
    ~DeviceChooser() override;

    // The device chosen, once the dialog was accepted.
    std::optional<DeviceChoice> choice() const;

    // Open, Return and a double click: keeps the choice, then closes.
    void accept() override;

    // Lists the devices again, keeping the selection where it is still listed.
    void relist();

    // How the list follows plugging: libusb's hotplug events or polling.
    device::UsbWatcher::Mode watching() const;

    QListWidget* list = nullptr;       // one row a device, its setting as Qt::UserRole
    QCheckBox* remember = nullptr;     // "Remember this choice"
    QPlainTextEdit* details = nullptr; // the selected device's setting, and its udev rule
    QLabel* summary = nullptr;         // how many devices, and how the list follows them
    QLabel* problem = nullptr;         // why the choice could not be remembered; hidden when none
    QPushButton* open = nullptr;

private:
    void showDetails();
    // The selected row's item; the current row may be one the focus chose.
    QListWidgetItem* selectedItem() const;
    void selectSetting(const QString& setting);

    Lister lister_;
    bool rememberedAtStart_ = false;
    bool simulatorPreselected_ = false; // selected for want of a USB device, not by the user
    bool kept_ = false;                 // remembered or forgotten, or told why not
    QTimer relistSoon_;                 // one listing for the burst of events a plug gives
    std::unique_ptr<device::UsbWatcher> watcher_;
};

// Runs the chooser as the program starts (a DeviceChooserRun).
std::optional<DeviceChoice> ChooseDevice(const std::string& current, bool remembered);

} // namespace ui
