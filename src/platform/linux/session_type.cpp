#include "platform/linux/session_type.h"

#include <QFileInfo>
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

bool platformChosen(const QByteArray &qpaPlatform, const QList<QByteArray> &arguments) {
    if (!qpaPlatform.isEmpty())
        return true;
    for (const QByteArray &argument : arguments) {
        if (argument == "-platform" || argument == "--platform" || argument.startsWith("-platform=") ||
            argument.startsWith("--platform="))
            return true;
    }
    return false;
}

bool prefersXcbPlatform(SessionType session, const QByteArray &display, const QByteArray &qpaPlatform,
                        const QList<QByteArray> &arguments) {
    return session == SessionType::wayland && !display.isEmpty() && !platformChosen(qpaPlatform, arguments);
}

DisplayEnvironment DisplayEnvironment::ofThisProcess() {
    return {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_RUNTIME_DIR"), qgetenv("XDG_SESSION_TYPE"),
            qgetenv("QT_QPA_PLATFORM")};
}

std::optional<QString> displayProblem(const DisplayEnvironment &environment, const QList<QByteArray> &arguments,
                                      const std::function<bool(const QByteArray &display)> &xServerAnswers) {
    if (platformChosen(environment.qpaPlatform, arguments))
        return std::nullopt;
    if (!environment.display.isEmpty() && xServerAnswers(environment.display))
        return std::nullopt;
    // Qt tries Wayland first where either names it, unless the start takes X11 on purpose (prefersXcbPlatform); a
    // display left unnamed there is Wayland's default one.
    const SessionType session = sessionTypeFrom(environment.xdgSessionType, environment.waylandDisplay);
    const bool waylandTried = (!environment.waylandDisplay.isEmpty() || session == SessionType::wayland) &&
                              !prefersXcbPlatform(session, environment.display, environment.qpaPlatform, arguments);
    const QByteArray waylandName = environment.waylandDisplay.isEmpty() ? "wayland-0" : environment.waylandDisplay;
    const QString waylandSocket = QString::fromLocal8Bit(waylandName.startsWith('/') || environment.runtimeDir.isEmpty()
                                                             ? waylandName
                                                             : environment.runtimeDir + '/' + waylandName);
    if (waylandTried && QFileInfo(waylandSocket).isAbsolute() && QFileInfo::exists(waylandSocket))
        return std::nullopt;

    const QString howToReach = QStringLiteral(
        "Start Halvane from a terminal or launcher inside your desktop session (over ssh: ssh -X), or name the "
        "display to use, e.g. DISPLAY=:0 halvane\n");
    if (environment.display.isEmpty() && environment.waylandDisplay.isEmpty())
        return QStringLiteral("halvane: no display found: DISPLAY and WAYLAND_DISPLAY name none, so Halvane has "
                              "nowhere to open its windows.\n") +
               howToReach;
    QStringList tried;
    if (!environment.display.isEmpty())
        tried << QStringLiteral("DISPLAY=%1 (no X server answers there, or it does not let this user in)")
                     .arg(QString::fromLocal8Bit(environment.display));
    if (waylandTried && !environment.waylandDisplay.isEmpty())
        tried << QStringLiteral("WAYLAND_DISPLAY=%1 (no such Wayland socket)")
                     .arg(QString::fromLocal8Bit(environment.waylandDisplay));
    return QStringLiteral("halvane: the display named cannot be reached: ") + tried.join(QStringLiteral("; ")) +
           QStringLiteral(".\n") + howToReach;
}

} // namespace halvane
