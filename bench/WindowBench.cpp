// What the window itself adds to a click, a keystroke and start-up, each
// against a bare Qt baseline measured in the same run. The device library
// answers at once, so only our own work is timed.
#include "bench/WindowSupport.h"
#include "ui/Application.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

bench::ImmediateLibrary library;

// "Output ramp now": parse the ramp data, read the DAC number, send, paint the strip.
void ClickOutputRamp(benchmark::State& state) {
    TForm1 form(library);
    for (auto _ : state)
        form.FriendlyButton->click();
}

// Baseline: a bare button whose handler only makes the same library call.
void Baseline_ClickOutputRamp(benchmark::State& state) {
    QPushButton button;
    static const std::uint8_t ramp[9] = {0, 0, 0x87, 0x13, 0x88, 0x13, 0x64, 0, 0x1E};
    QObject::connect(&button, &QPushButton::clicked,
                     [] { library.GenericVendorWrite(0xFFFFFFFD, 0xC6, 1, 0, 9, ramp); });
    for (auto _ : state)
        button.click();
}

// One keystroke in a ramp field: regenerate the record, rewrite and validate
// the ramp data text.
void RampKeystroke(benchmark::State& state) {
    TForm1 form(library);
    bool odd = false;
    for (auto _ : state) {
        form.AmplitudeEdit->setText(odd ? QStringLiteral("4999") : QStringLiteral("5000"));
        odd = !odd;
    }
}

// Baseline: the same text change in a bare edit with nothing bound to it.
void Baseline_RampKeystroke(benchmark::State& state) {
    QLineEdit edit;
    bool odd = false;
    for (auto _ : state) {
        edit.setText(odd ? QStringLiteral("4999") : QStringLiteral("5000"));
        odd = !odd;
    }
}

void StartUp(benchmark::State& state) {
    for (auto _ : state) {
        TForm1 form(library);
        bench::ShowUntilPainted(form);
    }
}

void Baseline_StartUp(benchmark::State& state) {
    for (auto _ : state) {
        QDialog dialog;
        dialog.resize(862, 428);
        bench::ShowUntilPainted(dialog);
    }
}

BENCHMARK(ClickOutputRamp)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_ClickOutputRamp)->Unit(benchmark::kMicrosecond);
BENCHMARK(RampKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_RampKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(StartUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_StartUp)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ui::InitializeApplication(application);
    // The error box must not block a benchmark; none of these inputs fail.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
