#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// Whether an application is one the user works with (regular), a menu-bar agent (accessory) or a background
// process (prohibited).
enum class ActivationPolicy { regular, accessory, prohibited };

// A snapshot of one running application. `startTime` (process start, in clock ticks since boot) with `pid`
// names one process for good: a pid reused by a later process has another start time.
struct RunningApp {
    qint32 pid = 0;
    quint64 startTime = 0;
    std::optional<QString> appId;
    // The desktop entry it was started from ("slack"), where that differs from appId (an alias the lists use): what
    // log lines name it by.
    std::optional<QString> desktopEntryId;
    std::optional<QString> localizedName;
    std::optional<QString> executablePath;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isFinishedLaunching = true;
    bool isHidden = false;
    // The desktop session's own processes (display server, shell, window manager, session manager), this
    // process's ancestors and other copies of this program: never to be quit, whatever a list says.
    bool isProtected = false;

    // Localized name, or the bundle identifier when there is none.
    QString displayName() const { return localizedName.value_or(appId.value_or(QString())); }
    // The id this desktop knows it by: its desktop entry's, else appId.
    QString entryId() const { return desktopEntryId.value_or(appId.value_or(QString())); }
    bool operator==(const RunningApp &) const = default;
};

// The running applications and their launches, and ending them. Main thread only.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Const, so that a loop over it reads the list the workspace keeps instead of copying every app first.
    virtual const QList<RunningApp> runningApplications() = 0;
    virtual bool isTerminated(const RunningApp &app) = 0;
    // Polite request to quit (SIGTERM on Linux); false when it could not be sent.
    virtual bool terminate(const RunningApp &app) = 0;
    // Immediate end (SIGKILL on Linux); false when it could not be sent.
    virtual bool forceTerminate(const RunningApp &app) = 0;

    virtual qint32 currentProcessId() const = 0;
    virtual std::optional<QString> mainAppId() const = 0;

    // The bundle identifier that running applications started from the desktop entry with this file id (e.g.
    // "org.mozilla.firefox.desktop") report, so installed and running applications match. By default the file id
    // without ".desktop".
    virtual QString appIdForDesktopEntry(const QString &desktopFileId) const {
        return desktopFileId.endsWith(QStringLiteral(".desktop")) ? desktopFileId.chopped(8) : desktopFileId;
    }

    // Launch notifications are delivered while at least one watcher is registered.
    virtual void beginWatchingLaunches() = 0;
    virtual void endWatchingLaunches() = 0;
    // The applications whose launches matter most right now (the dive's blocked ones): while launches are watched,
    // a workspace that can tell of their launches as they happen does so, instead of at its next look. Empty: none.
    virtual void setUrgentApplications(const QSet<QString> &appIds) { Q_UNUSED(appIds); }
    // Calls `ready` once a look at the running applications needs nothing more read first: at once where nothing
    // needs reading. A workspace that reads what names applications reads it off the main thread, and calls `ready`
    // back on it. Dropped when `context` has gone by then.
    virtual void whenReadyToLook(QObject *context, std::function<void()> ready) {
        Q_UNUSED(context);
        ready();
    }

Q_SIGNALS:
    void applicationLaunched(const halvane::RunningApp &app);
};

} // namespace halvane
