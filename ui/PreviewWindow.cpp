#include "ui/PreviewWindow.h"

#include "ui/RampPreview.h"
#include "ui/Unit1.h"

#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

namespace {

const QString GeometryKey = QStringLiteral("preview/geometry");
constexpr QSize DefaultSize(640, 360);
constexpr QSize SmallestSize(320, 200);
constexpr int Gap = 8; // between the main window and the preview

// The program's settings file, as the remembered device keeps it.
QSettings Store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("rampgen"),
                     QStringLiteral("rampgen"));
}

} // namespace

PreviewWindow::PreviewWindow(TForm1& form) : QWidget(nullptr, Qt::Window), form_(form) {
    setWindowTitle(QStringLiteral("Ramp preview"));
    // Left open, it must not keep the program running once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    preview_ = new RampPreview(form, this);
    layout->addWidget(preview_);
    setMinimumSize(SmallestSize);
    resize(DefaultSize);
    restored_ = restoreGeometry(Store().value(GeometryKey).toByteArray());
}

PreviewWindow::~PreviewWindow() {
    // Open when the program ends: no hide event comes any more.
    if (isVisible())
        rememberGeometry();
}

void PreviewWindow::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        if (!restored_)
            placeBesideForm();
    }
    QWidget::showEvent(event);
}

void PreviewWindow::hideEvent(QHideEvent* event) {
    rememberGeometry();
    QWidget::hideEvent(event);
}

// Right of the main window and as high, its top edge level with the window's;
// left of it where the screen has no room on the right.
void PreviewWindow::placeBesideForm() {
    resize(width(), std::max(minimumHeight(), form_.height()));
    const QRect form = form_.frameGeometry();
    const QScreen* screen = form_.screen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
    const QRect frame = frameGeometry();
    QPoint at(form.right() + 1 + Gap, form.top());
    if (room.isValid() && at.x() + frame.width() > room.right() + 1) {
        const int left = form.left() - Gap - frame.width();
        at.setX(left >= room.left() ? left
                                    : std::max(room.left(), room.right() + 1 - frame.width()));
    }
    if (room.isValid())
        at.setY(std::clamp(at.y(), room.top(),
                           std::max(room.top(), room.bottom() + 1 - frame.height())));
    move(at);
}

void PreviewWindow::rememberGeometry() const {
    Store().setValue(GeometryKey, saveGeometry());
}

} // namespace ui
