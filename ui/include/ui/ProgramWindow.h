#pragma once

#include "device/RidodiLibrary.h"
#include "ui/DeviceStart.h"
#include "ui/PreviewPopup.h"
#include "ui/PreviewWindow.h"
#include "ui/Unit1.h"

#include <memory>

namespace ui {

// The program's window on the device it was given: the device handed to the
// library before its first call, the library, the window, and the note of
// where the device came from. `main` and the tests build the window this one way.
class ProgramWindow {
public:
    explicit ProgramWindow(const NamedDevice& device);

    TForm1& form() { return form_; }

    // --preview: the ramp's picture in a window of its own, shown after the form.
    void showPreviewWindow();
    PreviewPopup& popup() { return popup_; }

private:
    struct HandedOver {
        explicit HandedOver(const NamedDevice& device);
    };

    HandedOver handedOver_; // first: the library reads the device on its first call
    device::RidodiLibrary library_;
    TForm1 form_;
    PreviewPopup popup_; // over the ramp panel
    std::unique_ptr<PreviewWindow> previewWindow_;
};

} // namespace ui
