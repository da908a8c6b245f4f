#include "ui/main_window/main_window_placement.h"

#include "ui/common/screen_fit.h"

#include <algorithm>

namespace halvane {

int MainWindowPlacement::heightCap(const QRect &available, int decoration) {
    return std::max(1, available.height() - std::max(0, decoration));
}

int MainWindowPlacement::windowHeight(int contentHeight, const QRect &available, int decoration) {
    return std::clamp(contentHeight, 1, heightCap(available, decoration));
}

QPoint MainWindowPlacement::origin(const std::optional<QPoint> &userOrigin, const QSize &frameSize,
                                   const QRect &available) {
    if (!userOrigin)
        return {available.x() + (available.width() - frameSize.width()) / 2,
                available.y() + (available.height() - frameSize.height()) / 2};
    // Kept on the screen: never past the right or bottom edge, never above or left of the free area.
    return ScreenFit::keptInside(*userOrigin, frameSize, available);
}

} // namespace halvane
