#pragma once

#include "device/RidodiLibrary.h"
#include "ui/DeviceStart.h"
#include "ui/Unit1.h"

namespace ui {

// The program's window on the device it was given: the device handed to the
// library before its first call, the library, the window, and the note of
// where the device came from. `main` and the tests build the window this one way.
class ProgramWindow {
public:
    explicit ProgramWindow(const NamedDevice& device);

    TForm1& form() { return form_; }

private:
    struct HandedOver {
        explicit HandedOver(const NamedDevice& device);
    };

    HandedOver handedOver_; // first: the library reads the device on its first call
    device::RidodiLibrary library_;
    TForm1 form_;
};

} // namespace ui
