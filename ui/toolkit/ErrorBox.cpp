/*
 * Passes error messages, after ErrorText has worked on them, to a replaceable reporter, a message
 * box until another is set.
 */
#include "ui/toolkit/ErrorBox.h"

#include "text/ErrorText.h"

#include <QApplication>
#include <QMessageBox>

namespace toolkit {

namespace {
ErrorReporter& CurrentReporter() {
    static ErrorReporter reporter = ShowErrorBox;
    return reporter;
}
} // namespace

// Returns the previous reporter, so a caller can put it back.
ErrorReporter SetErrorReporter(ErrorReporter reporter) {
    return std::exchange(CurrentReporter(), std::move(reporter));
}

QString ErrorBoxText(const QString& message) {
    return QString::fromStdString(text::ErrorText(message.toStdString()));
}

void ReportError(const QString& message) {
    // With an empty reporter set, the message is dropped.
    if (CurrentReporter())
        CurrentReporter()(ErrorBoxText(message));
}

void ShowErrorBox(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QCoreApplication::applicationName(), text);
}

} // namespace toolkit
