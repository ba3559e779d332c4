#pragma once

#include <QByteArray>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

namespace ui_test {

// Points the program's settings at a folder of the test's own, never the
// user's: QSettings directly, and XDG_CONFIG_HOME for anything that reads it.
class TemporarySettings {
public:
    TemporarySettings() {
        const QByteArray path = folder_.path().toLocal8Bit();
        setenv("XDG_CONFIG_HOME", path.constData(), 1);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
    }
    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

} // namespace ui_test
