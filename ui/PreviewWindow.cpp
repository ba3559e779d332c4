#include "ui/PreviewWindow.h"

#include "ui/PreviewPlacement.h"
#include "ui/PreviewSettings.h"
#include "ui/RampPreview.h"
#include "ui/Unit1.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr QSize DefaultSize(640, 360);
// As small as the popup goes: still a readable picture, and small enough to
// fit beside the window on a 1280 x 800 screen.
constexpr QSize SmallestSize(240, 120);
constexpr int Gap = 8; // between the main window and the preview

const QScreen* ScreenFor(const QRect& rect, const QWidget& fallback) {
    if (const QScreen* screen = QGuiApplication::screenAt(rect.center()))
        return screen;
    if (const QScreen* screen = fallback.screen())
        return screen;
    return QGuiApplication::primaryScreen();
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
    if (const auto stored = RememberedPreviewGeometry()) {
        // Clamped to the screen it lands on: a stored size or corner from a
        // larger screen, or edited by hand, must not make a window no one can
        // reach, nor one too large to allocate.
        const QScreen* screen = ScreenFor(*stored, form_);
        const QRect fitted = FitToScreen(*stored, screen->availableGeometry(), SmallestSize);
        resize(fitted.size());
        move(fitted.topLeft());
        restored_ = true;
    }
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

// Beside the main window on the side with the most room, shrunk to fit, so
// that it covers none of the window. The window manager's frame is taken to
// be the main window's.
void PreviewWindow::placeBesideForm() {
    const QRect form = form_.frameGeometry();
    const QMargins frame(form_.geometry().left() - form.left(), form_.geometry().top() - form.top(),
                         form.right() - form_.geometry().right(),
                         form.bottom() - form_.geometry().bottom());
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QScreen* screen = ScreenFor(form, form_);
    const auto placed = PlaceBesideWindow({.screen = screen->availableGeometry(),
                                           .window = form,
                                           .preferred = DefaultSize + extra,
                                           .minimum = SmallestSize + extra,
                                           .gap = Gap,
                                           .anchor = form});
    // No side has room: as small as it goes, in the screen's corner nearest
    // the window's right; it is asked for, so it shows even so.
    const QRect at = placed ? *placed
                            : FitToScreen(QRect(form.topRight(), SmallestSize + extra),
                                          screen->availableGeometry(), SmallestSize + extra);
    resize(at.size() - extra);
    move(at.topLeft());
}

void PreviewWindow::rememberGeometry() const {
    RememberPreviewGeometry(QRect(pos(), size()));
}

} // namespace ui
