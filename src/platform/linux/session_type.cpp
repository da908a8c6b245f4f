#include "platform/linux/session_type.h"

#include <QtGlobal>

namespace halvane {

SessionType sessionTypeFrom(const QByteArray &xdgSessionType, const QByteArray &waylandDisplay) {
    const QByteArray type = xdgSessionType.trimmed().toLower();
    if (type == "wayland")
        return SessionType::wayland;
    if (type.isEmpty() && !waylandDisplay.isEmpty())
        return SessionType::wayland;
    return SessionType::x11;
}

SessionType currentSessionType() {
    return sessionTypeFrom(qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"));
}

bool prefersXcbPlatform(SessionType session, const QByteArray &display, const QByteArray &qpaPlatform,
                        const QList<QByteArray> &arguments) {
    if (session != SessionType::wayland || display.isEmpty() || !qpaPlatform.isEmpty())
        return false;
    for (const QByteArray &argument : arguments) {
        if (argument == "-platform" || argument == "--platform" || argument.startsWith("-platform=") ||
            argument.startsWith("--platform="))
            return false;
    }
    return true;
}

} // namespace halvane
