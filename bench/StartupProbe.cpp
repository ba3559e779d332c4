// Shows one window until its first paint, then prints the process's peak
// resident memory in KiB: `startup_probe form` for the program's window,
// `startup_probe dialog` for a bare dialog of the same size. Separate
// processes, so each peak is that window's alone.
#include "bench/WindowSupport.h"
#include "ui/Application.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QDialog>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "form") != 0 && std::strcmp(argv[1], "dialog") != 0)) {
        std::fprintf(stderr, "usage: %s form|dialog\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ui::InitializeApplication(application);

    bench::ImmediateLibrary library;
    std::unique_ptr<QWidget> window;
    if (std::strcmp(argv[1], "form") == 0) {
        window = std::make_unique<TForm1>(library);
    } else {
        window = std::make_unique<QDialog>();
        window->resize(862, 428);
    }
    bench::ShowUntilPainted(*window);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}
