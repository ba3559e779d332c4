#include "ui/PreviewPopup.h"

#include "ui/RampPreview.h"
#include "ui/Unit1.h"

#include <QCursor>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSinglePointEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

namespace {

// Wide enough for the caption at its own size with the window's usual numbers.
constexpr QSize PopupSize(600, 330);
// Below and right of the pointer, as a tooltip sits.
constexpr QPoint PointerOffset(16, 20);

} // namespace

PreviewPopup::PreviewPopup(TForm1& form)
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput),
      panel_(form.GroupBox3) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    preview_ = new RampPreview(form, this);
    layout->addWidget(preview_);
    resize(PopupSize);

    // Entering a field from outside the panel also enters the group box, and
    // the group box is left only when the pointer leaves the panel; the
    // fields are watched too, for hover events sent to them alone.
    panel_->installEventFilter(this);
    for (QWidget* child : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->installEventFilter(this);
}

void PreviewPopup::showNear(QPoint pointer) {
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (screen == nullptr)
        screen = panel_ != nullptr ? panel_->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    QPoint at = pointer + PointerOffset;
    // Above the pointer where there is no room below it.
    if (at.y() + height() > room.bottom())
        at.setY(pointer.y() - PointerOffset.y() - height());
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
    at.setY(std::max(at.y(), room.top()));
    move(at);
    show();
}

bool PreviewPopup::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter: {
        // Sent by hand (as in a test) it may carry no position.
        const auto* pointed = dynamic_cast<const QSinglePointEvent*>(event);
        showNear(pointed != nullptr ? pointed->globalPosition().toPoint() : QCursor::pos());
        break;
    }
    case QEvent::Leave:
    case QEvent::HoverLeave:
    case QEvent::Hide:
        if (watched == panel_)
            hide();
        break;
    default:
        break;
    }
    return false;
}

} // namespace ui
