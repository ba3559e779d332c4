/*
 * Locates the settings file and tells by stat and access, without opening it, whether it is a
 * readable regular file.
 */
#include "ui/SettingsFile.h"

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {

QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/rampgen/rampgen.ini");
}

bool SettingsFileUsable(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // A file that does not exist yet counts as usable; other failures do not.
    if (::stat(name.constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && ::access(name.constData(), R_OK) == 0;
}

} // namespace ui
