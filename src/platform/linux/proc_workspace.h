#pragma once

#include "platform/linux/desktop_entry_index.h"
#include "platform/linux/desktop_session.h"
#include "platform/scheduler.h"
#include "platform/workspace.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace halvane {

// The running applications of this user from /proc, named by their desktop entries through the program each runs
// (never the command name, which a process sets itself). Launches are found by a light
// watcher while someone watches: once a second it reads the last pid the kernel handed out and looks only at the
// processes created since (listed from /proc at their offset, so threads and pids already gone cost nothing), and at
// young launchers that may still exec into an app; the launchers of this user are read again every 10 s, to catch older
// ones that exec'd into an app, and every process of this user every 5 minutes, for the rare program that execs an app
// without being a launcher (apps themselves are followed through their pidfds). Once a minute, when pids were handed
// out since the last time, the whole /proc listing is read, to forget processes that ended. The cost of a look is what
// is new, not what runs: a look that finds no new pid reads nothing more, and between listings nothing grows with the
// number of processes. The jobs of one beat of the scheduler share one look and one list of running apps, and the list
// is built again only when an app started or ended. The executables of the urgent applications are watched with
// inotify: an exec opens the file, and the watcher looks at once. Signals go through pidfds checked against the process
// start time, so a reused pid is never hit. Only this desktop's processes count: an app process that DesktopSession
// shows to belong elsewhere (another login of the same user, a remote or virtual desktop, a job on no display) is
// neither listed, announced nor signalled; it is judged once, when it is found to run an app whose exec has finished
// (again after an exec). Processes with no evidence either way are judged by their user alone.
class ProcWorkspace final : public Workspace {
    Q_OBJECT
public:
    // The audit login session of a process; none when it has none (or it cannot be read).
    using LoginSessionOf = std::function<std::optional<quint32>(qint32 pid)>;
    // The pid the kernel handed out last (-1 when it cannot be told): what tells a look whether anything is new.
    using LastPidSource = std::function<qint32()>;
    // A new process's stat line as the look is to see it, given the kernel's.
    using StatLineFilter = std::function<QByteArray(qint32 pid, const QByteArray &line)>;
    // Milliseconds of a monotonic clock: what the periodic looks are timed by.
    using MillisecondClock = std::function<qint64()>;
    // The audit session id that means "not set".
    static constexpr quint32 unsetLoginSession = DesktopSession::unsetAuditSession;

    // The safety net for launches the urgent watches cannot see (a blocked app started through another program);
    // every launch of an urgent app's own program is seen at once, so this only bounds how late the rest are found.
    static constexpr double watchInterval = 1.0;
    // The whole listing, which forgets the processes that ended (once a pid was handed out since the last one).
    static constexpr qint64 fullScanIntervalMs = 60000;
    // The catch-up that reads the launchers of this user again.
    static constexpr qint64 catchUpIntervalMs = 10000;
    // The catch-up that reads every process of this user again.
    static constexpr qint64 everyProcessIntervalMs = 300000;
    // More new pids than this in one tick (a fork storm, or pid wrap) and the full listing is cheaper.
    static constexpr qint32 maxProbedPids = 1024;
    // A launcher this young (or a fork that has not exec'd yet) is looked at again: launchers and wrappers exec the
    // app. First after a quarter second, then each time its age has doubled (the urgent watches see an exec of a
    // blocked app's own program at once, whatever the age).
    static constexpr double youngSeconds = 3.0;
    static constexpr double firstRecheckSeconds = 0.25;
    // After an urgent executable is opened: looks at these delays, until one finds a process running it.
    static constexpr double urgentLookDelays[] = {0.0, 0.002, 0.008, 0.025, 0.08};
    // An open that led to no process holds off the next urgent looks this long (the poll still runs).
    static constexpr qint64 fruitlessHoldOffMs = 1000;

    // Whether the exec of the process with this /proc stat line has finished: inside an exec the new program already
    // shows, with no environment yet. True where the line does not tell.
    static bool execFinished(const QByteArray &statLine);
    // The last pid handed out in this PID namespace, as /proc tells it; -1 when it cannot be read.
    static qint32 lastPidHandedOut();
    // The last pid in the text of /proc/sys/kernel/ns_last_pid or /proc/loadavg; -1 when it names none.
    static qint32 lastPidFrom(QByteArrayView text);

    ProcWorkspace(Scheduler &scheduler, QString ownAppId = QStringLiteral("halvane"),
                  QStringList applicationDirs = DesktopEntryIndex::defaultApplicationDirs(), QObject *parent = nullptr);
    ~ProcWorkspace() override;

