/*
 * Follows the top-level windows of one process over an XCB connection. The constructor connects
 * and asks the root for substructure events. follow() forgets earlier windows and names the
 * process, and waitUntil() drains events into handle(), which keeps the map of Window records
 * current. A root create starts tracking through track(), which subscribes to that window's own
 * events and checks whether it is already mapped. mapped() stamps the first map time only for
 * windows whose _NET_WM_PID equals the followed pid and that are not override-redirect, and
 * configure events then add size changes. The queries read that map, and all times come from
 * nowMs().
 */
#include "window_watch.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include <poll.h>

namespace halvane::bench {

WindowWatch::WindowWatch() {
    int screenNumber = 0;
    // A null display name makes XCB use the DISPLAY environment variable, and screenNumber
    // receives the default screen.
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    // On failure m_connection stays null, so isConnected() is false and waitUntil() returns false
    // at once.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps the root iterator to the default screen, stopping early if fewer screens remain.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    // Windows made on the root are reported here; each is then followed on its own.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    m_pidAtom = atom("_NET_WM_PID");
    m_nameAtom = atom("_NET_WM_NAME");
    m_utf8Atom = atom("UTF8_STRING");
    xcb_flush(connection);
}

WindowWatch::~WindowWatch() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

double WindowWatch::nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds from the monotonic clock, e.g. 2 s and 500000 ns give 2000.5.
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

xcb_atom_t WindowWatch::atom(const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    // A failed request yields atom 0.
    const xcb_atom_t found = reply ? reply->atom : 0;
    std::free(reply);
    return found;
}

void WindowWatch::follow(pid_t pid) {
    pump(0); // what is left of the last process's windows goes first
    // After this, events for earlier windows find no record, so mapped() ignores them.
    m_windows.clear();
    m_pid = pid;
}

bool WindowWatch::waitUntil(const std::function<bool()> &done, double ms) {
    if (!m_connection)
        return false;
    // The deadline is fixed once, so time spent handling events counts against it.
    const double deadline = nowMs() + ms;
    while (true) {
        // Takes every queued event without blocking and frees each one after handling.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            handle(event, nowMs());
            std::free(event);
        }
        // Sends requests made by the handlers, such as track's event-mask change, before checking
        // done or sleeping.
        xcb_flush(m_connection);
        if (done())
            return true;
        const double left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        // Sleeps at most 21 ms so done is rechecked often; the +1 keeps a fraction left from
        // becoming a zero timeout, e.g. 0.4 ms left waits 1 ms and 35 ms left waits 21.
        poll(&fd, 1, static_cast<int>(std::min(left, 20.0)) + 1);
        if (xcb_connection_has_error(m_connection))
            return false;
    }
}

void WindowWatch::handle(xcb_generic_event_t *event, double at) {
    // Clearing the top bit treats events delivered by SendEvent the same as ones generated by the
    // server.
    switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
        // Only direct children of the root start a record; windows created elsewhere are ignored.
        if (created->parent == m_root)
            track(created->window, QSize(created->width, created->height), created->override_redirect, at);
        break;
    }
    case XCB_MAP_NOTIFY: {
        auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
        mapped(map->window, map->override_redirect, at, false);
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        auto *unmap = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
        if (auto it = m_windows.find(unmap->window); it != m_windows.end())
            it->second.mapped = false;
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto *configure = reinterpret_cast<xcb_configure_notify_event_t *>(event);
        auto it = m_windows.find(configure->window);
        if (it == m_windows.end())
            break;
        const QSize size(configure->width, configure->height);
        Window &window = it->second;
        // Sizes are recorded only on a real change, and the history only after the first map,
        // because mapped() adds the entry for the map itself.
        if (size != window.size) {
            window.size = size;
            if (window.firstMappedMs >= 0)
                window.sizes.emplace_back(at, size);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        auto *destroyed = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
        if (auto it = m_windows.find(destroyed->window); it != m_windows.end())
            it->second.mapped = false;
        break;
    }
    default:
        break;
    }
}

