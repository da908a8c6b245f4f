#pragma once

#include "platform/accessibility.h"

#include <QByteArray>

struct xcb_connection_t;

namespace halvane {

// Accessibility on an X11 session: this process counts as trusted when it can reach the X server of a session that
// allows global key grabs (X11, not Wayland); terminating through the interface asks the window manager to close the
// application's windows (EWMH close request), which lets the app ask to save its work.
class X11Accessibility final : public Accessibility {
public:
    explicit X11Accessibility(QByteArray displayName = {});
    ~X11Accessibility() override;
    X11Accessibility(const X11Accessibility &) = delete;
    X11Accessibility &operator=(const X11Accessibility &) = delete;

    bool isProcessTrusted() override;
    bool isProcessTrustedWithPrompt() override { return isProcessTrusted(); }
    qint32 terminateApplication(qint32 pid) override;
    // There is no settings page that grants key grabs on X11.
    bool openTrustSettings() override { return false; }
    // Trust comes from owning the processes: there is no settings page for it.
    bool hasTrustSettings() const override { return false; }

private:
    xcb_connection_t *connection();

    QByteArray m_displayName;
    xcb_connection_t *m_connection = nullptr;
};

} // namespace halvane
