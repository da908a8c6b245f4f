// The table of running apps and the watch for new launches; what one process is, is read in proc_process_reader.
#include "platform/linux/proc_workspace.h"

#include "platform/linux/app_aliases.h"
#include "platform/linux/proc_process_reader.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace halvane {

namespace {

// The file that tells the pid most recently handed out in this PID namespace: /proc/sys/kernel/ns_last_pid (the
// number alone, and cheaper for the kernel to tell), else the last field of /proc/loadavg.
int openLastPidFile(int procFd) {
    const int fd = ::openat(procFd, "sys/kernel/ns_last_pid", O_RDONLY | O_CLOEXEC);
    return fd >= 0 ? fd : ::openat(procFd, "loadavg", O_RDONLY | O_CLOEXEC);
}

// The pid most recently handed out, from either file; -1 when unreadable.
qint32 lastPid(int lastPidFd) {
    char buf[128];
    const ssize_t n = ::pread(lastPidFd, buf, sizeof buf, 0); // read afresh from the start each time
    return n <= 0 ? -1 : ProcWorkspace::lastPidFrom(QByteArrayView(buf, n));
}

// Seconds since boot, the clock /proc start times count in.
double secondsSinceBoot() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Milliseconds of the monotonic clock, what the periodic looks are timed by.
qint64 monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int pidfdOpen(qint32 pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool pidfdExited(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

} // namespace

ProcWorkspace::ProcWorkspace(Scheduler &scheduler, QString ownAppId, QStringList applicationDirs, QObject *parent)
    : Workspace(parent), m_scheduler(scheduler), m_ownAppId(std::move(ownAppId)),
      m_index(std::move(applicationDirs), DesktopEntryIndex::Reading::later), m_ownPid(static_cast<qint32>(::getpid())),
      m_uid(::getuid()), m_desktop(DesktopSession::ofThisProcess()) {
    // The desktop entries are read at the first look at the processes, not at start, where nothing needs them yet.
    m_indexDirty = true;
    for (const QString &dir : m_index.applicationDirs())
        if (QFileInfo(dir).isDir())
            m_entryWatcher.addPath(dir);
    connect(&m_entryWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        m_indexDirty = true;
        ++m_entryChanges;
    });

    m_ownExe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // Kept open: each look then costs one read of the last pid, not an open and a close.
    m_procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_lastPidFd = m_procFd < 0 ? -1 : openLastPidFile(m_procFd);
    m_listFd = m_procFd < 0 ? -1 : ::openat(m_procFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    qint32 pid = m_ownPid;
    for (int depth = 0; m_procFd >= 0 && depth < 64; ++depth) {
        proc::Stat st;
        if (!proc::readStat(m_procFd, pid, st) || st.ppid <= 0)
            break;
        pid = st.ppid;
        m_ancestors.insert(pid);
    }
}

ProcWorkspace::~ProcWorkspace() {
    // The worker delivers to this object: it ends first (what it posted goes with the object).
    if (m_entryReader.joinable())
        m_entryReader.join();
    disarmUrgentWatches();
    if (m_watchTask)
        m_scheduler.cancel(m_watchTask);
    for (const Process &p : std::as_const(m_processes))
        if (p.pidfd >= 0)
            ::close(p.pidfd);
    if (m_lastPidFd >= 0)
        ::close(m_lastPidFd);
    if (m_listFd >= 0)
        ::close(m_listFd);
    if (m_procFd >= 0)
        ::close(m_procFd);
}

qint32 ProcWorkspace::lastPidFrom(QByteArrayView text) {
    // "5678\n" or "0.10 0.20 0.30 1/234 5678\n": the digits of the last field.
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] < '0' || text[end - 1] > '9'))
        --end;
    qsizetype begin = end;
    while (begin > 0 && text[begin - 1] >= '0' && text[begin - 1] <= '9')
        --begin;
    if (begin == end || end - begin > 9 || (begin > 0 && text[begin - 1] != ' '))
        return -1;
    qint32 pid = 0;
    for (qsizetype i = begin; i < end; ++i)
        pid = pid * 10 + (text[i] - '0');
    return pid;
}

