#pragma once

#include "device/RampWaveform.h"
#include "device/Requests.h"
#include "plot/Picture.h"

#include <QString>
#include <QWidget>
#include <optional>

class TForm1;

namespace ui {

// Says, for each field whose number does not fit its width, what the device
// gets instead: "ramp-down 300 is sent as 44 (its low 8 bits)", one sentence
// a line. Empty where every field fits. `typed` holds every field's text and
// `sent` what they convert to under the window's wrapping.
QString WrapNotice(const device::RampTexts& typed, const device::Ramp& sent);

// One period of the ramp "Output ramp now" would send from the ramp panel's
// fields, at the tick rate in HzEdit, converted with the window's wrapping.
// It follows the fields while it is visible. A field that does not convert
// shows its error's text in place of the plot; that is all it does with the
// error: the window's own handlers report it, and nothing is sent. A field
// that wraps is named above the plot, which shows the value sent.
class RampPreview : public QWidget {
public:
    // `form` must outlive the preview.
    explicit RampPreview(TForm1& form, QWidget* parent = nullptr);

    // Reads the fields again and redraws.
    void refresh();

    // Laid out for the widget's size; empty while a field does not convert.
    const std::optional<plot::Picture>& picture() const { return picture_; }
    // The error text shown in place of the plot; empty while the fields convert.
    const QString& errorText() const { return error_; }
    // The wrapped fields, as shown above the plot; empty where none wraps.
    const QString& wrapNotice() const { return notice_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fieldChanged();
    void layOut();
    int noticeHeight() const;

    TForm1& form_;
    bool stale_ = true; // a field changed while hidden
    std::optional<device::RampWaveform> wave_;
    std::optional<plot::Picture> picture_;
    QString error_;
    QString notice_;
};

} // namespace ui
