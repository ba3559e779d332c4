#pragma once

// Shared by the window benchmarks: a device library that answers at once, and
// a way to wait for a window's first paint.
#include "device/DeviceLibrary.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace bench {

class ImmediateLibrary final : public device::DeviceLibrary {
public:
    device::Status Write(const device::VendorRequest&) override { return 0; }
    device::ReadResult Read(const device::VendorRequest&) override { return {}; }
    device::Status SetBoardRange(std::uint32_t) override { return 0; }
};

// Shows `window` and runs the event loop until its first paint has happened.
inline void ShowUntilPainted(QWidget& window) {
    struct PaintSpy : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } spy;
    window.installEventFilter(&spy);
    window.show();
    while (!spy.painted)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    window.removeEventFilter(&spy);
}

} // namespace bench
