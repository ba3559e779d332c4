// What the window itself adds to a click, a keystroke and start-up, each
// against a bare Qt baseline measured in the same run. The device library
// answers at once, so only our own work is timed.
#include "WindowSupport.h"
#include "ui/Application.h"
#include "ui/PreviewPopup.h"
#include "ui/Unit1.h"
#include "ui/toolkit/FormBuilder.h"
#include "ui/toolkit/FormFont.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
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
    static const device::VendorRequest ramp{
        0xC6, 1, 0, device::Bytes{0, 0, 0x87, 0x13, 0x88, 0x13, 0x64, 0, 0x1E}};
    QObject::connect(&button, &QPushButton::clicked, [] { library.Write(ramp); });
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

// Keystrokes in the ramp-up field of a shown window, each with the repaints
// it causes: the window's, and the popup's where it shows.
void TypeRampUp(TForm1& form, benchmark::State& state) {
    bool odd = false;
    for (auto _ : state) {
        form.RampDurationEdit->setText(odd ? QStringLiteral("5000") : QStringLiteral("4999"));
        QApplication::processEvents();
        odd = !odd;
    }
}

// One ramp-field keystroke while the preview popup shows: the window's own
// work, then the waveform laid out again and the popup repainted.
void RampKeystrokeWithPreview(benchmark::State& state) {
    TForm1 form(library);
    bench::ShowUntilPainted(form);
    ui::PreviewPopup popup(form);
    popup.showNear(form.RampDurationEdit->mapToGlobal(QPoint(10, 10)));
    bench::ShowUntilPainted(popup);
    TypeRampUp(form, state);
}

// Baseline: the same keystroke in the same shown window, with no popup.
void Baseline_RampKeystrokeWithPreview(benchmark::State& state) {
    TForm1 form(library);
    bench::ShowUntilPainted(form);
    TypeRampUp(form, state);
}

// A full 65,535-byte list as hex text, 196,604 characters.
QString FullList() {
    QString list;
    list.reserve(0xFFFF * 3);
    for (int i = 0; i < 0xFFFF; ++i) {
        if (i != 0)
            list += QLatin1Char(' ');
        list += QString::number(0x10 + i % 0xF0, 16).toUpper();
    }
    return list;
}

// Keystrokes at the end of `edit`: a digit, then Backspace, and so on, one per
// iteration. Each changes the text.
void Type(QLineEdit& edit, benchmark::State& state) {
    edit.end(false);
    bool digit = true;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, digit ? Qt::Key_0 : Qt::Key_Backspace, Qt::NoModifier,
                        digit ? QStringLiteral("0") : QString());
        QApplication::sendEvent(&edit, &press);
        digit = !digit;
    }
}

// One keystroke in the low-level write's data holding a full list: Qt's edit
// lays the whole line out again, then the window converts and counts the list.
void LongListKeystroke(benchmark::State& state) {
    TForm1 form(library);
    form.WriteDataEdit->setText(FullList());
    Type(*form.WriteDataEdit, state);
    if (form.WriteLenLabel->text() != QStringLiteral("FFFF"))
        state.SkipWithError("the list did not count as 65,535 bytes");
}

// Baseline: a bare edit with the same text, capacity and font, nothing bound to it.
void Baseline_LongListKeystroke(benchmark::State& state) {
    QLineEdit edit;
    edit.setMaxLength(toolkit::EditCapacity);
    edit.setFont(toolkit::FormFont(1.0));
    edit.setText(FullList());
    Type(edit, state);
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
BENCHMARK(RampKeystrokeWithPreview)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_RampKeystrokeWithPreview)->Unit(benchmark::kMicrosecond);
BENCHMARK(LongListKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_LongListKeystroke)->Unit(benchmark::kMicrosecond);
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
