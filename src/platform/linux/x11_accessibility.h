#pragma once

#include "platform/accessibility.h"
#include "platform/linux/session_type.h"

#include <QByteArray>

#include <functional>

struct xcb_connection_t;

namespace halvane {

// Accessibility on Linux. Quitting apps needs no display server (the blocker reads /proc and signals this user's own
// processes), so on Wayland this process is trusted as it is; on X11 it is trusted when it can reach the X server.
// Terminating through the interface asks the window manager to close the application's windows (EWMH close request,
// which reaches X11 and XWayland clients), which lets the app ask to save its work.
//
// A connection of its own is made only when a window is to be closed: while the application's windows already reach
// the X server (`displayReached`), so does this process, and the start does not wait for one more connection.
class X11Accessibility final : public Accessibility {
public:
    // Whether this application's own windows are on a live connection to the display it runs on.
    static bool applicationReachesDisplay();

    // Without a display name, the one the application's windows are on, `displayReached` telling whether it is
    // reached already; with one, that display, asked through a connection of its own.
    explicit X11Accessibility(QByteArray displayName = {}, SessionType session = currentSessionType(),
                              std::function<bool()> displayReached = &applicationReachesDisplay);
    ~X11Accessibility() override;
    X11Accessibility(const X11Accessibility &) = delete;
    X11Accessibility &operator=(const X11Accessibility &) = delete;

    bool isProcessTrusted() override;
    bool isProcessTrustedWithPrompt() override { return isProcessTrusted(); }
    CloseOutcome terminateApplication(qint32 pid) override;
    // There is no settings page that grants key grabs on X11.
    bool openTrustSettings() override { return false; }
    // Trust comes from owning the processes: there is no settings page for it.
    bool hasTrustSettings() const override { return false; }

private:
    xcb_connection_t *connection();

    QByteArray m_displayName;
    SessionType m_session;
    std::function<bool()> m_displayReached;
    xcb_connection_t *m_connection = nullptr;
};

} // namespace halvane
