#include "ui/RememberedDevice.h"

#include "device/DeviceSetting.h"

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

} // namespace

std::string RememberedDevice() {
    const std::string setting = Store().value(Key).toString().toStdString();
    // A file edited by hand, or from another version, must not stop the start.
    const auto checked = device::CheckDeviceSetting(setting);
    if (!checked.valid || checked.setting.kind == device::DeviceSetting::Kind::None)
        return {};
    return setting;
}

void RememberDevice(const std::string& setting) {
    Store().setValue(Key, QString::fromStdString(setting));
}

void ForgetDevice() {
    Store().remove(Key);
}

} // namespace ui
