#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <optional>

namespace ui {

// Where the --preview window was last left, kept in the program's settings
// file (rampgen.ini) under "preview/geometry" as its frame's top-left corner
// and its size.

// The stored value as a rectangle, or nothing where it is not one with a
// positive size. Older versions stored QWidget::saveGeometry's bytes; their
// frame corner and size are read too.
std::optional<QRect> StoredGeometry(const QVariant& value);

// `stored` moved and shrunk to lie within `screen`, no smaller than `minimum`.
QRect FitToScreen(const QRect& stored, const QRect& screen, QSize minimum);

std::optional<QRect> RememberedPreviewGeometry();
void RememberPreviewGeometry(const QRect& geometry);

} // namespace ui
