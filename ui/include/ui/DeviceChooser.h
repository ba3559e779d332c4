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
class QPlainTextEdit;
class QPushButton;

namespace ui {

// The small dialog before the window when no device is named: every attached
// USB device (its ids, strings, serial, place, and whether this user may
// open it, with the udev rule that would let them where not), and the
// simulated device. The list follows plugging and unplugging while it is open.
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

    // Lists the devices again, keeping the selection where it is still listed.
    void relist();

    // How the list follows plugging: libusb's hotplug events or polling.
    device::UsbWatcher::Mode watching() const;

    QListWidget* list = nullptr;       // one row a device, its setting as Qt::UserRole
    QCheckBox* remember = nullptr;     // "Remember this choice"
    QPlainTextEdit* details = nullptr; // the selected device's setting, and its udev rule
    QLabel* summary = nullptr;         // how many devices, and how the list follows them
    QPushButton* open = nullptr;

private:
    void showDetails();

    Lister lister_;
    QTimer relistSoon_; // one listing for the burst of events a plug gives
    std::unique_ptr<device::UsbWatcher> watcher_;
};

// Runs the chooser as the program starts (a DeviceChooserRun).
std::optional<DeviceChoice> ChooseDevice(const std::string& current, bool remembered);

} // namespace ui
