#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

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
// Whether the user chose Qt's platform: QT_QPA_PLATFORM, or -platform among `arguments`.
bool platformChosen(const QByteArray &qpaPlatform, const QList<QByteArray> &arguments);

// What a start reads to find the display its windows go to.
struct DisplayEnvironment {
    QByteArray display;        // DISPLAY
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray runtimeDir;     // XDG_RUNTIME_DIR, where a Wayland socket named without a path lives
    QByteArray xdgSessionType; // XDG_SESSION_TYPE
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM
    static DisplayEnvironment ofThisProcess();
};

// Why no window could be opened here, in words for the person who started the program (what is missing and how to
// reach a display); nothing when one can be, or when the user chose the platform, which then answers for itself.
// Qt, left to choose, draws on X11, first trying Wayland where WAYLAND_DISPLAY or the session names it;
// `xServerAnswers` tells whether an X server lets this user in at the display named.
std::optional<QString> displayProblem(const DisplayEnvironment &environment, const QList<QByteArray> &arguments,
                                      const std::function<bool(const QByteArray &display)> &xServerAnswers);

} // namespace halvane
