/*
 * Lays controls out again from their recorded design rectangles whenever the container is resized.
 * Registering a control records its current geometry, and registration and the resize filter both
 * end in arrange(). Each pass starts from the design, not the last layout, so repeated resizing
 * adds up no error.
 */
#include "ui/toolkit/Anchors.h"

#include <QEvent>

namespace toolkit {

Anchoring::Anchoring(QWidget* container, QSize designSize)
    : QObject(container), container_(container), design_(designSize) {
    container_->installEventFilter(this);
}

// Call this while the control still has its designed geometry, which is recorded here as the
// reference.
void Anchoring::anchor(QWidget* control, unsigned anchors) {
    items_.push_back({control, anchors, false, control->geometry()});
    arrange();
}

void Anchoring::alignBottom(QWidget* control) {
    items_.push_back({control, DefaultAnchors, true, control->geometry()});
    arrange();
}

bool Anchoring::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Resize)
        arrange();
    return QObject::eventFilter(watched, event);
}

void Anchoring::arrange() {
    const QSize size = container_->size();
    // Designed 400 wide and now 460, dx is 60: a control anchored only right moves from left 300
    // to 360.
    const int dx = size.width() - design_.width();
    const int dy = size.height() - design_.height();
    for (const Item& item : items_) {
        QWidget* control = item.control;
        // The QPointer turns null once its control is deleted.
        if (control == nullptr)
            continue;
        if (item.alignBottom) {
            const int height = control->height();
            control->setGeometry(0, size.height() - height, size.width(), height);
            continue;
        }
        // Position comes from the design; a self-sizing control keeps its own size.
        QRect rect(item.design.topLeft(), control->size());
        const bool left = (item.anchors & AnchorLeft) != 0;
        const bool right = (item.anchors & AnchorRight) != 0;
        const bool top = (item.anchors & AnchorTop) != 0;
        const bool bottom = (item.anchors & AnchorBottom) != 0;
        if (left && right)
            rect.setWidth(item.design.width() + dx);
        else if (right)
            rect.moveLeft(item.design.left() + dx);
        if (top && bottom)
            rect.setHeight(item.design.height() + dy);
        else if (bottom)
            rect.moveTop(item.design.top() + dy);
        control->setGeometry(rect);
    }
}

} // namespace toolkit
