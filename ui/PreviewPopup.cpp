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

// Wide enough for the caption at its own size with the window's usual numbers,
// and low enough to fit above the panel of a window centred on an 800 x 600 screen.
constexpr QSize PopupSize(600, 300);
// Right of the pointer, as a tooltip sits.
constexpr QPoint PointerOffset(16, 20);
constexpr int PanelGap = 4;

} // namespace

PreviewPopup::PreviewPopup(TForm1& form)
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput),
      panel_(form.GroupBox3) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Never shown as a title; it names the window for tools and screen readers.
    setWindowTitle(QStringLiteral("Ramp preview popup"));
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
    // Below the window, so that neither a field nor the status strip a ramp
    // button reports on is covered; else above the ramp panel; failing both,
    // beside the pointer as a tooltip sits.
    QPoint at = pointer + PointerOffset;
    if (panel_ != nullptr) {
        const QRect panel(panel_->mapToGlobal(QPoint(0, 0)), panel_->size());
        const int windowBottom = panel_->window()->frameGeometry().bottom();
        if (windowBottom + PanelGap + height() <= room.bottom())
            at.setY(windowBottom + PanelGap);
        else if (panel.top() - PanelGap - height() >= room.top())
            at.setY(panel.top() - PanelGap - height());
        else if (at.y() + height() > room.bottom())
            at.setY(pointer.y() - PointerOffset.y() - height());
    }
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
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
