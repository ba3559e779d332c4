#pragma once

#include <QDialog>
#include <QFont>

namespace toolkit {

// The base of a main window. A dialog, because only a dialog lets Enter in any
// edit press the default button while a focused button takes Enter itself; but
// with an ordinary window's title bar buttons, deaf to Escape, and opening at
// the centre of the screen. Closing it, as the last window, ends the program.
class Form : public QDialog {
public:
    explicit Form(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool placed_ = false;
};

// The window font: MS Sans Serif at 8 points on a 96 dpi screen (11 pixels).
// Where the system lacks it, the face shipped with the fonts-wine package is
// registered; failing that, Liberation Sans has near enough metrics for the
// fixed layout.
QFont FormFont();

} // namespace toolkit
