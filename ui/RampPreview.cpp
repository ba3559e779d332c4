/*
 * Draws the ramp typed into the form's fields, or the reason it cannot be converted. A changed
 * field leads to refresh, which renews wave_, notice_ and error_ together; layOut turns wave_ into
 * picture_ for the present size, and paintEvent draws from these without converting anything.
 * While the widget is hidden, a change only sets stale_, and the next show catches up.
 */
#include "ui/RampPreview.h"

#include "device/Requests.h"
#include "text/ErrorText.h"
#include "text/ParseInteger.h"
#include "ui/PicturePainter.h"
#include "ui/Unit1.h"
#include "ui/toolkit/FormFont.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <string>

namespace ui {

namespace {

constexpr int ErrorMargin = 12;
constexpr int NoticeMargin = 4;
const QColor ErrorColour(0xa0, 0x10, 0x10);
const QColor NoticeColour(0x80, 0x40, 0x00);

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

} // namespace

// Compares each typed number with the one sent and gives a line for each that differs. A ramp-down
// of 300 keeps its low 8 bits, 300 - 256 = 44, and so is reported as sent as 44.
QString WrapNotice(const device::RampTexts& typed, const device::Ramp& sent) {
    struct Field {
        const char* name;
        const device::Typed& text;
        std::int64_t sent;
        int bits;
    };
    const Field fields[] = {
        {"DAC", typed.dac, sent.dac, 16},
        {"bias", typed.bias, sent.fields.bias, 16},
        {"amplitude", typed.amplitude, sent.fields.amplitude, 16},
        {"ramp-up", typed.rampUp, sent.fields.rampUp, 16},
        {"hold", typed.hold, sent.fields.hold, 16},
        {"ramp-down", typed.rampDown, sent.fields.rampDown, 8},
    };
    QStringList lines;
    for (const Field& field : fields) {
        // An unset text has no number to compare and must not be dereferenced.
        if (!field.text)
            continue;
        const std::int64_t number = text::ParseInteger(*field.text);
        if (number == field.sent)
            continue;
        lines << QStringLiteral("%1 %2 is sent as %3 (its low %4 bits)")
                     .arg(QLatin1String(field.name))
                     .arg(number)
                     .arg(field.sent)
                     .arg(field.bits);
    }
    return lines.join(QLatin1Char('\n'));
}

RampPreview::RampPreview(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // widget itself.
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
        const device::RampTexts texts{Text(form_.DACNumEdit),       Text(form_.BiasEdit),
                                      Text(form_.AmplitudeEdit),    Text(form_.RampDurationEdit),
                                      Text(form_.HoldDurationEdit), Text(form_.OuttroDurationEdit)};
        device::Ramp ramp;
        // LowBits lets a number too large for its field through in reduced form, which is what
        // WrapNotice then reports.
        device::ConvertRamp(texts, device::Fit::LowBits, ramp);
        const device::Tick tick = device::TickOf(Text(form_.HzEdit), device::Fit::LowBits);
        wave_.emplace(ramp.fields, tick.divisor);
        notice_ = WrapNotice(texts, ramp);
        error_.clear();
    } catch (const std::exception& error) {
        // text::ConversionError or device::CommandError from a field; shown,
        // never reported, and never let out into Qt's signal code.
        wave_.reset();
        // This text belongs to the last ramp that converted and would not match the error.
        notice_.clear();
        error_ = QString::fromStdString(text::ErrorText(error.what()));
    }
    // Needed after a failure too: layOut then drops the old picture_, and without that paintEvent
    // would go on drawing it instead of the error.
    layOut();
}

// The notice's lines in the window's face, with a margin above and below.
int RampPreview::noticeHeight() const {
    // No margins either, so without a notice the picture gets the full height.
    if (notice_.isEmpty())
        return 0;
    const QFontMetrics metrics(toolkit::FormFont(devicePixelRatioF()));
    // The same width that paintEvent draws the notice in, so both wrap at the same words; at least
    // 1 when the widget is narrower than its margins.
    const QRect room(0, 0, std::max(1, width() - 2 * NoticeMargin), height());
    return metrics.boundingRect(room, Qt::TextWordWrap, notice_).height() + 2 * NoticeMargin;
}

void RampPreview::layOut() {
    // The notice takes its height from the top and the picture gets the rest: 360 pixels with a
    // notice of 24 leave 336. A notice as tall as the widget still leaves a height of 1.
    if (wave_)
        picture_ =
            plot::Layout(*wave_, {static_cast<double>(width()),
                                  static_cast<double>(std::max(1, height() - noticeHeight()))});
    else
        picture_.reset();
    update();
}

void RampPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can wrap the notice differently, so its height is measured again, but the fields
    // need no new conversion.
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
    // layOut leaves picture_ empty when there is no wave_, so this also chooses between the ramp
    // and the error text.
    if (picture_) {
        const int notice = noticeHeight();
        if (notice > 0) {
            painter.fillRect(0, 0, width(), notice, Qt::white);
            painter.setFont(toolkit::FormFont(scale));
            painter.setPen(NoticeColour);
            painter.drawText(QRect(NoticeMargin, NoticeMargin, width() - 2 * NoticeMargin,
                                   notice - 2 * NoticeMargin),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, notice_);
            // PaintPicture fills and draws from its own origin, which must be moved down or it
            // would paint over the notice.
            painter.translate(0, notice);
        }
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