qint32 ProcWorkspace::lastPidHandedOut() {
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = procFd < 0 ? -1 : openLastPidFile(procFd);
    if (procFd >= 0)
        ::close(procFd);
    if (fd < 0)
        return -1;
    const qint32 pid = lastPid(fd);
    ::close(fd);
    return pid;
}

qint32 ProcWorkspace::readLastPid() const {
    if (m_lastPidSource)
        return m_lastPidSource();
    return m_lastPidFd < 0 ? -1 : lastPid(m_lastPidFd);
}

qint64 ProcWorkspace::nowMs() const {
    return m_clock ? m_clock() : monotonicMs();
}

std::optional<QString> ProcWorkspace::mainAppId() const {
    if (m_ownAppId.isEmpty())
        return std::nullopt;
    return m_ownAppId;
}

QString ProcWorkspace::appIdForDesktopEntry(const QString &desktopFileId) const {
    return AppAliases::identifierOf(Workspace::appIdForDesktopEntry(desktopFileId));
}

void ProcWorkspace::beginWatchingLaunches() {
    if (m_watchers++ > 0)
        return;
    // While the entries are read, the first listing waits for them.
    if (!m_scanned && !looksWait())
        refresh(false, Recheck::young, Reissued::none());
    m_watchTask = m_scheduler.every(watchInterval, [this] {
        update(true);
        if (m_urgentDirty)
            armUrgentWatches();
    });
    armUrgentWatches();
}

void ProcWorkspace::endWatchingLaunches() {
    if (m_watchers == 0 || --m_watchers > 0)
        return;
    m_scheduler.cancel(m_watchTask);
    m_watchTask = 0;
    disarmUrgentWatches();
}

void ProcWorkspace::setUrgentApplications(const QSet<QString> &appIds) {
    if (appIds == m_urgentIds)
        return;
    m_urgentIds = appIds;
    armUrgentWatches();
}

const QList<RunningApp> ProcWorkspace::runningApplications() {
    // The jobs of one beat (the launch watch, the blocker's check, the browser polls) share one look and one list.
    const quint64 beat = m_scheduler.beatUnderWay();
    if (beat != 0 && beat == m_runningBeat && !m_runningStale)
        return m_running;
    update(m_watchers > 0);
    dropEndedApps();
    m_runningBeat = beat;
    if (!m_runningStale)
        return m_running;
    QList<qint32> pids(m_mainPids.cbegin(), m_mainPids.cend());
    std::sort(pids.begin(), pids.end());
    m_running.clear();
    m_running.reserve(pids.size());
    for (qint32 pid : std::as_const(pids))
        m_running.append(appFor(pid, *m_processes.constFind(pid)));
    m_runningStale = false;
    return m_running;
}

bool ProcWorkspace::dropEndedApps() {
    if (m_mainPids.isEmpty())
        return false;
    QVarLengthArray<qint32, 32> pids;
    QVarLengthArray<pollfd, 32> fds;
    for (qint32 pid : std::as_const(m_mainPids)) {
        pids.append(pid);
        fds.append(pollfd{m_processes.constFind(pid)->pidfd, POLLIN, 0});
    }
    // One poll for all of them: a pidfd turns readable when its process exits. The process stays known (its pidfd
    // answers isTerminated) until its pid is handed out again or a listing misses it.
    if (::poll(fds.data(), static_cast<nfds_t>(fds.size()), 0) <= 0)
        return false;
    bool dropped = false;
    for (qsizetype i = 0; i < pids.size(); ++i) {
        if (fds[i].revents & POLLIN) {
            m_mainPids.remove(pids[i]);
            dropped = true;
        }
    }
    m_runningStale = m_runningStale || dropped;
    return dropped;
}

bool ProcWorkspace::isTerminated(const RunningApp &app) {
    const auto it = m_processes.constFind(app.pid);
    if (it != m_processes.cend() && it->startTime == app.startTime && it->pidfd >= 0)
        return pidfdExited(it->pidfd);
    const int fd = openPidfd(app.pid, app.startTime);
    if (fd < 0)
        return true;
    const bool exited = pidfdExited(fd);
    ::close(fd);
    return exited;
}

