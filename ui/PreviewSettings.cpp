/*
 * Keeps the preview window's place and size in the settings file and checks them on the way back.
 * StoredGeometry accepts a plain rectangle or saveGeometry's bytes, and FitToScreen then brings
 * the rectangle onto a given screen. Reading and writing both ask SettingsFileUsable first.
 */
#include "ui/PreviewSettings.h"

#include "ui/SettingsFile.h"

#include <QDataStream>
#include <QSettings>
#include <algorithm>

namespace ui {

namespace {

const QString GeometryKey = QStringLiteral("preview/geometry");

// The program's settings file, as the remembered device keeps it.
QSettings Store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("rampgen"),
                     QStringLiteral("rampgen"));
}

// QWidget::saveGeometry's layout, major version 3: frame, then normal geometry.
std::optional<QRect> SavedGeometryBytes(const QByteArray& bytes) {
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    stream >> magic >> major >> minor >> frame >> normal;
    // Bytes that end too early show up only in the stream's status, so it is checked along with
    // the header.
    if (stream.status() != QDataStream::Ok || magic != 0x1D9D0CB || major != 3)
        return std::nullopt;
    // QWidget::move places the frame while resize sets the inside, so the corner and the size come
    // from different rectangles.
    return QRect(frame.topLeft(), normal.size());
}

} // namespace

std::optional<QRect> StoredGeometry(const QVariant& value) {
    std::optional<QRect> rect;
    if (value.typeId() == QMetaType::QRect)
        rect = value.toRect();
    else if (value.typeId() == QMetaType::QByteArray)
        rect = SavedGeometryBytes(value.toByteArray());
    if (!rect || rect->width() <= 0 || rect->height() <= 0)
        return std::nullopt;
    return rect;
}

QRect FitToScreen(const QRect& stored, const QRect& screen, QSize minimum) {
    // The minimum is applied last and so wins over a smaller screen; the std::max below then keeps
    // the clamp's range valid. A stored x of 3000 with width 640 on columns 0 to 1279 becomes 640.
    const QSize size = stored.size().boundedTo(screen.size()).expandedTo(minimum);
    const int x = std::clamp(stored.x(), screen.left(),
                             std::max(screen.left(), screen.right() + 1 - size.width()));
    const int y = std::clamp(stored.y(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

std::optional<QRect> RememberedPreviewGeometry() {
    if (!SettingsFileUsable(SettingsFilePath()))
        return std::nullopt;
    return StoredGeometry(Store().value(GeometryKey));
}

void RememberPreviewGeometry(const QRect& geometry) {
    if (SettingsFileUsable(SettingsFilePath()))
        Store().setValue(GeometryKey, geometry);
}

} // namespace ui
