// The program: one window on the device library, until that window is closed.
// Before it, the device: from the command line, the environment, a remembered
// choice or the build, else the device chooser.
#include "ui/Application.h"
#include "ui/CommandLine.h"
#include "ui/DeviceChooser.h"
#include "ui/DeviceStart.h"
#include "ui/ProgramWindow.h"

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

    ui::ProgramWindow window(ui::DeviceAtStart(options, &ui::ChooseDevice));
    window.form().show();
    if (options.preview)
        window.showPreviewWindow();
    return application.exec();
}
