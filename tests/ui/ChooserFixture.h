/*
 * Plugs two emulated USB devices in before each test and reads a chooser's list back through small
 * helpers. The helpers know a row by the setting kept under Qt::UserRole, not by its position or
 * visible text, so tests can name devices while rows come and go.
 */
#pragma once

// Two emulated ramp generators with the same ids behind one hub, for the
// device chooser's tests, and what the chooser shows of them.
#include "SimulatedDevice.h"
#include "TemporarySettings.h"
#include "support/UsbEmulator.h"
#include "ui/DeviceChooser.h"

#include <QListWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace ui_test {

using ridodi_test::UsbEmulator;
using ridodi_test::UsbIdentity;

inline std::vector<std::string> Specs(const ui::DeviceChooser& chooser) {
    std::vector<std::string> specs;
    for (int row = 0; row < chooser.list->count(); ++row)
        specs.push_back(chooser.list->item(row)->data(Qt::UserRole).toString().toStdString());
    return specs;
}

// An unlisted setting gives a fixed text instead of a failure, so a test can also expect absence.
inline std::string RowText(const ui::DeviceChooser& chooser, const std::string& setting) {
    for (int row = 0; row < chooser.list->count(); ++row)
        if (chooser.list->item(row)->data(Qt::UserRole).toString().toStdString() == setting)
            return chooser.list->item(row)->text().toStdString();
    return "(not listed)";
}

// The setting of the selected row, "" when none is: the current row may be
// one the focus made current, which is no choice.
inline std::string Selected(const ui::DeviceChooser& chooser) {
    const auto rows = chooser.list->selectedItems();
    return rows.isEmpty() ? "" : rows.front()->data(Qt::UserRole).toString().toStdString();
}

// Leaves the selection alone when no row has this setting.
inline void Select(ui::DeviceChooser& chooser, const std::string& setting) {
    for (int row = 0; row < chooser.list->count(); ++row)
        if (chooser.list->item(row)->data(Qt::UserRole).toString().toStdString() == setting)
            chooser.list->setCurrentRow(row);
}

inline std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The ids are equal, so only the part after @ tells the two apart: bus 1 and port path 4.1 give
// 1-4.1.
inline const std::string First = "usb:1234:5678@1-4.1";
inline const std::string Second = "usb:1234:5678@1-4.2";

class ChooserOnEmulatedUsb : public ::testing::Test {
protected:
    ChooserOnEmulatedUsb() {
        // A value inherited from the shell must not name a device for these tests.
        unsetenv("RIDODI_DEVICE");
        first.setHandler(UsbEmulator::answerWith(firstDevice));
        second.setHandler(UsbEmulator::answerWith(secondDevice));
        first.plug();
        second.plug();
    }
    ~ChooserOnEmulatedUsb() override { unsetenv("RIDODI_DEVICE"); }

    TemporarySettings settings;
    ridodi::SimulatedDevice firstDevice;
    ridodi::SimulatedDevice secondDevice;
    // Declared after the simulated devices, so the emulators are destroyed before the devices
    // their handlers were made from.
    UsbEmulator first{UsbIdentity{0x1234, 0x5678, "EMU0001", 1, 2, "4.1"}};
    UsbEmulator second{UsbIdentity{0x1234, 0x5678, "EMU0002", 1, 3, "4.2"}};
};

} // namespace ui_test
