#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace toolkit {

// Receives the final text of the application's error box. The default shows a
// modal critical message box; tests put their own in its place.
using ErrorReporter = std::function<void(const QString& text)>;

// Installs `reporter` and returns the one it replaces.
ErrorReporter SetErrorReporter(ErrorReporter reporter);

// The error box's text: the message, with a full stop added unless it ends in one.
QString ErrorBoxText(const QString& message);

// Hands ErrorBoxText(message) to the current reporter.
void ReportError(const QString& message);

// The default reporter: a modal critical box captioned with the application's title.
void ShowErrorBox(const QString& text);

// Runs an event handler so that no exception reaches Qt's signal code: whatever
// escapes it ends in the error box, and the window goes on as before.
template <class Handler> void Guarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ReportError(QString::fromUtf8(error.what()));
    } catch (...) {
        ReportError(QStringLiteral("Unknown error"));
    }
}

} // namespace toolkit
