#include "platform/linux/x11_accessibility.h"

#include "platform/linux/x11_display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace halvane {

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

} // namespace

bool X11Accessibility::applicationReachesDisplay() {
    xcb_connection_t *c = X11Display::applicationConnection();
    return c && !xcb_connection_has_error(c);
}

X11Accessibility::X11Accessibility(QByteArray displayName, SessionType session, std::function<bool()> displayReached)
    : m_displayName(std::move(displayName)), m_session(session), m_displayReached(std::move(displayReached)) {}

X11Accessibility::~X11Accessibility() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_connection_t *X11Accessibility::connection() {
    if (m_connection && !xcb_connection_has_error(m_connection))
        return m_connection;
    if (m_connection) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    m_connection = X11Display::connect(m_displayName);
    return m_connection;
}

bool X11Accessibility::isProcessTrusted() {
    if (m_session == SessionType::wayland)
        return true;
    if (m_displayName.isEmpty() && !m_connection && m_displayReached && m_displayReached())
        return true;
    return connection() != nullptr;
}

Accessibility::CloseOutcome X11Accessibility::terminateApplication(qint32 pid) {
    xcb_connection_t *c = connection();
    if (!c)
        return CloseOutcome::noDisplay;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
    const xcb_atom_t closeWindow = atom(c, "_NET_CLOSE_WINDOW");
    if (clientList == XCB_ATOM_NONE || wmPid == XCB_ATOM_NONE || closeWindow == XCB_ATOM_NONE)
        return CloseOutcome::noWindowList;

    xcb_get_property_reply_t *list =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (!list || list->format != 32) {
        std::free(list);
        return CloseOutcome::noWindowList;
    }
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(list));
    const int count = xcb_get_property_value_length(list) / 4;
    int asked = 0;
    for (int i = 0; i < count; ++i) {
        xcb_get_property_reply_t *p =
            xcb_get_property_reply(c, xcb_get_property(c, 0, windows[i], wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool owned = p && p->format == 32 && xcb_get_property_value_length(p) == 4 &&
                           *static_cast<const uint32_t *>(xcb_get_property_value(p)) == static_cast<uint32_t>(pid);
        std::free(p);
        if (!owned)
            continue;
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = windows[i];
        ev.type = closeWindow;
        ev.data.data32[0] = XCB_CURRENT_TIME;
        ev.data.data32[1] = 2; // a pager-like source: the window manager honours it without focus rules
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&ev));
        ++asked;
    }
    std::free(list);
    xcb_flush(c);
    return asked > 0 ? CloseOutcome::asked : CloseOutcome::noWindow;
}

} // namespace halvane
