#include "ui/toolkit/FormBuilder.h"

namespace toolkit::detail {

namespace {
QString Text(const char* text) {
    return text != nullptr ? QString::fromUtf8(text) : QString();
}
} // namespace

void Place(QWidget* widget, const char* name, const Bounds& bounds) {
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

// The bottom strip keeps the height of its row; every other label sizes itself.
void Configure(Label* label, const char* caption, const LabelSettings& settings) {
    label->setAutoSize(!settings.alignBottom);
    label->setCaption(Text(caption));
}

void Configure(QGroupBox* box, const char* caption) {
    box->setTitle(Text(caption));
}

void Configure(QPushButton* button, const char* caption, const ButtonSettings& settings) {
    SetTag(button, settings.tag);
    button->setText(Text(caption));
}

void Configure(QLineEdit* edit, const char* text, const EditSettings& settings) {
    edit->setMaxLength(EditCapacity);
    edit->setText(Text(text));
    edit->setCursorPosition(0); // show a long hint from its start
    edit->setReadOnly(settings.readOnly);
}

void Configure(UpDown* upDown, int min, int max, int position) {
    upDown->setRange(min, max);
    upDown->setPosition(position);
}

void OrderTabs(const std::vector<QWidget*>& chain) {
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    // The window opens with the first control of the tab order focused.
    if (!chain.empty())
        chain.front()->setFocus();
}

} // namespace toolkit::detail
