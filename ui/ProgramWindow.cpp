/*
 * Hands the device over before building the windows that depend on the library.
 */
#include "ui/ProgramWindow.h"

namespace ui {

ProgramWindow::HandedOver::HandedOver(const NamedDevice& device) {
    HandToLibrary(device);
}

// Members are built in declaration order, so handedOver_ must be declared before library_.
ProgramWindow::ProgramWindow(const NamedDevice& device)
    : handedOver_(device), library_(), form_(library_), popup_(form_) {
    form_.SetDeviceNote(DeviceNote(device));
}

void ProgramWindow::showPreviewWindow() {
    if (!previewWindow_)
        previewWindow_ = std::make_unique<PreviewWindow>(form_);
    previewWindow_->show();
}

} // namespace ui
