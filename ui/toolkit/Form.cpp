#include "ui/toolkit/Form.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QScreen>

namespace toolkit {

namespace {
constexpr char FormFamily[] = "MS Sans Serif";
constexpr char FallbackFamily[] = "Liberation Sans";
constexpr char WineFontFile[] = "/usr/share/wine/fonts/ms_sans_serif.ttf";
constexpr int FormFontPixels = 11;

QString FormFamilyAvailable() {
    if (QFontDatabase::hasFamily(FormFamily))
        return FormFamily;
    const int id = QFontDatabase::addApplicationFont(WineFontFile);
    if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(FormFamily))
        return FormFamily;
    return FallbackFamily;
}
} // namespace

QFont FormFont() {
    static const QString family = FormFamilyAvailable();
    QFont font(family);
    font.setPixelSize(FormFontPixels);
    return font;
}

Form::Form(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
}

void Form::keyPressEvent(QKeyEvent* event) {
    // A dialog would close on Escape; a main window does not.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

} // namespace toolkit