    const QList<RunningApp> runningApplications() override;
    bool isTerminated(const RunningApp &app) override;
    bool terminate(const RunningApp &app) override;
    bool forceTerminate(const RunningApp &app) override;
    qint32 currentProcessId() const override { return m_ownPid; }
    std::optional<QString> mainAppId() const override;
    // Through the alias table, as running apps are named.
    QString appIdForDesktopEntry(const QString &desktopFileId) const override;
    void beginWatchingLaunches() override;
    void endWatchingLaunches() override;
    void setUrgentApplications(const QSet<QString> &appIds) override;
    // Entries that need reading are read on a worker thread, and the first listing of every process is read a slice
    // a turn of the event loop; until both are through, looks wait (runningApplications() lists what the last look
    // found) and the launch watch holds its first listing.
    void whenReadyToLook(QObject *context, std::function<void()> ready) override;
    // Whether desktop entries are being read off the main thread now.
    bool readsEntries() const { return m_entryReader.joinable(); }
    // Whether the first listing is being read, a slice a turn.
    bool listsInSlices() const { return m_slicing; }
    // Processes the sliced first listing reads in one turn (by default firstPassSlice).
    void setFirstPassSlice(qsizetype processes) { m_firstPassSlice = std::max<qsizetype>(1, processes); }
    static constexpr qsizetype firstPassSlice = 128;

    // Whose desktop counts as ours (by default this process's, read from /proc); processes already seen are looked
    // at again.
    void setDesktopSession(DesktopSession desktop);
    const DesktopSession &desktopSession() const { return m_desktop; }
    // A desktop judged by audit sessions alone, read from `source` (this process's own included).
    void setLoginSessionSource(const LoginSessionOf &source);
    // Where looks read the last pid handed out (by default /proc).
    void setLastPidSource(LastPidSource source) { m_lastPidSource = std::move(source); }
    // Tests: how the stat lines of new processes read, so that a line may show an exec begun or ended in between.
    void setStatLineFilter(StatLineFilter filter) { m_statLineFilter = std::move(filter); }
    // Tests: the clock the looks are timed by (by default the system's monotonic one), so that a pause can be told.
    void setMillisecondClock(MillisecondClock clock) { m_clock = std::move(clock); }
    // Whether the urgent applications' programs are watched, so that their launches are seen as they happen (the
    // default); without it the once-a-second look alone finds them.
    void setExecWatchEnabled(bool enabled);
    // Whether the programs of urgent applications are being watched now.
    bool watchesExecutables() const { return !m_urgentPrograms.isEmpty(); }
    std::optional<quint32> ownLoginSession() const { return m_desktop.own().auditSession; }

private:
    struct Process {
        quint64 startTime = 0;
        qint32 ppid = 0;
        QString exe;
        QString entryId;         // empty: not an application's process
        bool isOwn = false;      // this user's, and readable: it may exec into an app later
        bool isLauncher = false; // a shell or launcher, or a fork that has not exec'd yet: likely to exec
        bool settling = false;   // runs an app's program but was caught inside its exec: read again at each look
        double recheckAt = 0;    // while young: when to read its program again, in seconds since boot
        bool isMain = false;
        bool elsewhere = false; // runs an app, on another desktop: never listed or signalled
        quint32 listed = 0;     // the listing that last found it
        int pidfd = -1;
    };
    // Whose programs to read again: young launchers (each tick), all launchers (the 10 s catch-up), or every process
    // of this user (the minute's listing, and when a blocked app's program was opened).
    enum class Recheck { young, launchers, all };