bool ProcWorkspace::terminate(const RunningApp &app) {
    return signal(app, SIGTERM);
}

bool ProcWorkspace::forceTerminate(const RunningApp &app) {
    return signal(app, SIGKILL);
}

bool ProcWorkspace::signal(const RunningApp &app, int sig) {
    if (app.pid <= 1 || app.pid == m_ownPid || m_ancestors.contains(app.pid) || isElsewhere(app))
        return false;
    const auto it = m_processes.constFind(app.pid);
    const bool cached = it != m_processes.cend() && it->startTime == app.startTime && it->pidfd >= 0;
    const int fd = cached ? it->pidfd : openPidfd(app.pid, app.startTime);
    if (fd < 0)
        return false;
    const bool sent = ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0) == 0;
    if (!cached)
        ::close(fd);
    return sent;
}

void ProcWorkspace::setDesktopSession(DesktopSession desktop) {
    m_desktop = std::move(desktop);
    const QList<qint32> known = m_processes.keys();
    for (qint32 pid : known)
        forget(pid);
    m_scanned = false;
    // A first listing under way starts again, judged by the new desktop; those waiting for it are called when it is
    // through (at once when it cannot be made).
    if (std::exchange(m_slicing, false)) {
        refresh(false, Recheck::young, Reissued::none(), std::nullopt, true);
        if (!m_slicing)
            callWaiting();
    }
}

void ProcWorkspace::setLoginSessionSource(const LoginSessionOf &source) {
    const auto evidence = [source](qint32 pid) {
        DesktopSession::Evidence e;
        e.auditSession = source(pid);
        return e;
    };
    setDesktopSession(DesktopSession(evidence(m_ownPid), evidence));
}

bool ProcWorkspace::isElsewhere(const RunningApp &app) const {
    const auto it = m_processes.constFind(app.pid);
    if (it != m_processes.cend() && it->startTime == app.startTime && !it->entryId.isEmpty())
        return it->elsewhere;
    return m_desktop.belongingOf(app.pid, m_procFd) == DesktopSession::Belonging::elsewhere;
}

