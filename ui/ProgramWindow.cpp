#include "ui/ProgramWindow.h"

namespace ui {

ProgramWindow::HandedOver::HandedOver(const NamedDevice& device) {
    HandToLibrary(device);
}

ProgramWindow::ProgramWindow(const NamedDevice& device)
    : handedOver_(device), library_(), form_(library_) {
    form_.SetDeviceNote(DeviceNote(device));
}

} // namespace ui
