/*
 * Finds a place for a preview beside a window without covering it. PlaceBesideWindow tries the
 * bands below, right, left and above in that order, and the first that takes the preferred size
 * wins; failing that, the largest reduced placement does. An empty result means that no band holds
 * the minimum size.
 */
#include "ui/PreviewPlacement.h"

#include <algorithm>
#include <array>

namespace ui {

namespace {

// The free band of the screen on each side of the window.
std::array<QRect, 4> Bands(const QRect& screen, const QRect& window, int gap) {
    // QRect's bottom() is the last row inside, hence the + 1: with bottom() 599 and a gap of 4 the
    // band starts at 604.
    const QRect below(QPoint(screen.left(), window.bottom() + 1 + gap), screen.bottomRight());
    const QRect right(QPoint(window.right() + 1 + gap, screen.top()), screen.bottomRight());
    const QRect left(screen.topLeft(), QPoint(window.left() - 1 - gap, screen.bottom()));
    const QRect above(screen.topLeft(), QPoint(screen.right(), window.top() - 1 - gap));
    return {below, right, left, above};
}

QRect PlaceIn(const QRect& band, QSize size, const QRect& anchor, bool horizontalBand) {
    size = size.boundedTo(band.size());
    QPoint at = band.topLeft();
    // The size was cut to the band above, so the upper limit cannot fall below the lower one,
    // which std::clamp requires.
    if (horizontalBand)
        at.setX(std::clamp(anchor.left(), band.left(), band.right() + 1 - size.width()));
    else
        at.setY(std::clamp(anchor.top(), band.top(), band.bottom() + 1 - size.height()));
    // Left of the window and above it, the preview sits against the window.
    if (!horizontalBand && band.right() < anchor.left())
        at.setX(band.right() + 1 - size.width());
    if (horizontalBand && band.bottom() < anchor.top())
        at.setY(band.bottom() + 1 - size.height());
    return {at, size};
}

} // namespace

std::optional<QRect> PlaceBesideWindow(const PlacementRequest& request) {
    const auto bands = Bands(request.screen, request.window, request.gap);
    const QRect anchor = request.anchor.isValid() ? request.anchor : request.window;
    std::optional<QRect> best;
    for (std::size_t side = 0; side < bands.size(); ++side) {
        const QRect& band = bands[side];
        if (band.width() < request.minimum.width() || band.height() < request.minimum.height())
            continue;
        const bool horizontal = side == 0 || side == 3;
        const QRect placed = PlaceIn(band, request.preferred, anchor, horizontal);
        if (placed.size() == request.preferred)
            return placed;
        // Widened to 64 bits before multiplying; on equal areas the earlier side stays.
        const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
        if (!best || area(placed) > area(*best))
            best = placed;
    }
    return best;
}

} // namespace ui