int ProcWorkspace::openPidfd(qint32 pid, quint64 startTime) const {
    const int fd = pidfdOpen(pid);
    if (fd < 0)
        return -1;
    // The pidfd pins the process; if the pid already named another process when it was opened, the start time
    // tells.
    proc::Stat st;
    const bool same = m_procFd >= 0 && proc::readStat(m_procFd, pid, st) && st.startTime == startTime;
    if (!same) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void ProcWorkspace::forget(qint32 pid) {
    const auto it = m_processes.find(pid);
    if (it != m_processes.end())
        erase(it);
}

ProcWorkspace::ProcessTable::iterator ProcWorkspace::erase(ProcessTable::iterator it) {
    const qint32 pid = it.key();
    if (it->pidfd >= 0)
        ::close(it->pidfd);
    m_young.remove(pid);
    m_launchers.remove(pid);
    if (m_mainPids.remove(pid))
        m_runningStale = true;
    return m_processes.erase(it);
}

double ProcWorkspace::ageOf(const Process &p, double now) const {
    static const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return now - static_cast<double>(p.startTime) / ticksPerSecond;
}

void ProcWorkspace::update(bool announce, Recheck which) {
    // Nothing can be named before the entries being read are back, nor listed before the first listing is through:
    // the look is made when they are.
    if (looksWait())
        return;
    // Looked already in this beat: nothing was handed out since that matters before the next one.
    const quint64 beat = m_scheduler.beatUnderWay();
    if (beat != 0 && beat == m_lookBeat && which == Recheck::young && !m_indexDirty)
        return;
    m_lookBeat = beat;
    const qint64 now = nowMs();
    // Looks that stopped for a while may have missed a pid handed out again: the next listing checks what it knows.
    const bool gap = m_lastLookMs >= 0 && now - m_lastLookMs > 2 * fullScanIntervalMs;
    m_lastLookMs = now;
    if (now >= m_catchUpDueMs)
        which = std::max(which, Recheck::launchers);
    if (now >= m_everyProcessDueMs)
        which = Recheck::all;
    if (!m_scanned || m_lastPid < 0 || m_indexDirty) {
        refresh(announce, which, Reissued::none());
        return;
    }
    const qint32 last = readLastPid();
    // The count went back (pids wrapped) or ran further than is worth probing pid by pid: everything is listed again,
    // and what was known under a pid handed out since is checked (under any pid, after a pause in looking).
    if (last < m_lastPid || last - m_lastPid > maxProbedPids || gap) {
        refresh(announce, which, gap ? Reissued::everyPid() : Reissued{m_lastPid, last, false}, last);
        return;
    }
    // The timed listing forgets the processes that ended: with no pid handed out since the last one, nothing new can
    // be there, and the ended ones wait.
    if (now >= m_listingDueMs && last != m_listedLastPid) {
        refresh(announce, which, Reissued::none(), last);
        return;
    }
    // No pid handed out since the last look and nothing to read again: a look that finds nothing new does nothing
    // more.
    if (last == m_lastPid && which == Recheck::young && m_young.isEmpty())
        return;
    QList<qint32> fresh;
    for (qint32 pid = m_lastPid + 1; pid <= last; ++pid) {
        // Handed out again since the last look: whatever we remember under this pid has gone.
        forget(pid);
    }
    if (last > m_lastPid && !listNewProcesses(m_lastPid + 1, last, fresh)) {
        for (qint32 pid = m_lastPid + 1; pid <= last; ++pid)
            fresh.append(pid);
    }
    m_lastPid = last;
    recheck(m_procFd, which, fresh);
    noteRecheck(which, now);
    admit(m_procFd, fresh, announce);
}

void ProcWorkspace::noteRecheck(Recheck which, qint64 now) {
    if (which != Recheck::young)
        m_catchUpDueMs = now + catchUpIntervalMs;
    if (which == Recheck::all)
        m_everyProcessDueMs = now + everyProcessIntervalMs;
}

bool ProcWorkspace::listNewProcesses(qint32 first, qint32 last, QList<qint32> &out) {
    if (m_pidOffsetBase < 0 || m_listFd < 0 || ::lseek(m_listFd, m_pidOffsetBase + first, SEEK_SET) < 0)
        return false;
    // Small reads: the kernel builds every entry that fits, and the ones past the last pid are not wanted.
    alignas(8) char buf[512];
    QList<qint32> found;
    for (;;) {
        const long n = ::syscall(SYS_getdents64, m_listFd, buf, sizeof buf);
        if (n < 0)
            return false;
        bool done = n == 0;
        for (long at = 0; at < n && !done;) {
            const auto *d = reinterpret_cast<const dirent64 *>(buf + at);
            at += d->d_reclen;
            if (d->d_name[0] < '1' || d->d_name[0] > '9')
                continue;
            const auto pid = static_cast<qint32>(std::strtol(d->d_name, nullptr, 10));
            done = pid > last; // created after the last pid was read: the next look takes it
            if (!done && pid >= first)
                found.append(pid);
        }
        if (done) {
            out.append(found);
            return true;
        }
    }
}

void ProcWorkspace::recheck(int procFd, Recheck which, QList<qint32> &fresh) {
    QList<qint32> pids;
    if (which == Recheck::young) {
        pids = QList<qint32>(m_young.cbegin(), m_young.cend());
    } else if (which == Recheck::launchers) {
        pids = QList<qint32>(m_launchers.cbegin(), m_launchers.cend());
    } else {
        pids.reserve(m_processes.size());
        for (auto it = m_processes.cbegin(); it != m_processes.cend(); ++it)
            if (it->isOwn)
                pids.append(it.key());
    }
    const double now = secondsSinceBoot();
    for (qint32 pid : std::as_const(pids)) {
        const auto p = m_processes.find(pid);
        if (p == m_processes.end()) {
            m_young.remove(pid);
            continue;
        }
        if (which == Recheck::young && !p->settling) {
            const double age = ageOf(*p, now);
            if (age >= youngSeconds) {
                m_young.remove(pid);
                continue;
            }
            if (now < p->recheckAt)
                continue;
            p->recheckAt = now + std::max(firstRecheckSeconds, age);
        }
        // Gone (or no longer readable) leaves it as it was; a changed program means it exec'd: read it anew.
        if (p->settling || !proc::changedExe(procFd, pid, p->exe).isEmpty()) {
            forget(pid);
            fresh.append(pid);
        }
    }
}

void ProcWorkspace::refresh(bool announce, Recheck which, Reissued reissued, std::optional<qint32> lastPid,
                            bool sliced) {
    if (m_indexDirty) {
        m_indexDirty = false;
        m_index.reload();
        m_runningStale = true; // names and kinds come from the entries
        // The programs to watch may have changed: set at the next tick, never inside an inotify event.
        m_urgentDirty = !m_urgentIds.isEmpty();
    }
    const int procFd = m_procFd;
    if (procFd < 0)
        return;
    // A description of its own, so that the listing's offset is not shared.
    const int listing = ::openat(procFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    // Read before listing: a process created after this has a higher pid and is found by the next tick.
    m_lastPid = lastPid ? *lastPid : readLastPid();
    m_listedLastPid = m_lastPid;
    const qint64 now = nowMs();
    m_lastLookMs = now;
    // A remembered pid may have been handed out again unseen: check that each such still names the same process.
    const bool verify = m_scanned && (reissued.all || reissued.after != reissued.upTo);

    const quint32 round = ++m_listing;
    QList<qint32> fresh;
    // Each entry's offset names the next entry: the same base plus pid for every process, or listing from an offset
    // is not to be trusted.
    qint64 base = -1, previousOffset = -1;
    bool consistent = true;
    while (dirent *d = ::readdir(dir)) {
        if (d->d_name[0] < '1' || d->d_name[0] > '9') {
            previousOffset = -1;
            continue;
        }
        const qint32 pid = static_cast<qint32>(std::strtol(d->d_name, nullptr, 10));
        if (previousOffset >= 0) {
            if (base < 0)
                base = previousOffset - pid;
            consistent = consistent && previousOffset - pid == base;
        }
        previousOffset = static_cast<qint64>(d->d_off);
        const auto it = m_processes.find(pid);
        if (it == m_processes.end()) {
            fresh.append(pid);
            continue;
        }
        it->listed = round;
        if (verify && reissued.contains(pid)) {
            proc::Stat st;
            if (!proc::readStat(procFd, pid, st) || st.startTime != it->startTime) {
                forget(pid);
                fresh.append(pid);
            }
        }
    }
    ::closedir(dir);
    m_pidOffsetBase = consistent && base > 0 ? base : -1;

    for (auto it = m_processes.begin(); it != m_processes.end();) {
        if (it->listed != round)
            it = erase(it);
        else
            ++it;
    }
    if (sliced && !m_scanned) {
        // The first listing reads every process: a slice of them a turn, the apps named once all are read.
        noteRecheck(Recheck::all, now);
        m_listingDueMs = now + fullScanIntervalMs;
        m_canonicalScripts.clear();
        m_firstPass = std::move(fresh);
        m_firstPassRead.clear();
        m_slicing = true;
        QMetaObject::invokeMethod(this, &ProcWorkspace::continueFirstPass, Qt::QueuedConnection);
        return;
    }
    // The catch-up: a launcher of this user, however old, that exec'd into an app since it was read; at the timed
    // listing any process of this user.
    m_canonicalScripts.clear();
    if (m_scanned)
        recheck(procFd, which, fresh);
    noteRecheck(m_scanned ? which : Recheck::all, now);
    admit(procFd, fresh, announce);
    // Listings a fork storm asks for do not put off the timed one.
    if (!m_scanned || now >= m_listingDueMs)
        m_listingDueMs = now + fullScanIntervalMs;
    m_scanned = true;
}

void ProcWorkspace::admit(int procFd, const QList<qint32> &fresh, bool announce) {
    QList<qint32> admitted;
    admitted.reserve(fresh.size());
    readProcesses(procFd, fresh, admitted);
    followApps(admitted, announce);
}

void ProcWorkspace::readProcesses(int procFd, const QList<qint32> &fresh, QList<qint32> &admitted) {
    for (qint32 pid : fresh) {
        proc::Stat st;
        const proc::StatRead read = proc::readOwnStat(procFd, pid, m_uid, st, m_statLineFilter);
        if (read == proc::StatRead::gone)
            continue; // gone already
        Process p;
        if (read == proc::StatRead::read && st.state != 'Z') {
            p.startTime = st.startTime;
            p.ppid = st.ppid;
            p.exe = proc::readExe(procFd, pid);
        }
        // Other users' processes (and ones that cannot be read) are remembered as such and never read again.
        if (!p.exe.isEmpty()) {
            p.isOwn = true;
            if (const auto *entry = identify(procFd, pid, p)) {
                // Threads take pids too and show their process's program; only the process itself counts.
                if (!proc::isProcessLeader(procFd, pid))
                    continue;
                // The stat line came before the program: an exec begun in between shows the new program, with no
                // environment yet, beside the old one's line. Read again, no older than the program.
                proc::Stat now;
                if (proc::readOwnStat(procFd, pid, m_uid, now, m_statLineFilter) == proc::StatRead::read &&
                    now.startTime == st.startTime)
                    st = now;
                if (!proc::execDone(st) && ageOf(p, secondsSinceBoot()) < youngSeconds) {
                    // Inside its exec the new program already shows, with no environment yet: judged now, it would
                    // seem to run on no display, and stay elsewhere for good.
                    p.settling = true;
                    p.isLauncher = true;
                    m_young.insert(pid);
                } else {
                    p.entryId = entry->id;
                    // Judged only for apps, the few processes that matter: most new processes never need it.
                    p.elsewhere = m_desktop.belongingOf(pid, procFd) == DesktopSession::Belonging::elsewhere;
                    if (!p.elsewhere && m_urgentIds.contains(AppAliases::identifierOf(entry->id)))
                        m_urgentFound = true;
                }
            } else {
                // Between fork and exec, or a launcher that may exec the app in a moment or much later.
                const auto parent = m_processes.constFind(p.ppid);
                p.isLauncher = (parent != m_processes.cend() && parent->exe == p.exe) ||
                               proc::mayExecAnApp(proc::fileNameOf(p.exe));
                if (const double now = secondsSinceBoot(), age = ageOf(p, now); p.isLauncher && age < youngSeconds) {
                    p.recheckAt = now + std::max(firstRecheckSeconds - age, age);
                    m_young.insert(pid);
                }
            }
            // A copy on another desktop is no launch to act on: the looks go on for the one that may be ours.
            if (!p.elsewhere && !p.settling && m_urgentPrograms.contains(p.exe))
                m_urgentFound = true;
        }
        p.listed = m_listing;
        if (p.isOwn && p.isLauncher)
            m_launchers.insert(pid);
        m_processes.insert(pid, p);
        admitted.append(pid);
    }
}

void ProcWorkspace::followApps(const QList<qint32> &admitted, bool announce) {
    QList<RunningApp> launched;
    for (qint32 pid : admitted) {
        const auto it = m_processes.find(pid);
        if (it == m_processes.end())
            continue;
        Process &p = *it;
        if (p.entryId.isEmpty() || p.elsewhere)
            continue;
        // Helpers and children of an app (renderers, zygotes, shells in a terminal) are part of it, not apps.
        const auto parent = m_processes.constFind(p.ppid);
        p.isMain = parent == m_processes.cend() || parent->entryId != p.entryId;
        if (!p.isMain)
            continue;
        p.pidfd = openPidfd(pid, p.startTime);
        if (p.pidfd >= 0) {
            m_mainPids.insert(pid);
            m_runningStale = true;
        }
        if (announce && m_scanned && p.pidfd >= 0)
            launched.append(appFor(pid, p));
    }
    for (const RunningApp &app : std::as_const(launched))
        Q_EMIT applicationLaunched(app);
}

void ProcWorkspace::setExecWatchEnabled(bool enabled) {
    if (enabled == m_execWatch)
        return;
    m_execWatch = enabled;
    armUrgentWatches();
}

void ProcWorkspace::armUrgentWatches() {
    disarmUrgentWatches();
    m_urgentDirty = false;
    if (!m_execWatch || m_watchers == 0 || m_urgentIds.isEmpty())
        return;
    // Entries that changed are read by the next look, which also lists every process anew against them: armed after it.
    if (m_indexDirty) {
        m_urgentDirty = true;
        return;
    }
    QSet<QString> programs;
    for (const DesktopEntryIndex::Entry &e : m_index.entries())
        if (e.isApplication && !e.program.isEmpty() && m_urgentIds.contains(AppAliases::identifierOf(e.id)))
            programs.insert(e.program);
    if (programs.isEmpty())
        return;
    m_inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotifyFd < 0) {
        static bool logged = false;
        if (!logged)
            Log::line(QStringLiteral("ProcWorkspace: no inotify (%1); launches are found by the poll alone")
                          .arg(QString::fromLocal8Bit(std::strerror(errno))));
        logged = true;
        return;
    }
    // An exec opens the program file; a replaced or removed file needs its watch set anew.
    for (const QString &program : std::as_const(programs))
        if (::inotify_add_watch(m_inotifyFd, QFile::encodeName(program).constData(),
                                IN_OPEN | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF) >= 0)
            m_urgentPrograms.insert(program);
    m_inotifyNotifier = new QSocketNotifier(m_inotifyFd, QSocketNotifier::Read, this);
    connect(m_inotifyNotifier, &QSocketNotifier::activated, this, [this] { readUrgentEvents(); });
}

void ProcWorkspace::disarmUrgentWatches() {
    if (m_urgentTask)
        m_scheduler.cancel(m_urgentTask);
    m_urgentTask = 0;
    m_urgentStep = -1;
    m_urgentPrograms.clear();
    if (m_inotifyNotifier) {
        // May run inside the notifier's own signal.
        m_inotifyNotifier->setEnabled(false);
        m_inotifyNotifier->deleteLater();
        m_inotifyNotifier = nullptr;
    }
    if (m_inotifyFd >= 0)
        ::close(m_inotifyFd);
    m_inotifyFd = -1;
}

void ProcWorkspace::readUrgentEvents() {
    bool opened = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_inotifyFd, buf, sizeof buf);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buf + at);
            if (event->mask & IN_OPEN)
                opened = true;
            if (event->mask & (IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                m_urgentDirty = true; // set anew at the next look
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // One series of looks at a time; an open that led nowhere (a read of the file, not an exec) holds off the next.
    if (!opened || m_urgentStep >= 0 || (m_urgentHoldOff.isValid() && m_urgentHoldOff.elapsed() < fruitlessHoldOffMs))
        return;
    m_urgentHoldOff.invalidate();
    m_urgentStep = 0;
    urgentLook();
}

void ProcWorkspace::urgentLook() {
    m_urgentTask = 0;
    m_urgentFound = false;
    // The exec'ing process may be of any age: every program of this user is read again at the first and the last
    // look, the launchers' at each.
    const bool everyProcess = m_urgentStep == 0 || m_urgentStep + 1 == static_cast<int>(std::size(urgentLookDelays));
    update(true, everyProcess ? Recheck::all : Recheck::launchers);
    if (m_urgentStep < 0)
        return; // the watches were set anew meanwhile
    const auto step = static_cast<std::size_t>(++m_urgentStep);
    if (m_urgentFound || step >= std::size(urgentLookDelays)) {
        if (!m_urgentFound)
            m_urgentHoldOff.start();
        m_urgentStep = -1;
        return;
    }
    m_urgentTask = m_scheduler.after(urgentLookDelays[step], [this] { urgentLook(); });
}

} // namespace halvane
