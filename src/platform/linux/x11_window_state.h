#pragma once

#include <QtGlobal>

namespace halvane {

// Window-manager hints Qt has no flag for.
class X11WindowState {
public:
    // Shows the window on every virtual desktop (EWMH sticky state and desktop 0xFFFFFFFF). Does nothing off X11.
    static void setOnAllDesktops(quintptr windowId);
};

} // namespace halvane
