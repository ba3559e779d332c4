// The program: one window on the device library, until that window is closed.
#include "device/RidodiLibrary.h"
#include "ui/Application.h"
#include "ui/Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    ui::PrepareApplication();
    QApplication application(argc, argv);
    ui::InitializeApplication(application);

    device::RidodiLibrary library;
    TForm1 form(library);
    Form1 = &form;
    form.show();
    const int exitCode = application.exec();
    Form1 = nullptr;
    return exitCode;
}
