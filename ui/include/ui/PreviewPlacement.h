#pragma once

#include <QRect>
#include <QSize>
#include <optional>

namespace ui {

// Where a preview opens beside the main window without covering any of it:
// below, right of, left of or above `window` (its frame), inside `screen`
// (the available part), `gap` pixels from it.
struct PlacementRequest {
    QRect screen;
    QRect window;
    QSize preferred;
    QSize minimum; // smaller than this is not worth showing
    int gap = 0;
    // Below and above, the preview starts level with `anchor`'s left edge;
    // right and left, level with its top; either way moved into the screen.
    QRect anchor;
};

// The first side, in the order below, right, left, above, with room for the
// preferred size; failing that, the side where the preview, shrunk to fit,
// keeps the most area. Nothing where no side has room for the minimum.
std::optional<QRect> PlaceBesideWindow(const PlacementRequest& request);

} // namespace ui
