#include "platform/linux/proc_workspace.h"

#include "platform/linux/app_aliases.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace halvane {

namespace {

// Executables of the desktop session itself: quitting one would end or break the user's session.
bool isSessionExecutable(const QString &name) {
    static const QSet<QString> names = {
        QStringLiteral("Xorg"),
        QStringLiteral("X"),
        QStringLiteral("Xwayland"),
        QStringLiteral("Xvfb"),
        QStringLiteral("Xephyr"),
        QStringLiteral("Xvnc"),
        QStringLiteral("Xtigervnc"),
        QStringLiteral("gnome-shell"),
        QStringLiteral("gnome-session-binary"),
        QStringLiteral("gnome-session"),
        QStringLiteral("gnome-session-ctl"),
        QStringLiteral("gnome-flashback"),
        QStringLiteral("mutter"),
        QStringLiteral("plasmashell"),
        QStringLiteral("kwin_x11"),
        QStringLiteral("kwin_wayland"),
        QStringLiteral("ksmserver"),
        QStringLiteral("startplasma-x11"),
        QStringLiteral("startplasma-wayland"),
        QStringLiteral("plasma_session"),
        QStringLiteral("xfce4-session"),
        QStringLiteral("xfwm4"),
        QStringLiteral("xfce4-panel"),
        QStringLiteral("xfdesktop"),
        QStringLiteral("xfsettingsd"),
        QStringLiteral("metacity"),
        QStringLiteral("marco"),
        QStringLiteral("muffin"),
        QStringLiteral("openbox"),
        QStringLiteral("fluxbox"),
        QStringLiteral("icewm"),
        QStringLiteral("icewm-session"),
        QStringLiteral("i3"),
        QStringLiteral("sway"),
        QStringLiteral("awesome"),
        QStringLiteral("bspwm"),
        QStringLiteral("Hyprland"),
        QStringLiteral("weston"),
        QStringLiteral("labwc"),
        QStringLiteral("wayfire"),
        QStringLiteral("lxsession"),
        QStringLiteral("lxpanel"),
        QStringLiteral("lxqt-session"),
        QStringLiteral("lxqt-panel"),
        QStringLiteral("mate-session"),
        QStringLiteral("mate-panel"),
        QStringLiteral("cinnamon"),
        QStringLiteral("cinnamon-session"),
        QStringLiteral("cinnamon-session-binary"),
        QStringLiteral("budgie-wm"),
        QStringLiteral("budgie-panel"),
        QStringLiteral("budgie-daemon"),
        QStringLiteral("gdm-x-session"),
        QStringLiteral("gdm-wayland-session"),
        QStringLiteral("systemd"),
        QStringLiteral("dbus-daemon"),
        QStringLiteral("dbus-broker"),
        QStringLiteral("dbus-broker-launch"),
        QStringLiteral("sddm"),
        QStringLiteral("lightdm"),
        QStringLiteral("gdm3"),
        QStringLiteral("xinit"),
    };
    return names.contains(name);
}

bool isInterpreter(const QString &name) {
    return name.startsWith(QLatin1String("python")) || name.startsWith(QLatin1String("perl")) ||
           name == QLatin1String("sh") || name == QLatin1String("bash") || name == QLatin1String("dash") ||
           name == QLatin1String("node") || name.startsWith(QLatin1String("ruby")) || name == QLatin1String("gjs");
}

// Reads a small /proc file relative to the /proc dir fd; empty on any failure.
QByteArray readProcFile(int procFd, qint32 pid, const char *leaf, qsizetype limit = 4096) {
    char path[64];
    std::snprintf(path, sizeof path, "%d/%s", pid, leaf);
    const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray buf(limit, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < limit) {
        const ssize_t n = ::read(fd, buf.data() + total, static_cast<size_t>(limit - total));
        if (n <= 0)
            break;
        total += n;
    }
    ::close(fd);
    buf.truncate(total);
    return buf;
}

QString readExe(int procFd, qint32 pid) {
    char path[64];
    std::snprintf(path, sizeof path, "%d/exe", pid);
    char target[4096];
    const ssize_t n = ::readlinkat(procFd, path, target, sizeof target - 1);
    if (n <= 0)
        return {};
    QString exe = QString::fromLocal8Bit(target, n);
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    return exe;
}

struct Stat {
    QString comm;
    char state = 0;
    qint32 ppid = 0;
    quint64 startTime = 0;
};

// Fields of /proc/<pid>/stat; the command name may hold spaces and parentheses, so parse after the last ')'.
bool parseStat(const QByteArray &raw, Stat &out) {
    const qsizetype open = raw.indexOf('(');
    const qsizetype close = raw.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    out.comm = QString::fromUtf8(raw.mid(open + 1, close - open - 1));
    const QList<QByteArray> fields = raw.mid(close + 2).split(' ');
    if (fields.size() < 20 || fields.at(0).isEmpty())
        return false;
    bool ok1 = false, ok2 = false;
    out.state = fields.at(0).at(0);
    out.ppid = fields.at(1).toInt(&ok1);
    out.startTime = fields.at(19).toULongLong(&ok2);
    return ok1 && ok2;
}

bool readStat(int procFd, qint32 pid, Stat &out) {
    return parseStat(readProcFile(procFd, pid, "stat", 1024), out);
}

// "app-gnome-org.gnome.Nautilus-1234.scope", "app-flatpak-com.slack.Slack-5678.scope",
// "app-org.gnome.Terminal@abc.service": the desktop id candidates, most specific first.
QStringList cgroupAppIds(const QByteArray &cgroup) {
    const QByteArray line = cgroup.trimmed().split('\n').value(0);
    QString unit = QString::fromUtf8(line.mid(line.lastIndexOf('/') + 1));
    unit.replace(QLatin1String("\\x2d"), QLatin1String("-"));
    if (!unit.startsWith(QLatin1String("app-")))
        return {};
    unit.remove(0, 4);
    if (unit.endsWith(QLatin1String(".scope")))
        unit.chop(6);
    else if (unit.endsWith(QLatin1String(".service")))
        unit.chop(8);
    else
        return {};
    const qsizetype at = unit.indexOf(QLatin1Char('@'));
    if (at >= 0)
        unit.truncate(at);
    const qsizetype dash = unit.lastIndexOf(QLatin1Char('-'));
    if (dash > 0) {
        bool numeric = false;
        unit.mid(dash + 1).toULongLong(&numeric);
        if (numeric)
            unit.truncate(dash);
    }
    QStringList ids{unit};
    const qsizetype first = unit.indexOf(QLatin1Char('-'));
    if (first > 0)
        ids << unit.mid(first + 1);
    return ids;
}

// The pid most recently handed out by the kernel (last field of /proc/loadavg); -1 when unreadable.
qint32 lastPid(int procFd) {
    char buf[128];
    const int fd = ::openat(procFd, "loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    buf[n] = 0;
    const char *space = std::strrchr(buf, ' ');
    return space ? static_cast<qint32>(std::strtol(space + 1, nullptr, 10)) : -1;
}

// From /proc/<pid>/status: whether the pid is a process (threads take pids too, but only a thread group leader is
// a process) and its effective uid. False when the pid is gone.
bool readStatus(int procFd, qint32 pid, bool &isProcess, uint &uid) {
    const QByteArray status = readProcFile(procFd, pid, "status", 2048);
    const qsizetype tgid = status.indexOf("\nTgid:");
    const qsizetype uids = status.indexOf("\nUid:");
    if (tgid < 0 || uids < 0)
        return false;
    auto field = [&status](qsizetype at, int index) {
        const qsizetype end = status.indexOf('\n', at + 1);
        return status.mid(at + 1, end - at - 1).split(':').value(1).simplified().split(' ').value(index);
    };
    isProcess = field(tgid, 0).toInt() == pid;
    uid = field(uids, 1).toUInt();
    return true;
}

int pidfdOpen(qint32 pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool pidfdExited(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

} // namespace

ProcWorkspace::ProcWorkspace(Scheduler &scheduler, QString ownBundleIdentifier, QStringList applicationDirs,
                             QObject *parent)
    : Workspace(parent), m_scheduler(scheduler), m_ownBundleIdentifier(std::move(ownBundleIdentifier)),
      m_index(std::move(applicationDirs)), m_ownPid(static_cast<qint32>(::getpid())), m_uid(::getuid()) {
    for (const QString &dir : m_index.applicationDirs())
        if (QFileInfo(dir).isDir())
            m_entryWatcher.addPath(dir);
    connect(&m_entryWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_indexDirty = true; });

    m_ownExe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    qint32 pid = m_ownPid;
    for (int depth = 0; procFd >= 0 && depth < 64; ++depth) {
        Stat st;
        if (!readStat(procFd, pid, st) || st.ppid <= 0)
            break;
        pid = st.ppid;
        m_ancestors.insert(pid);
    }
    if (procFd >= 0)
        ::close(procFd);
}

ProcWorkspace::~ProcWorkspace() {
    if (m_watchTask)
        m_scheduler.cancel(m_watchTask);
    for (const Process &p : std::as_const(m_processes))
        if (p.pidfd >= 0)
            ::close(p.pidfd);
}

std::optional<QString> ProcWorkspace::mainBundleIdentifier() const {
    if (m_ownBundleIdentifier.isEmpty())
        return std::nullopt;
    return m_ownBundleIdentifier;
}

QString ProcWorkspace::bundleIdentifierForDesktopEntry(const QString &desktopFileId) const {
    return AppAliases::identifierOf(Workspace::bundleIdentifierForDesktopEntry(desktopFileId));
}

void ProcWorkspace::beginWatchingLaunches() {
    if (m_watchers++ > 0)
        return;
    if (!m_scanned)
        refresh(false);
    m_watchTask = m_scheduler.every(watchInterval, [this] { update(true); });
}

void ProcWorkspace::endWatchingLaunches() {
    if (m_watchers == 0 || --m_watchers > 0)
        return;
    m_scheduler.cancel(m_watchTask);
    m_watchTask = 0;
}

QList<RunningApp> ProcWorkspace::runningApplications() {
    update(m_watchers > 0);
    QList<qint32> pids;
    for (auto it = m_processes.cbegin(); it != m_processes.cend(); ++it)
        if (it->isMain && it->pidfd >= 0 && !pidfdExited(it->pidfd))
            pids.append(it.key());
    std::sort(pids.begin(), pids.end());
    QList<RunningApp> apps;
    apps.reserve(pids.size());
    for (qint32 pid : pids)
        apps.append(appFor(pid, m_processes.value(pid)));
    return apps;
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
    if (app.pid <= 1 || app.pid == m_ownPid || m_ancestors.contains(app.pid))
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

int ProcWorkspace::openPidfd(qint32 pid, quint64 startTime) const {
    const int fd = pidfdOpen(pid);
    if (fd < 0)
        return -1;
    // The pidfd pins the process; if the pid already named another process when it was opened, the start time
    // tells.
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Stat st;
    const bool same = procFd >= 0 && readStat(procFd, pid, st) && st.startTime == startTime;
    if (procFd >= 0)
        ::close(procFd);
    if (!same) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void ProcWorkspace::forget(qint32 pid) {
    const auto it = m_processes.find(pid);
    if (it == m_processes.end())
        return;
    if (it->pidfd >= 0)
        ::close(it->pidfd);
    m_young.remove(pid);
    m_processes.erase(it);
}

bool ProcWorkspace::readProcess(int procFd, qint32 pid, Process &out) const {
    Stat st;
    if (!readStat(procFd, pid, st) || st.state == 'Z')
        return false;
    out.startTime = st.startTime;
    out.ppid = st.ppid;
    out.comm = st.comm;
    out.exe = readExe(procFd, pid);
    return !out.exe.isEmpty();
}

const DesktopEntryIndex::Entry *ProcWorkspace::identify(int procFd, qint32 pid, const Process &p) const {
    if (const auto *e = m_index.byExecutable(p.exe))
        return e;
    const QString exeName = QFileInfo(p.exe).fileName();
    if (isInterpreter(exeName)) {
        // A script app: the interpreter runs the entry's program, named by the first argument.
        const QList<QByteArray> args = readProcFile(procFd, pid, "cmdline", 4096).split('\0');
        if (args.size() > 1 && args.at(1).startsWith('/')) {
            const QString script = QFileInfo(QString::fromLocal8Bit(args.at(1))).canonicalFilePath();
            if (const auto *e = script.isEmpty() ? nullptr : m_index.byExecutable(script))
                return e;
        }
        return nullptr;
    }
    for (const QString &name : {exeName, p.comm})
        if (const auto *e = name.isEmpty() ? nullptr : m_index.byProgramName(name))
            return e;
    // Sandboxed apps (Flatpak, Snap) show paths of their own file system; the scope systemd runs them in names them.
    if (p.exe.startsWith(QLatin1String("/app/")) || p.exe.startsWith(QLatin1String("/snap/")) ||
        exeName == QLatin1String("bwrap")) {
        for (const QString &id : cgroupAppIds(readProcFile(procFd, pid, "cgroup", 1024)))
            if (const auto *e = m_index.byId(id))
                return e;
    }
    return nullptr;
}

bool ProcWorkspace::isProtected(qint32 pid, const Process &p) const {
    return pid == m_ownPid || m_ancestors.contains(pid) || (!m_ownExe.isEmpty() && p.exe == m_ownExe) ||
           isSessionExecutable(QFileInfo(p.exe).fileName());
}

RunningApp ProcWorkspace::appFor(qint32 pid, const Process &p) const {
    RunningApp app;
    app.pid = pid;
    app.startTime = p.startTime;
    app.executablePath = p.exe;
    app.bundleIdentifier = AppAliases::identifierOf(p.entryId);
    const auto *entry = m_index.byId(p.entryId);
    if (entry && !entry->name.isEmpty())
        app.localizedName = entry->name;
    // Only windowed apps the user sees in the launcher are regular; helpers and terminal programs are not.
    const bool regular = entry && entry->isApplication && !entry->noDisplay && !entry->terminal;
    app.activationPolicy = regular ? ActivationPolicy::regular : ActivationPolicy::accessory;
    app.isProtected = isProtected(pid, p);
    return app;
}

void ProcWorkspace::update(bool announce) {
    if (!m_scanned || m_lastPid < 0 || m_indexDirty || m_sinceScan.elapsed() >= fullScanIntervalMs) {
        refresh(announce);
        return;
    }
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return;
    const qint32 last = lastPid(procFd);
    if (last < m_lastPid || last - m_lastPid > maxProbedPids) {
        ::close(procFd);
        refresh(announce);
        return;
    }
    QList<qint32> fresh;
    for (qint32 pid = m_lastPid + 1; pid <= last; ++pid) {
        // Handed out again since the last look: whatever we remember under this pid has gone.
        forget(pid);
        fresh.append(pid);
    }
    m_lastPid = last;
    recheckYoung(procFd, fresh);
    admit(procFd, fresh, announce);
    ::close(procFd);
}

void ProcWorkspace::recheckYoung(int procFd, QList<qint32> &fresh) {
    // A process seen between fork and exec shows its parent's program; look again while it is young.
    const QList<qint32> young(m_young.cbegin(), m_young.cend());
    for (qint32 pid : young) {
        const auto p = m_processes.find(pid);
        if (p == m_processes.end() || --p->youngTicks <= 0) {
            m_young.remove(pid);
            continue;
        }
        const QString exe = readExe(procFd, pid);
        if (!exe.isEmpty() && exe != p->exe) {
            forget(pid);
            fresh.append(pid);
        }
    }
}

void ProcWorkspace::refresh(bool announce) {
    if (m_indexDirty) {
        m_indexDirty = false;
        m_index.reload();
    }
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return;
    DIR *dir = ::fdopendir(::dup(procFd));
    if (!dir) {
        ::close(procFd);
        return;
    }
    // Read before listing: a process created after this has a higher pid and is found by the next tick.
    m_lastPid = lastPid(procFd);
    // Between listings a pid could in theory be reused; after a long gap, check that each remembered pid still
    // names the same process.
    const bool verify = m_scanned && m_sinceScan.elapsed() > 2 * fullScanIntervalMs;

    QSet<qint32> present;
    present.reserve(m_processes.size() + 64);
    QList<qint32> fresh;
    while (dirent *d = ::readdir(dir)) {
        if (d->d_name[0] < '1' || d->d_name[0] > '9')
            continue;
        const qint32 pid = static_cast<qint32>(std::strtol(d->d_name, nullptr, 10));
        present.insert(pid);
        const auto it = m_processes.constFind(pid);
        if (it == m_processes.cend()) {
            fresh.append(pid);
        } else if (verify) {
            Stat st;
            if (!readStat(procFd, pid, st) || st.startTime != it->startTime) {
                forget(pid);
                fresh.append(pid);
            }
        }
    }
    ::closedir(dir);

    for (auto it = m_processes.begin(); it != m_processes.end();) {
        if (!present.contains(it.key())) {
            if (it->pidfd >= 0)
                ::close(it->pidfd);
            m_young.remove(it.key());
            it = m_processes.erase(it);
        } else {
            ++it;
        }
    }
    recheckYoung(procFd, fresh);
    admit(procFd, fresh, announce);
    ::close(procFd);
    m_scanned = true;
    m_sinceScan.start();
}

void ProcWorkspace::admit(int procFd, const QList<qint32> &fresh, bool announce) {
    QList<qint32> admitted;
    admitted.reserve(fresh.size());
    for (qint32 pid : fresh) {
        bool isProcess = false;
        uint uid = 0;
        if (!readStatus(procFd, pid, isProcess, uid) || !isProcess)
            continue; // gone already, or a thread
        Process p;
        // Other users' processes are remembered as such and never read again.
        if (uid == m_uid && readProcess(procFd, pid, p)) {
            if (const auto *entry = identify(procFd, pid, p)) {
                p.entryId = entry->id;
            } else if (const auto parent = m_processes.constFind(p.ppid);
                       parent != m_processes.cend() && parent->exe == p.exe) {
                // Still running its parent's program: it may be between fork and exec.
                p.youngTicks = 4;
                m_young.insert(pid);
            }
        }
        m_processes.insert(pid, p);
        admitted.append(pid);
    }

    QList<RunningApp> launched;
    for (qint32 pid : std::as_const(admitted)) {
        Process &p = m_processes[pid];
        if (p.entryId.isEmpty())
            continue;
        // Helpers and children of an app (renderers, zygotes, shells in a terminal) are part of it, not apps.
        const auto parent = m_processes.constFind(p.ppid);
        p.isMain = parent == m_processes.cend() || parent->entryId != p.entryId;
        if (!p.isMain)
            continue;
        p.pidfd = openPidfd(pid, p.startTime);
        if (announce && m_scanned && p.pidfd >= 0)
            launched.append(appFor(pid, p));
    }
    for (const RunningApp &app : std::as_const(launched))
        Q_EMIT applicationLaunched(app);
}

} // namespace halvane
