#pragma once

#include <QByteArray>
#include <QList>

namespace halvane {

// The kind of graphical session this program runs in, as the login manager tells it.
enum class SessionType { x11, wayland };

// From XDG_SESSION_TYPE; without it, a WAYLAND_DISPLAY alone means Wayland.
SessionType sessionTypeFrom(const QByteArray &xdgSessionType, const QByteArray &waylandDisplay);
SessionType currentSessionType();

// Whether to draw on XWayland (Qt's xcb platform) rather than on Wayland itself: on a Wayland session with an X
// display, unless the user chose a platform (QT_QPA_PLATFORM, or -platform among `arguments`). Qt on Wayland can
// neither place a window nor keep one above others, which the floating timer and the popover need.
bool prefersXcbPlatform(SessionType session, const QByteArray &display, const QByteArray &qpaPlatform,
                        const QList<QByteArray> &arguments);

} // namespace halvane
