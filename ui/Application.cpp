#include "ui/Application.h"

#include "ui/toolkit/FormFont.h"

#include <QApplication>
#include <QStyle>

namespace ui {

void PrepareApplication() {
    toolkit::PrepareFormFont();
}

void InitializeApplication(QApplication& application) {
    application.setApplicationName(QStringLiteral("Project1"));
    // Wayland matches the window to the installed desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(RAMPGEN_APP_ID));
    // The fixed layout puts labels just under each group box's top edge, where
    // the classic style draws the caption on the frame line; styles that set
    // the caption above the frame would cut through those labels.
    QApplication::setStyle(QStringLiteral("Windows"));
}

} // namespace ui
