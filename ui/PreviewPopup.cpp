#include "ui/PreviewPopup.h"

#include "ui/PreviewPlacement.h"
#include "ui/RampPreview.h"
#include "ui/Unit1.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSinglePointEvent>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr int WindowGap = 4;

// The flags a tooltip's native window ends up with on X11, given from the
// start: were any added later, Qt would replace the native window on its
// first show, and the replacement would lose the empty input shape that
// lets every click through to what lies under the popup.
constexpr Qt::WindowFlags PopupFlags =
    Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
    Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;

} // namespace

PreviewPopup::PreviewPopup(TForm1& form)
    : QFrame(nullptr, PopupFlags), form_(form), panel_(form.GroupBox3) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Never shown as a title; it names the window for tools and screen readers.
    setWindowTitle(QStringLiteral("Ramp preview popup"));
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    preview_ = new RampPreview(form, this);
    layout->addWidget(preview_);
    resize(PreferredSize);

    // Entering a field from outside the panel also enters the group box, and
    // the group box is left only when the pointer leaves the panel; the
    // fields are watched too, for hover events sent to them alone.
    panel_->installEventFilter(this);
    for (QWidget* child : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->installEventFilter(this);
}

PreviewPopup::~PreviewPopup() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

void PreviewPopup::showNear(QPoint pointer) {
    if (panel_ == nullptr)
        return;
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (screen == nullptr)
        screen = panel_->screen();
    const QRect panel(panel_->mapToGlobal(QPoint(0, 0)), panel_->size());
    const auto placed = PlaceBesideWindow({.screen = screen->availableGeometry(),
                                           .window = panel_->window()->frameGeometry(),
                                           .preferred = PreferredSize,
                                           .minimum = SmallestSize,
                                           .gap = WindowGap,
                                           .anchor = panel});
    if (!placed) {
        hide();
        return;
    }
    setGeometry(*placed);
    show();
}

bool PreviewPopup::isPlottedField(const QObject* object) const {
    for (const QLineEdit* field :
         {form_.DACNumEdit, form_.BiasEdit, form_.AmplitudeEdit, form_.RampDurationEdit,
          form_.HoldDurationEdit, form_.OuttroDurationEdit, form_.HzEdit})
        if (object == field)
            return true;
    return false;
}

// Watched while shown (the whole application, for clicks and keys) and
// always (the panel, for the pointer).
bool PreviewPopup::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter: {
        if (watched != panel_ && watched->parent() != panel_)
            break;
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
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        if (!isPlottedField(watched) && watched->isWidgetType())
            hide();
        break;
    default:
        break;
    }
    return false;
}

void PreviewPopup::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Clicks and keys anywhere in the program, only while shown.
    QCoreApplication::instance()->installEventFilter(this);
}

void PreviewPopup::hideEvent(QHideEvent* event) {
    QCoreApplication::instance()->removeEventFilter(this);
    QFrame::hideEvent(event);
}

} // namespace ui
