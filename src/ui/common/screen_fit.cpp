/*
 * Pure integer geometry that sizes and places window frames within a screen area and keeps a band
 * in sight inside a scrolled view.
 */
#include "ui/common/screen_fit.h"

#include <algorithm>

namespace halvane {

QSize ScreenFit::room(const QRect &available, const QMargins &frame) {
    // Example: 1440 px free with 1 px borders each side leaves 1438; a frame wider than the area
    // still leaves 1.
    return {std::max(1, available.width() - frame.left() - frame.right()),
            std::max(1, available.height() - frame.top() - frame.bottom())};
}

QSize ScreenFit::fitted(const QSize &wanted, const QRect &available, const QMargins &frame) {
    const QSize most = room(available, frame);
    return {std::clamp(wanted.width(), 1, most.width()), std::clamp(wanted.height(), 1, most.height())};
}

QPoint ScreenFit::keptInside(const QPoint &frameTopLeft, const QSize &frameSize, const QRect &available) {
    // Right and bottom first, then left and top: when the frame is larger, its top-left edge wins.
    const int x = std::max(available.left(), std::min(frameTopLeft.x(), available.right() + 1 - frameSize.width()));
    const int y = std::max(available.top(), std::min(frameTopLeft.y(), available.bottom() + 1 - frameSize.height()));
    return {x, y};
}

int ScreenFit::pinnedTop(int naturalTop, int height, int viewTop, int viewHeight) {
    // The max keeps a band taller than the view from going above the view's top.
    const int bottomEdge = std::max(viewTop, viewTop + viewHeight - height);
    return std::min(naturalTop, bottomEdge);
}

} // namespace halvane
