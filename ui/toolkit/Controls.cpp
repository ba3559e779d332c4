#include "ui/toolkit/Controls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QVariant>
#include <algorithm>
#include <tuple>

namespace toolkit {

namespace {
constexpr char TagProperty[] = "Tag";
}

int Tag(const QObject* control) {
    return control->property(TagProperty).toInt();
}

void SetTag(QObject* control, int tag) {
    control->setProperty(TagProperty, tag);
}

void SetEditColors(QLineEdit* edit, const QColor& background, const QColor& text) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    edit->setPalette(palette);
}

// An empty palette resolves nothing, so the edit follows the system colours
// again. An edit already on them is left alone: every keystroke in a valid
// byte list comes here.
void ResetEditColors(QLineEdit* edit) {
    if (edit->testAttribute(Qt::WA_SetPalette))
        edit->setPalette(QPalette());
}

Label::Label(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::setAutoSize(bool on) {
    if (autoSize_ == on)
        return;
    autoSize_ = on;
    if (autoSize_)
        adjustSize();
}

void Label::setCaption(const QString& caption) {
    setText(caption);
    if (autoSize_)
        adjustSize();
}

// A new font, as on a screen of another scale, takes a new size.
void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && autoSize_)
        adjustSize();
}

void Label::setColor(const QColor& background) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
}

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    for (auto [button, arrow, step] :
         {std::tuple{up_, Qt::UpArrow, 1}, std::tuple{down_, Qt::DownArrow, -1}}) {
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        // The spinner never takes the focus away from the edit it serves.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this,
                [this, step = step] { setPosition(position_ + step); });
    }
}

void UpDown::associate(QLineEdit* edit) {
    if (edit_ != nullptr)
        edit_->removeEventFilter(this);
    edit_ = edit;
    if (edit_ != nullptr)
        edit_->installEventFilter(this);
    setPosition(position_);
}

// Up and Down are taken before the edit sees them: whether it is read-only
// or not, no other handler gets them.
bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const auto* press = static_cast<const QKeyEvent*>(event);
        const int step = press->key() == Qt::Key_Up ? 1 : press->key() == Qt::Key_Down ? -1 : 0;
        if (step != 0 && (press->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            setPosition(position_ + step);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::setRange(int min, int max) {
    min_ = min;
    max_ = max;
    setPosition(position_);
}

void UpDown::setPosition(int position) {
    position_ = std::clamp(position, min_, max_);
    if (edit_ != nullptr)
        edit_->setText(QString::number(position_));
}

void UpDown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int upHeight = height() / 2;
    up_->setGeometry(0, 0, width(), upHeight);
    down_->setGeometry(0, upHeight, width(), height() - upHeight);
}

} // namespace toolkit
