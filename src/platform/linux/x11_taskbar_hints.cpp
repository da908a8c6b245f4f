/*
 * Adds the EWMH skip-taskbar and skip-pager states to a window's _NET_WM_STATE property, over the
 * toolkit's own X11 connection.
 */
#include "platform/linux/x11_taskbar_hints.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace halvane {

namespace {

// Interns an atom by name, creating it if needed, and blocks on the reply; gives XCB_ATOM_NONE
// when the request fails.
xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return result;
}

} // namespace

void X11TaskbarHints::keepOffTaskbarAndPager(quintptr windowId) {
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Offscreen has the interface but no connection.
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    // Returns quietly off X11, without a connection, or for a window with no native id.
    if (!connection || windowId == 0)
        return;
    const auto window = static_cast<xcb_window_t>(windowId);
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t states[] = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // Without the property's atom nothing is written; a state whose atom failed to intern is
    // skipped on its own below.
    if (state == XCB_ATOM_NONE)
        return;
    // Appended: Qt merges its own states (above) into what is there when it maps the window.
    for (const xcb_atom_t value : states)
        if (value != XCB_ATOM_NONE)
            xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &value);
    xcb_flush(connection);
}

} // namespace halvane
