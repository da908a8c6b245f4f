#pragma once

#include <QtGlobal>

#include <optional>

struct xcb_connection_t;

namespace halvane {

// Window-manager hints Qt has no flag for.
class X11WindowState {
public:
    // Shows the window on every virtual desktop (EWMH sticky state and desktop 0xFFFFFFFF). Does nothing off X11.
    static void setOnAllDesktops(quintptr windowId);
    // Keeps a floating panel out of the taskbar and the pager (EWMH skip-taskbar and skip-pager states). Call it on a
    // window that is not mapped yet, right before showing it: the window manager reads the states when it maps the
    // window. Does nothing off X11.
    static void keepOffTaskbarAndPager(quintptr windowId);
    // Asks the window manager to activate the window (keyboard focus, in front) as a pager does, which focus-stealing
    // prevention lets through: for a window the user summoned with a global hotkey, whose key press Qt never saw, so
    // Qt's own request carries an old user time. Does nothing off X11.
    static void activate(quintptr windowId);
    // The window the window manager reports as active (EWMH _NET_ACTIVE_WINDOW), whichever program it belongs to; 0
    // when none is, or off X11.
    static quintptr activeWindow();
    // Whether the window is minimised as the window manager sees it (ICCCM WM_STATE iconic, or not mapped): false for
    // a window still on screen, as when the window manager ignored a request to minimise it (weston's, or none at
    // all). None off X11, where nothing tells.
    static std::optional<bool> isMinimised(quintptr windowId);
    // Whether a compositing manager runs (the `_NET_WM_CM_S<screen>` selection has an owner), so translucent windows
    // blend. False off X11.
    static bool compositorRunning();
    // The same question over a given connection and screen number.
    static bool compositorRunning(xcb_connection_t *connection, int screen);

    // Asks the X server to tell when the window becomes fully covered by others or visible again (visibility
    // events), besides the events Qt asks for. A compositing manager redirects windows, which then never count as
    // covered. Does nothing off X11.
    static void reportCovering(quintptr windowId);
    struct CoveringChange {
        quintptr windowId = 0;
        bool fullyCovered = false;
    };
    // What a visibility event (an xcb_generic_event_t of the application's connection) says; none for other events.
    static std::optional<CoveringChange> coveringChange(const void *xcbEvent);
};

} // namespace halvane
