// One start-up per process: `startup_probe form` shows the program's window,
// `startup_probe dialog` a bare dialog of the same size. Prints three numbers:
// microseconds to the mapped window (its first expose), microseconds to the
// end of its first drawing, and the process's peak resident memory in KiB.
// Times count from STARTUP_T0_US (wall clock in microseconds, set by the
// launching script just before it starts the process), or from main() when
// that is not set. Separate processes, so each peak is that window's alone.
#include "WindowSupport.h"
#include "ui/Application.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

long long NowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Notes the first expose of the native window and the first paint of the widget.
class Milestones : public QObject {
public:
    long long mapped = 0;
    long long drawn = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && mapped == 0) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isExposed())
                mapped = NowMicroseconds();
        }
        // The paint event comes before the drawing; a zero timer runs once the
        // whole update, children and flush included, is done.
        if (event->type() == QEvent::Paint && !paintSeen_) {
            paintSeen_ = true;
            QTimer::singleShot(0, this, [this] {
                drawn = NowMicroseconds();
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool paintSeen_ = false;
};

} // namespace

int main(int argc, char** argv) {
    const long long mainEntered = NowMicroseconds();
    if (argc != 2 || (std::strcmp(argv[1], "form") != 0 && std::strcmp(argv[1], "dialog") != 0)) {
        std::fprintf(stderr, "usage: %s form|dialog\n", argv[0]);
        return 2;
    }
    const char* t0Text = std::getenv("STARTUP_T0_US");
    const long long t0 = t0Text != nullptr ? std::atoll(t0Text) : mainEntered;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool form = std::strcmp(argv[1], "form") == 0;
    // The program's own start; the bare dialog's is Qt's alone.
    if (form)
        ui::PrepareApplication();
    QApplication application(argc, argv);
    ui::InitializeApplication(application);

    bench::ImmediateLibrary library;
    std::unique_ptr<QWidget> window;
    if (form) {
        window = std::make_unique<TForm1>(library);
    } else {
        window = std::make_unique<QDialog>();
        window->resize(862, 428);
    }
    Milestones milestones;
    window->winId(); // the native window exists now, so its expose can be watched
    window->windowHandle()->installEventFilter(&milestones);
    window->installEventFilter(&milestones);
    window->show();
    application.exec();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %lld %ld\n", milestones.mapped - t0, milestones.drawn - t0, usage.ru_maxrss);
    std::fflush(stdout);
    // Tearing the window down is no part of start-up.
    std::_Exit(0);
}
