#pragma once

#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace toolkit {

// The base of a main window. A dialog, because only a dialog lets Enter in any
// edit press the default button while a focused button takes Enter itself; but
// with an ordinary window's title bar buttons, deaf to Escape, and opening at
// the centre of the screen. Closing it, as the last window, ends the program.
class Form : public QDialog {
public:
    explicit Form(QWidget* parent = nullptr);

    // The button Enter presses wherever the focus is, except on another button.
    void setDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const { return defaultButton_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void followScreen(QScreen* screen);

    QPointer<QPushButton> defaultButton_;
    bool shown_ = false;
};

} // namespace toolkit
