#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <vector>

#include <sys/types.h>
#include <xcb/xcb.h>

namespace halvane::bench {

// Watches the top-level windows of one process on the X server, as a person sees them come: when each is mapped and
// every size it takes, on a clock shared with whoever started the process (CLOCK_MONOTONIC, in ms). Windows are told
// apart by their _NET_WM_PID. Every window made on the root is followed (its own structure events), so a window the
// window manager reparents into its frame is still seen being mapped and resized. Override-redirect windows (tray
// icons, pop-up menus, tooltips) are not what a person calls a window and are left out.
class WindowWatch {
public:
    struct Window {
        xcb_window_t id = 0;
        pid_t pid = 0; // 0: not known yet
        bool overrideRedirect = false;
        bool mapped = false;
        double firstMappedMs = -1;
        // Mapped before the watch could follow it: the map time is when that was found out, later than the truth.
        bool mapSeenLate = false;
        QSize size;
        // Every size taken from the first map on, with its time.
        std::vector<std::pair<double, QSize>> sizes;
    };

    WindowWatch();
    ~WindowWatch();
    WindowWatch(const WindowWatch &) = delete;
    WindowWatch &operator=(const WindowWatch &) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    static double nowMs();

    // Forgets every window seen so far and follows the windows of `pid` from now on.
    void follow(pid_t pid);
    // Handles what the X server reports for at most `ms`, returning early once `done` holds (checked after each
    // batch of events and at least every 20 ms). True when `done` held.
    bool waitUntil(const std::function<bool()> &done, double ms);
    void pump(double ms) {
        waitUntil([] { return false; }, ms);
    }

    // The process's first window that was mapped (not override-redirect); null before.
    const Window *firstShown() const;
    // A mapped window of the process with this title; 0 when there is none.
    xcb_window_t shownTitled(const QString &title);
    // Whether a window is mapped now.
    bool isMapped(xcb_window_t window) const;
    // A window's place on the screen and size.
    QRect geometry(xcb_window_t window);
    // How many first windows, over every process followed, were mapped before the watch could follow them.
    int unseenMaps() const { return m_lateMaps; }

private:
    void handle(xcb_generic_event_t *event, double at);
    void track(xcb_window_t window, QSize size, bool overrideRedirect, double at);
    void mapped(xcb_window_t window, bool overrideRedirect, double at, bool late);
    pid_t pidOf(xcb_window_t window);
    QString titleOf(xcb_window_t window);
    xcb_atom_t atom(const char *name);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
    xcb_atom_t m_nameAtom = 0;
    xcb_atom_t m_utf8Atom = 0;
    pid_t m_pid = 0;
    std::map<xcb_window_t, Window> m_windows;
    int m_lateMaps = 0;
};

} // namespace halvane::bench
