#pragma once

#include <QString>

namespace ui {

// The program's settings file, rampgen/rampgen.ini under the user's
// configuration folder, as QSettings opens it for the remembered device and
// the preview window's place.
QString SettingsFilePath();

// Whether QSettings may open `path`: absent, or a regular file it can read.
// A FIFO would block it for good, and a folder or an unreadable file gives
// it nothing to read.
bool SettingsFileUsable(const QString& path);

} // namespace ui
