#pragma once

#include <QtGlobal>

namespace halvane {

// Keeps a floating panel out of the taskbar and the pager (EWMH skip-taskbar and skip-pager states). Call it on a
// window that is not mapped yet, right before showing it: the window manager reads the states when it maps the
// window. Does nothing off X11.
class X11TaskbarHints {
public:
    static void keepOffTaskbarAndPager(quintptr windowId);
};

} // namespace halvane
