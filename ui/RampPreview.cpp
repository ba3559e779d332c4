#include "ui/RampPreview.h"

#include "device/Requests.h"
#include "text/ErrorText.h"
#include "ui/PicturePainter.h"
#include "ui/Unit1.h"
#include "ui/toolkit/FormFont.h"

#include <QLineEdit>
#include <QPainter>
#include <exception>
#include <string>

namespace ui {

namespace {

constexpr int ErrorMargin = 12;
const QColor ErrorColour(0xa0, 0x10, 0x10);

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

} // namespace

RampPreview::RampPreview(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (QLineEdit* field :
         {form.DACNumEdit, form.BiasEdit, form.AmplitudeEdit, form.RampDurationEdit,
          form.HoldDurationEdit, form.OuttroDurationEdit, form.HzEdit})
        connect(field, &QLineEdit::textChanged, this, &RampPreview::fieldChanged);
}

// Hidden, a keystroke costs only this flag; the preview catches up when shown.
void RampPreview::fieldChanged() {
    if (isVisible())
        refresh();
    else
        stale_ = true;
}

void RampPreview::refresh() {
    stale_ = false;
    try {
        device::Ramp ramp;
        device::ConvertRamp({Text(form_.DACNumEdit), Text(form_.BiasEdit),
                             Text(form_.AmplitudeEdit), Text(form_.RampDurationEdit),
                             Text(form_.HoldDurationEdit), Text(form_.OuttroDurationEdit)},
                            device::Fit::LowBits, ramp);
        const device::Tick tick = device::TickOf(Text(form_.HzEdit), device::Fit::LowBits);
        wave_.emplace(ramp.fields, tick.divisor);
        error_.clear();
    } catch (const std::exception& error) {
        // text::ConversionError or device::CommandError from a field; shown,
        // never reported, and never let out into Qt's signal code.
        wave_.reset();
        error_ = QString::fromStdString(text::ErrorText(error.what()));
    }
    layOut();
}

void RampPreview::layOut() {
    if (wave_)
        picture_ =
            plot::Layout(*wave_, {static_cast<double>(width()), static_cast<double>(height())});
    else
        picture_.reset();
    update();
}

void RampPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void RampPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_)
        refresh();
}

void RampPreview::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const qreal scale = devicePixelRatioF();
    if (picture_) {
        PaintPicture(painter, *picture_, scale);
        return;
    }
    painter.fillRect(rect(), Qt::white);
    painter.setFont(toolkit::FormFont(scale));
    painter.setPen(ErrorColour);
    painter.drawText(rect().adjusted(ErrorMargin, ErrorMargin, -ErrorMargin, -ErrorMargin),
                     Qt::AlignCenter | Qt::TextWordWrap, error_);
}

} // namespace ui
