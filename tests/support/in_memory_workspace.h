#pragma once

#include "platform/workspace.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <utility>

namespace halvane::test {

// Running applications a test sets up. Apps quit on terminate/forceTerminate unless a test makes them stubborn;
// launches are announced only while someone watches, as on the real system.
class InMemoryWorkspace final : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;

    const QList<RunningApp> runningApplications() override { return m_apps; }
    bool isTerminated(const RunningApp &app) override {
        isTerminatedCalls.append(app.pid);
        return m_terminated.contains(app.pid);
    }
    bool terminate(const RunningApp &app) override {
        terminateCalls.append(app.pid);
        if (quitsOnTerminate && !stubborn.contains(app.pid))
            quit(app.pid);
        return terminateReturns;
    }
    bool forceTerminate(const RunningApp &app) override {
        forceTerminateCalls.append(app.pid);
        if (!unkillable.contains(app.pid))
            quit(app.pid);
        return forceTerminateReturns;
    }
    qint32 currentProcessId() const override { return ownPid; }
    std::optional<QString> mainAppId() const override { return ownAppId; }
    // As the real workspace's aliases: desktop entries whose apps report another id.
    QString appIdForDesktopEntry(const QString &desktopFileId) const override {
        const QString id = Workspace::appIdForDesktopEntry(desktopFileId);
        return desktopAliases.value(id, id);
    }
    void beginWatchingLaunches() override { ++watchers; }
    void endWatchingLaunches() override { --watchers; }
    void setUrgentApplications(const QSet<QString> &appIds) override { urgentApplications = appIds; }
    // At once, unless a test holds looks back (`looksWait`) until it calls becomeReady().
    void whenReadyToLook(QObject *context, std::function<void()> ready) override {
        if (!looksWait) {
            ready();
            return;
        }
        m_waiting.append({QPointer<QObject>(context), std::move(ready)});
    }
    void becomeReady() {
        looksWait = false;
        for (const auto &[context, ready] : std::exchange(m_waiting, {}))
            if (context)
                ready();
    }

    // Adds a running app without a launch notification (already running, or launched unseen).
    void add(const RunningApp &app) {
        m_terminated.remove(app.pid);
        m_apps.append(app);
    }
    // Adds and announces a launch.
    void launch(const RunningApp &app) {
        add(app);
        if (watchers > 0)
            Q_EMIT applicationLaunched(app);
    }
    void quit(qint32 pid) {
        m_terminated.insert(pid);
        m_apps.removeIf([pid](const RunningApp &a) { return a.pid == pid; });
    }
    void update(const RunningApp &app) {
        for (RunningApp &a : m_apps)
            if (a.pid == app.pid)
                a = app;
    }

    QHash<QString, QString> desktopAliases;
    qint32 ownPid = 4242;
    std::optional<QString> ownAppId = QStringLiteral("com.halvane.focus");
    bool quitsOnTerminate = true;
    bool terminateReturns = true;
    bool forceTerminateReturns = true;
    QSet<qint32> stubborn;   // ignore terminate
    QSet<qint32> unkillable; // ignore forceTerminate too
    QList<qint32> terminateCalls;
    QList<qint32> forceTerminateCalls;
    QList<qint32> isTerminatedCalls;
    int watchers = 0;
    QSet<QString> urgentApplications;
    bool looksWait = false;

private:
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_waiting;
    QList<RunningApp> m_apps;
    QSet<qint32> m_terminated;
};

} // namespace halvane::test
