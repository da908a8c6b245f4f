#pragma once

#include "platform/linux/desktop_entry_index.h"
#include "platform/scheduler.h"
#include "platform/workspace.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>

namespace halvane {

// The running applications of this user from /proc, named by their desktop entries. Launches are found by a light
// watcher while someone watches: four times a second it reads the last pid the kernel handed out and looks only at
// the pids created since; the whole /proc listing is read only every 10 s, to forget processes that ended (apps
// themselves are followed through their pidfds).
// Signals go through pidfds checked against the process start time, so a reused pid is never hit.
class ProcWorkspace final : public Workspace {
    Q_OBJECT
public:
    static constexpr double watchInterval = 0.25;
    static constexpr qint64 fullScanIntervalMs = 10000;
    // More new pids than this in one tick (a fork storm, or pid wrap) and the full listing is cheaper.
    static constexpr qint32 maxProbedPids = 256;

    ProcWorkspace(Scheduler &scheduler, QString ownBundleIdentifier = QStringLiteral("halvane"),
                  QStringList applicationDirs = DesktopEntryIndex::defaultApplicationDirs(), QObject *parent = nullptr);
    ~ProcWorkspace() override;

    QList<RunningApp> runningApplications() override;
    bool isTerminated(const RunningApp &app) override;
    bool terminate(const RunningApp &app) override;
    bool forceTerminate(const RunningApp &app) override;
    qint32 currentProcessId() const override { return m_ownPid; }
    std::optional<QString> mainBundleIdentifier() const override;
    // Through the alias table, as running apps are named.
    QString bundleIdentifierForDesktopEntry(const QString &desktopFileId) const override;
    void beginWatchingLaunches() override;
    void endWatchingLaunches() override;

private:
    struct Process {
        quint64 startTime = 0;
        qint32 ppid = 0;
        QString exe;
        QString comm;
        QString entryId; // empty: not an application's process
        bool isMain = false;
        int pidfd = -1;
        int youngTicks = 0; // not yet an app: looked at again for a few ticks, it may still exec
    };

    void refresh(bool announce);
    // The incremental look when possible, else the full listing.
    void update(bool announce);
    void recheckYoung(int procFd, QList<qint32> &fresh);
    void admit(int procFd, const QList<qint32> &fresh, bool announce);
    bool readProcess(int procFd, qint32 pid, Process &out) const;
    const DesktopEntryIndex::Entry *identify(int procFd, qint32 pid, const Process &p) const;
    RunningApp appFor(qint32 pid, const Process &p) const;
    bool isProtected(qint32 pid, const Process &p) const;
    int openPidfd(qint32 pid, quint64 startTime) const;
    bool signal(const RunningApp &app, int sig);
    void forget(qint32 pid);

    Scheduler &m_scheduler;
    QString m_ownBundleIdentifier;
    DesktopEntryIndex m_index;
    QFileSystemWatcher m_entryWatcher;
    bool m_indexDirty = false;
    qint32 m_ownPid;
    QString m_ownExe;
    QSet<qint32> m_ancestors;
    uint m_uid;
    QHash<qint32, Process> m_processes;
    QSet<qint32> m_young;
    qint32 m_lastPid = -1;
    bool m_scanned = false;
    QElapsedTimer m_sinceScan;
    int m_watchers = 0;
    Scheduler::TaskId m_watchTask = 0;
};

} // namespace halvane
