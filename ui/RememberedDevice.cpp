#include "ui/RememberedDevice.h"

#include "device/DeviceSetting.h"
#include "ui/SettingsFile.h"

#include <QFileInfo>
#include <QSettings>
#include <QString>

namespace ui {

namespace {

const QString Key = QStringLiteral("device");

// Not QSettings' defaults: the application's name is the window's title,
// "Project1", and the error box shows it; the file is the program's.
QSettings Store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("rampgen"),
                     QStringLiteral("rampgen"));
}

// QSettings writes when it syncs, and tells only that it failed; the file
// and its folder tell why, in the two ways a person can spoil them.
std::string WriteProblem(QSettings& store) {
    store.sync();
    const QString file = store.fileName();
    const QFileInfo folder(QFileInfo(file).path());
    switch (store.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::FormatError:
        return file.toStdString() + " is not a settings file";
    case QSettings::AccessError:
        break;
    }
    if (folder.exists() && !folder.isDir())
        return folder.filePath().toStdString() + " is a file, not a folder";
    if (QFileInfo(file).isDir())
        return file.toStdString() + " is a folder, not a file";
    return file.toStdString() + " cannot be written";
}

// A FIFO, a socket or a device in the file's place would hold QSettings up
// for good; a folder and an unreadable file it reports itself.
std::string SpecialFileProblem() {
    const QString file = SettingsFilePath();
    const QFileInfo info(file);
    if (!info.exists() || info.isDir() || SettingsFileUsable(file) || info.isFile())
        return {};
    return file.toStdString() + " is not a regular file";
}

} // namespace

std::string RememberedDevice() {
    if (!SettingsFileUsable(SettingsFilePath()))
        return {};
    std::string setting = Store().value(Key).toString().toStdString();
    // A file edited by hand, or from another version, must not stop the start.
    const auto checked = device::CheckDeviceSetting(setting);
    if (!checked.valid || checked.setting.kind == device::DeviceSetting::Kind::None)
        return {};
    return setting;
}

std::string RememberDevice(const std::string& setting) {
    if (std::string problem = SpecialFileProblem(); !problem.empty())
        return problem;
    QSettings store = Store();
    store.setValue(Key, QString::fromStdString(setting));
    return WriteProblem(store);
}

std::string ForgetDevice() {
    if (std::string problem = SpecialFileProblem(); !problem.empty())
        return problem;
    QSettings store = Store();
    store.remove(Key);
    return WriteProblem(store);
}

} // namespace ui
