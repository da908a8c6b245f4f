#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace halvane {

// Where a window may stand and how large it may be, without widgets: every window's frame (title bar and borders
// included) stays within the free area of its screen at any text size, its content scrolling instead; a screen's
// closing buttons stay pinned at the bottom of the view while the rest scrolls.
struct ScreenFit {
    // The largest client area on a screen whose free area is `available`, for a frame of `frame` around the client
    // (a title bar above, borders; none for frameless windows). At least 1 × 1.
    static QSize room(const QRect &available, const QMargins &frame);
    // `wanted` no larger than the room on either side.
    static QSize fitted(const QSize &wanted, const QRect &available, const QMargins &frame);
    // The top-left of a frame of `frameSize` whose top-left would be `frameTopLeft`, moved as little as it takes to
    // lie within `available`; a frame larger than the area keeps its top (and left) edge on the area's, so the
    // title bar stays in reach.
    static QPoint keptInside(const QPoint &frameTopLeft, const QSize &frameSize, const QRect &available);
    // The top, in the content's coordinates, of a band `height` tall whose place in the content is `naturalTop`,
    // kept in sight at the bottom of a view showing the content from `viewTop` for `viewHeight`: at its place once
    // that is in view or above it, otherwise on the view's bottom edge (on its top edge when the view is shorter).
    static int pinnedTop(int naturalTop, int height, int viewTop, int viewHeight);
};

} // namespace halvane
