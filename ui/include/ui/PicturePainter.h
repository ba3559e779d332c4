#pragma once

#include "plot/Picture.h"

#include <QFont>
#include <QRectF>

class QPainter;

namespace ui {

// The face a text of the picture is drawn in on a screen of `devicePixelRatio`:
// the window's face where it has the text's size, else the outline face at
// that size. At scale 1 the window's face is a bitmap of one size that
// cannot turn, so texts laid out smaller than it (shrunk to fit) and the
// upright axis title take the outline face.
QFont PictureFont(const plot::Text& text, qreal devicePixelRatio);

// Where `text` lands when drawn in PictureFont, for checking it stays in the
// box the layout kept for it.
QRectF DrawnBounds(const plot::Text& text, qreal devicePixelRatio);

// Draws `picture` in the painter's logical units, over a white ground, with
// the same pens and colours as the SVG.
void PaintPicture(QPainter& painter, const plot::Picture& picture, qreal devicePixelRatio);

} // namespace ui