void WindowWatch::track(xcb_window_t id, QSize size, bool overrideRedirect, double at) {
    // operator[] creates the record; a repeated create for the same id overwrites these fields but
    // keeps the map time and size history.
    Window &window = m_windows[id];
    window.id = id;
    window.size = size;
    window.overrideRedirect = overrideRedirect;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, id, XCB_CW_EVENT_MASK, &mask);
    // A window mapped before the request above reached the server sends no map event to us: look.
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, id), nullptr);
    // A null reply, for instance for a window already gone, records nothing.
    if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED)
        mapped(id, attributes->override_redirect, at, true);
    std::free(attributes);
}

void WindowWatch::mapped(xcb_window_t id, bool overrideRedirect, double at, bool late) {
    auto it = m_windows.find(id);
    if (it == m_windows.end() || it->second.mapped)
        return; // not made since follow(), or reported twice (as the root's child and by itself)
    Window &window = it->second;
    window.mapped = true;
    window.overrideRedirect = overrideRedirect;
    // The pid is looked up only once; a window without the property gets -1, which is non-zero and
    // so is not asked again.
    if (!window.pid)
        window.pid = pidOf(id);
    // Other processes' windows and override-redirect windows are still marked mapped but never
    // stamped, and a stamped window keeps its first time.
    if (window.firstMappedMs >= 0 || window.pid != m_pid || overrideRedirect)
        return;
    window.firstMappedMs = at;
    window.mapSeenLate = late;
    // Unlike m_windows, this count is not reset by follow(), so it sums over every process
    // followed.
    if (late)
        ++m_lateMaps;
    window.sizes.emplace_back(at, window.size);
}

pid_t WindowWatch::pidOf(xcb_window_t window) {
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = -1; // none: a window manager's frame, or another program's window
    if (reply && xcb_get_property_value_length(reply) >= 4)
        pid = static_cast<pid_t>(*static_cast<const uint32_t *>(xcb_get_property_value(reply)));
    std::free(reply);
    return pid;
}

QString WindowWatch::titleOf(xcb_window_t window) {
    using Property = std::pair<xcb_atom_t, xcb_atom_t>;
    // Tries _NET_WM_NAME as UTF8_STRING first, then WM_NAME as STRING, and returns the first
    // non-empty title; the length 256 counts 32-bit units.
    for (const auto &[name, type] : {Property{m_nameAtom, m_utf8Atom}, Property{XCB_ATOM_WM_NAME, XCB_ATOM_STRING}}) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 256), nullptr);
        QString title;
        if (reply && xcb_get_property_value_length(reply) > 0)
            title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                      xcb_get_property_value_length(reply));
        std::free(reply);
        if (!title.isEmpty())
            return title;
    }
    return {};
}

const WindowWatch::Window *WindowWatch::firstShown() const {
    const Window *first = nullptr;
    // The strict comparison keeps the lowest window id on a tie, because std::map iterates in id
    // order.
    for (const auto &[id, window] : m_windows)
        if (window.firstMappedMs >= 0 && (!first || window.firstMappedMs < first->firstMappedMs))
            first = &window;
    return first;
}

xcb_window_t WindowWatch::shownTitled(const QString &title) {
    for (const auto &[id, window] : m_windows)
        if (window.mapped && window.pid == m_pid && !window.overrideRedirect && titleOf(id) == title)
            return id;
    return 0;
}

bool WindowWatch::isMapped(xcb_window_t id) const {
    const auto it = m_windows.find(id);
    return it != m_windows.end() && it->second.mapped;
}

QRect WindowWatch::geometry(xcb_window_t window) {
    // The position comes from translating the window origin to root coordinates; a failed request
    // gives 0,0.
    xcb_translate_coordinates_reply_t *place = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
    const auto it = m_windows.find(window);
    // The size comes from the tracked record, not the server, and is 0 by 0 for an untracked
    // window.
    const QRect rect(place ? place->dst_x : 0, place ? place->dst_y : 0,
                     it != m_windows.end() ? it->second.size.width() : 0,
                     it != m_windows.end() ? it->second.size.height() : 0);
    std::free(place);
    return rect;
}

} // namespace halvane::bench
