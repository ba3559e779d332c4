#include "ui/toolkit/Form.h"

#include "ui/toolkit/FormFont.h"

#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

namespace toolkit {

Form::Form(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(FormFont(screen()->devicePixelRatio()));
}

void Form::setDefaultButton(QPushButton* button) {
    defaultButton_ = button;
    button->setDefault(true);
}

void Form::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // A dialog would close on Escape; a main window does not.
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        event->accept();
        return;
    }
    // Enter gets here only when the focused control left it: a focused button
    // takes it itself. The dialog would press whichever button it last marked
    // as default, and a button keeps that mark from the focus it is given at
    // show time for as long as the window is never activated, as under an X
    // server without a window manager; so the window presses its own.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool plain =
        modifiers == Qt::NoModifier || (key == Qt::Key_Enter && (modifiers & Qt::KeypadModifier));
    if (enter && plain && defaultButton_ != nullptr && defaultButton_->isVisible()) {
        if (defaultButton_->isEnabled())
            defaultButton_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        if (QWindow* window = windowHandle())
            connect(window, &QWindow::screenChanged, this, &Form::followScreen);
    }
    QDialog::showEvent(event);
}

// On a screen of another scale the window takes the face drawn best there.
void Form::followScreen(QScreen* screen) {
    if (screen != nullptr)
        setFont(FormFont(screen->devicePixelRatio()));
}

} // namespace toolkit
