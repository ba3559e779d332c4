#pragma once

class QApplication;

namespace ui {

// Makes `application` the program's: its title, which the error box shows as
// its caption, is "Project1", and its controls are drawn in the classic style
// the fixed layout was made for.
void InitializeApplication(QApplication& application);

} // namespace ui
