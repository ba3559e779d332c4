#pragma once

#include "support/RecordingLibrary.h"
#include "ui/Unit1.h"
#include "ui/toolkit/ErrorBox.h"

#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

// Readable failures for the Qt values the tests compare.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << " x " << s.height();
}

namespace ui_test {

// A fresh window on a recording library, with the error box's texts collected
// instead of shown.
class FormTest : public ::testing::Test {
protected:
    FormTest() {
        previous_ =
            toolkit::SetErrorReporter([this](const QString& text) { errors.push_back(text); });
        form = std::make_unique<TForm1>(library);
    }
    ~FormTest() override {
        form.reset();
        toolkit::SetErrorReporter(previous_);
    }

    // Shown and active, so that focus and keys behave as on a desktop.
    void ShowActive() {
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    testing_support::RecordingLibrary library;
    std::vector<QString> errors;
    std::unique_ptr<TForm1> form;

private:
    toolkit::ErrorReporter previous_;
};

} // namespace ui_test
