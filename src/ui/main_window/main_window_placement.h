#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace halvane {

// Where the main window stands and how tall it may be, without widgets. The window keeps the screens' frames but is
// never taller than the screen's free area (its content scrolls instead), opens in the middle of the screen the
// first time, and otherwise stays where the user put it: a taller frame that would cross the bottom of the screen
// lifts the window only as far as needed, and a shorter one brings it back to the user's place.
struct MainWindowPlacement {
    // The tallest client area on a screen whose free area is `available`, with `decoration` pixels of title bar and
    // borders around it.
    static int heightCap(const QRect &available, int decoration);
    // The client height for content that asks for `contentHeight`.
    static int windowHeight(int contentHeight, const QRect &available, int decoration);
    // The top-left of the window's frame: `userOrigin` (none the first time: centred) kept inside `available` for a
    // frame of `frameSize` (client plus decoration).
    static QPoint origin(const std::optional<QPoint> &userOrigin, const QSize &frameSize, const QRect &available);
};

} // namespace halvane
