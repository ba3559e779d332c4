// The program: one window on the device library, until that window is closed.
// Before it, the device: from the command line, the environment, a remembered
// choice or the build, else the device chooser.
#include "device/RidodiLibrary.h"
#include "ui/Application.h"
#include "ui/CommandLine.h"
#include "ui/DeviceChooser.h"
#include "ui/DeviceStart.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <variant>

int main(int argc, char* argv[]) {
    const auto parsed = ui::ParseCommandLine(argc, argv);
    if (const auto* early = std::get_if<ui::EarlyExit>(&parsed))
        return early->status;
    const auto& options = std::get<ui::CommandLine>(parsed);

    ui::PrepareApplication();
    QApplication application(argc, argv);
    ui::InitializeApplication(application);

    const ui::NamedDevice device = ui::DeviceAtStart(options, &ui::ChooseDevice);
    ui::HandToLibrary(device);
    device::RidodiLibrary library;
    TForm1 form(library);
    form.SetDeviceNote(ui::DeviceNote(device));
    Form1 = &form;
    form.show();
    const int exitCode = application.exec();
    Form1 = nullptr;
    return exitCode;
}
