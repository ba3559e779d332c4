#pragma once

class QApplication;

namespace ui {

// Starts the part of the program's start that can run beside the making of
// the QApplication (loading the font configuration); call it just before.
void PrepareApplication();

// Makes `application` the program's: its title, which the error box shows as
// its caption, is "Project1", and its controls are drawn in the classic style
// the fixed layout was made for.
void InitializeApplication(QApplication& application);

} // namespace ui
