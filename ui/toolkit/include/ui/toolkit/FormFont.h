#pragma once

#include <QFont>

namespace toolkit {

// Starts loading the system's font configuration, and registering the window's
// face with it where the system lacks that face, on a thread of its own. Called
// before the QApplication is made, this work overlaps Qt's own start instead
// of following it. Without the call FormFont() does all of it itself.
void PrepareFormFont();

// The window font, 11 pixels high (8 points at 96 dpi), in logical pixels.
// On a screen of scale 1 it is the bitmap face MS Sans Serif, drawn pixel for
// pixel as designed; where the system lacks it, the copy in the fonts-wine
// package is registered. A bitmap face has only a few fixed sizes, so at any
// other scale its words fall apart; there the outline face Tahoma from the
// same package takes its place. Failing either face, Liberation Sans, whose
// metrics are near enough for the fixed layout.
QFont FormFont(qreal devicePixelRatio);

// The outline face FormFont takes at scales other than 1, at any pixel size:
// for text drawn at sizes the bitmap face lacks.
QFont OutlineFormFont(int pixelSize);

} // namespace toolkit