    // The pids that may have been handed out again unseen, so that what is known under them is checked: those after
    // `after` up to `upTo` (round past the highest pid when `upTo` is below `after`), or all of them.
    struct Reissued {
        qint32 after = 0;
        qint32 upTo = 0;
        bool all = false;
        static Reissued none() { return {0, 0, false}; }
        static Reissued everyPid() { return {0, 0, true}; }
        bool contains(qint32 pid) const {
            if (all)
                return true;
            return after <= upTo ? pid > after && pid <= upTo : pid > after || pid <= upTo;
        }
    };
    // The whole listing; known processes are read again as `which` says, and those under `reissued` pids are checked
    // to be the process that was read. `lastPid`: the last pid handed out, when the caller has just read it.
    // `sliced`: a first listing reads the processes over turns of the event loop (continueFirstPass()).
    void refresh(bool announce, Recheck which, Reissued reissued, std::optional<qint32> lastPid = std::nullopt,
                 bool sliced = false);
    // The incremental look when possible, else the full listing.
    void update(bool announce, Recheck recheck = Recheck::young);
    // Known processes whose executable changed since they were read (they exec'd) are read again as new.
    void recheck(int procFd, Recheck which, QList<qint32> &fresh);
    // When the next catch-ups are due, after reading again as `which` says at `now`.
    void noteRecheck(Recheck which, qint64 now);
    // The processes (threads and pids already gone are never listed) with pids from first to last, from the /proc
    // listing read from the offset of the first; false when that cannot be done here.
    bool listNewProcesses(qint32 first, qint32 last, QList<qint32> &out);
    void admit(int procFd, const QList<qint32> &fresh, bool announce);
    // admit() in two steps: each process read and remembered; then the apps among them named main or helper (by
    // their parents, which must be known by then), followed and announced.
    void readProcesses(int procFd, const QList<qint32> &fresh, QList<qint32> &admitted);
    void followApps(const QList<qint32> &admitted, bool announce);
    void continueFirstPass();
    bool looksWait() const { return readsEntries() || m_slicing; }
    void callWaiting();
    const DesktopEntryIndex::Entry *identify(int procFd, qint32 pid, const Process &p) const;
    RunningApp appFor(qint32 pid, const Process &p) const;
    bool isProtected(qint32 pid, const Process &p) const;
    // Shown to belong to another desktop; the judgement made when the process was read counts while it runs.
    bool isElsewhere(const RunningApp &app) const;
    double ageOf(const Process &p, double now) const;
    int openPidfd(qint32 pid, quint64 startTime) const;
    bool signal(const RunningApp &app, int sig);
    using ProcessTable = QHash<qint32, Process>;
    void forget(qint32 pid);
    // Everything kept of one process goes with it.
    ProcessTable::iterator erase(ProcessTable::iterator it);
    qint32 readLastPid() const;
    qint64 nowMs() const;
    // Drops the apps whose pidfds tell they have ended from the listed ones; true when there were any.
    bool dropEndedApps();
    void armUrgentWatches();
    void disarmUrgentWatches();
    void readUrgentEvents();
    void urgentLook();
    // Main thread: takes the entries the worker read, then makes the looks that waited for them.
    void adoptEntries();

    Scheduler &m_scheduler;
    QString m_ownAppId;
    DesktopEntryIndex m_index;
    QFileSystemWatcher m_entryWatcher;
    bool m_indexDirty = false;
    quint64 m_entryChanges = 0; // changes the folder watch told of
    // The worker reading the entries, what it read (touched by the main thread only once it is joined), the changes
    // it covers and who waits for it.
    std::thread m_entryReader;
    std::optional<DesktopEntryIndex> m_entriesRead;
    quint64 m_entryChangesRead = 0;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_waitingForEntries;
    // The sliced first listing: pids still to read, and those read.
    bool m_slicing = false;
    qsizetype m_firstPassSlice = firstPassSlice;
    QList<qint32> m_firstPass;
    QList<qint32> m_firstPassRead;
    qint32 m_ownPid;
    QString m_ownExe;
    QSet<qint32> m_ancestors;
    int m_procFd = -1;
    int m_lastPidFd = -1;
    int m_listFd = -1;
    qint64 m_pidOffsetBase = -1; // /proc lists a process at this base plus its pid; -1: unknown, probe each pid
    uint m_uid;
    DesktopSession m_desktop;
    ProcessTable m_processes;
    // The apps' main processes that have a pidfd and have not been seen to end: what runningApplications() lists,
    // without a walk over every process.
    QSet<qint32> m_mainPids;
    // What runningApplications() last built from them, handed out again until they change.
    QList<RunningApp> m_running;
    bool m_runningStale = true;
    // The scheduler's beat of the last look and of the last list: jobs of one beat share them.
    quint64 m_lookBeat = 0;
    quint64 m_runningBeat = 0;
    LastPidSource m_lastPidSource;
    StatLineFilter m_statLineFilter;
    MillisecondClock m_clock;
    bool m_execWatch = true;
    QSet<qint32> m_young;
    QSet<qint32> m_launchers; // this user's launchers: what the catch-up reads again, without a walk over every process
    mutable QHash<QString, QString> m_canonicalScripts; // emptied at each full listing
    qint32 m_lastPid = -1;
    bool m_scanned = false;
    quint32 m_listing = 0; // listings so far
    // Due times on the monotonic clock, in ms.
    qint64 m_listingDueMs = 0;
    qint64 m_catchUpDueMs = 0;
    qint64 m_everyProcessDueMs = 0;
    qint64 m_lastLookMs = -1;
    qint32 m_listedLastPid = -1; // the last pid when the last listing was made
    int m_watchers = 0;
    Scheduler::TaskId m_watchTask = 0;

    QSet<QString> m_urgentIds;
    QSet<QString> m_urgentPrograms;
    int m_inotifyFd = -1;
    QSocketNotifier *m_inotifyNotifier = nullptr;
    bool m_urgentDirty = false;
    bool m_urgentFound = false; // a look admitted a process running an urgent executable
    int m_urgentStep = -1;      // the next urgent look, or -1 when none is under way
    Scheduler::TaskId m_urgentTask = 0;
    QElapsedTimer m_urgentHoldOff;
};

} // namespace halvane
