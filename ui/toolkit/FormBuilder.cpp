#include "ui/toolkit/FormBuilder.h"

namespace toolkit::detail {

namespace {
void Place(QWidget* widget, const Common& common) {
    widget->setObjectName(QString::fromUtf8(common.name));
    SetTag(widget, common.tag);
    widget->setGeometry(common.bounds.left, common.bounds.top, common.bounds.width,
                        common.bounds.height);
}

QString Text(const Common& common) {
    return common.text != nullptr ? QString::fromUtf8(common.text) : QString();
}
} // namespace

void Configure(Label* label, const Common& common, bool alignBottom) {
    Place(label, common);
    label->setAutoSize(!alignBottom);
    label->setCaption(Text(common));
}

void Configure(QGroupBox* box, const Common& common) {
    Place(box, common);
    box->setTitle(Text(common));
}

void Configure(QPushButton* button, const Common& common, bool isDefault) {
    Place(button, common);
    button->setText(Text(common));
    button->setDefault(isDefault);
}

void Configure(QLineEdit* edit, const Common& common, bool readOnly) {
    Place(edit, common);
    edit->setText(Text(common));
    edit->setCursorPosition(0); // show a long hint from its start
    edit->setReadOnly(readOnly);
}

void Configure(UpDown* upDown, const Common& common, int min, int max, int position) {
    Place(upDown, common);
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
