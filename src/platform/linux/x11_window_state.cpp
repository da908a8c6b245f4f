/*
 * Reads and sets window-manager state for the application's windows over the toolkit's X11
 * connection. It interns EWMH and ICCCM atoms, then reads or writes window properties, sends
 * client messages to the root window, or changes event masks. Each function gives a neutral result
 * (false, 0 or none) or does nothing when there is no connection or the window id is 0. Requests
 * that change state are flushed before returning, so the server gets them at once.
 */
#include "platform/linux/x11_window_state.h"

#include "platform/linux/x11_display.h"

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

// The screen number of $DISPLAY (":1.0" is screen 0).
int screenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    // The screen is the digits after the first dot that follows the last colon: "host:0.2" gives
    // 2, while ":0" has no dot and gives 0, as does a tail that is not a number.
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0)
        return 0;
    bool ok = false;
    const int number = display.mid(dot + 1).toInt(&ok);
    return ok ? number : 0;
}

} // namespace

bool X11WindowState::compositorRunning() {
    return compositorRunning(X11Display::applicationConnection(), screenNumber());
}

bool X11WindowState::compositorRunning(xcb_connection_t *connection, int screen) {
    if (!connection)
        return false;
    // Screen 1 gives the selection name _NET_WM_CM_S1.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_atom_t selection = atom(connection, name.constData());
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A missing reply counts as no compositor.
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    return owned;
}

std::optional<bool> X11WindowState::isMinimised(quintptr windowId) {
    xcb_connection_t *connection = X11Display::applicationConnection();
    if (!connection || windowId == 0)
        return std::nullopt;
    const auto window = static_cast<xcb_window_t>(windowId);
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    // A failed attributes query also counts as not viewable, so the window is reported as
    // minimised.
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    if (!viewable)
        return true;
    const xcb_atom_t wmState = atom(connection, "WM_STATE");
    if (wmState == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, wmState, wmState, 0, 2), nullptr);
    constexpr quint32 iconicState = 3;
    // No property, or a value shorter than four bytes, means not iconic.
    const bool iconic = reply && xcb_get_property_value_length(reply) >= 4 &&
                        *static_cast<const quint32 *>(xcb_get_property_value(reply)) == iconicState;
    free(reply);
    return iconic;
}

void X11WindowState::setOnAllDesktops(quintptr windowId) {
    xcb_connection_t *connection = X11Display::applicationConnection();
    if (!connection || windowId == 0)
        return;
    const auto window = static_cast<xcb_window_t>(windowId);
    const uint32_t allDesktops = 0xFFFFFFFF;
    const xcb_atom_t desktop = atom(connection, "_NET_WM_DESKTOP");
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    // The desktop is replaced and the sticky state appended; each is skipped when its atom failed
    // to intern.
    if (desktop != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    if (state != XCB_ATOM_NONE && sticky != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    xcb_flush(connection);
}

void X11WindowState::keepOffTaskbarAndPager(quintptr windowId) {
    xcb_connection_t *connection = X11Display::applicationConnection();
    if (!connection || windowId == 0)
        return;
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE)
        return;
    // Appended: Qt merges its own states (above) into what is there when it maps the window.
    for (const char *name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        // Each name is interned inside the loop; a state whose atom fails is skipped while the
        // other is still appended.
        const xcb_atom_t value = atom(connection, name);
        if (value != XCB_ATOM_NONE)
            xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(windowId), state,
                                XCB_ATOM_ATOM, 32, 1, &value);
    }
    xcb_flush(connection);
}

void X11WindowState::activate(quintptr windowId) {
    xcb_connection_t *connection = X11Display::applicationConnection();
    if (!connection || windowId == 0)
        return;
    const xcb_atom_t active = atom(connection, "_NET_ACTIVE_WINDOW");
    // The request goes to the root window of the first screen, where EWMH client messages to the
    // window manager are sent.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (active == XCB_ATOM_NONE || !screen)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(windowId);
    message.type = active;
    message.data.data32[0] = 2; // source indication: a pager
    // XCB_CURRENT_TIME: no user timestamp comes with the request.
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent with the substructure redirect and notify masks, so a window manager that selects
    // either of them on the root receives it; propagate is 0.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

quintptr X11WindowState::activeWindow() {
    xcb_connection_t *connection = X11Display::applicationConnection();
    if (!connection)
        return 0;
    const xcb_atom_t active = atom(connection, "_NET_ACTIVE_WINDOW");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (active == XCB_ATOM_NONE || !screen)
        return 0;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screen->root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    quintptr window = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<const quint32 *>(xcb_get_property_value(reply));
    free(reply);
    return window;
}

void X11WindowState::reportCovering(quintptr windowId) {
    xcb_connection_t *connection = X11Display::applicationConnection();
    if (!connection || windowId == 0)
        return;
    const auto window = static_cast<xcb_window_t>(windowId);
    // Added to the events this connection already selects on the window, which Qt set when it made it.
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!reply)
        return;
    // your_event_mask is this connection's own selection on the window; writing only the
    // visibility bit would drop the events Qt selected.
    const uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    free(reply);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

std::optional<X11WindowState::CoveringChange> X11WindowState::coveringChange(const void *xcbEvent) {
    const auto *event = static_cast<const xcb_generic_event_t *>(xcbEvent);
    // The sent-event bit is masked off, so a visibility event sent by another client also counts.
    if (!event || (event->response_type & ~0x80) != XCB_VISIBILITY_NOTIFY)
        return std::nullopt;
    const auto *visibility = static_cast<const xcb_visibility_notify_event_t *>(xcbEvent);
    // Only fully obscured counts as covered; partially obscured and unobscured both report false.
    return CoveringChange{visibility->window, visibility->state == XCB_VISIBILITY_FULLY_OBSCURED};
}

} // namespace halvane
