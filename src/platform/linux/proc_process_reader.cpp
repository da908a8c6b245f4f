// Reading one process from /proc (its stat line, its program) and naming it by the desktop entries: what the
// workspace learns of each process it finds.
#include "platform/linux/proc_process_reader.h"

#include "platform/linux/app_aliases.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

namespace {

// The link's bytes, in `target`; empty when it cannot be read.
QByteArrayView readExeBytes(int procFd, qint32 pid, char (&target)[4096]) {
    char path[64];
    std::snprintf(path, sizeof path, "%d/exe", pid);
    const ssize_t n = ::readlinkat(procFd, path, target, sizeof target - 1);
    if (n <= 0)
        return {};
    QByteArrayView exe(target, n);
    if (exe.endsWith(" (deleted)"))
        exe.chop(10);
    return exe;
}

} // namespace

namespace proc {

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

QString fileNameOf(const QString &path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isInterpreter(const QString &name) {
    return name.startsWith(QLatin1String("python")) || name.startsWith(QLatin1String("perl")) ||
           name == QLatin1String("sh") || name == QLatin1String("bash") || name == QLatin1String("dash") ||
           name == QLatin1String("node") || name.startsWith(QLatin1String("ruby")) || name == QLatin1String("gjs");
}

bool mayExecAnApp(const QString &name) {
    static const QSet<QString> launchers = {
        QStringLiteral("env"),         QStringLiteral("flatpak"),     QStringLiteral("snap"),
        QStringLiteral("xdg-open"),    QStringLiteral("gio"),         QStringLiteral("gtk-launch"),
        QStringLiteral("kioclient"),   QStringLiteral("kioclient5"),  QStringLiteral("exo-open"),
        QStringLiteral("setsid"),      QStringLiteral("nohup"),       QStringLiteral("timeout"),
        QStringLiteral("systemd-run"), QStringLiteral("dbus-launch"), QStringLiteral("zsh"),
        QStringLiteral("fish"),        QStringLiteral("ksh"),         QStringLiteral("busybox"),
    };
    return isInterpreter(name) || launchers.contains(name);
}

QByteArray readProcFile(int procFd, qint32 pid, const char *leaf, qsizetype limit) {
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
    char target[4096];
    return QString::fromLocal8Bit(readExeBytes(procFd, pid, target));
}

// The program a process runs now where it differs from `known` (it exec'd); empty when the same or unreadable. The
// usual ASCII path is compared as it is read, with no conversion.
QString changedExe(int procFd, qint32 pid, const QString &known) {
    char target[4096];
    const QByteArrayView raw = readExeBytes(procFd, pid, target);
    if (raw.isEmpty())
        return {};
    const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<uchar>(c) < 0x80; });
    if (ascii && known == QLatin1StringView(raw.data(), raw.size()))
        return {};
    QString exe = QString::fromLocal8Bit(raw);
    return exe == known ? QString() : exe;
}

// Fields of /proc/<pid>/stat; the command name may hold spaces and parentheses, so parse after the last ')'. Read for
// every new process: no allocation.
bool parseStat(const QByteArray &raw, Stat &out) {
    const qsizetype open = raw.indexOf('(');
    const qsizetype close = raw.lastIndexOf(')');
    if (open < 0 || close < open || close + 2 >= raw.size())
        return false;
    // Fields from the state on, 0-based: 0 state, 1 ppid, ..., 19 start time, ..., 47 and 48 the environment.
    const char *at = raw.constData() + close + 2;
    const char *const end = raw.constData() + raw.size();
    auto number = [end](const char *from, bool &ok) {
        quint64 value = 0;
        ok = from < end && *from >= '0' && *from <= '9';
        for (; from < end && *from >= '0' && *from <= '9'; ++from)
            value = value * 10 + static_cast<quint64>(*from - '0');
        return value;
    };
    out.state = *at;
    bool ok1 = false, ok2 = false;
    bool ok3 = false, ok4 = false;
    for (int field = 0; at < end && field <= 48; ++field) {
        if (field == 1)
            out.ppid = static_cast<qint32>(number(at, ok1));
        else if (field == 19)
            out.startTime = number(at, ok2);
        else if (field == 47)
            out.envStart = number(at, ok3);
        else if (field == 48)
            out.envEnd = number(at, ok4);
        at = static_cast<const char *>(std::memchr(at, ' ', static_cast<size_t>(end - at)));
        if (!at)
            break;
        ++at;
    }
    out.hasEnv = ok3 && ok4;
    return ok1 && ok2;
}

// A process started with an empty environment looks the same as one inside its exec: it is judged once no longer
// young.
bool execDone(const Stat &st) {
    return !st.hasEnv || (st.envEnd != 0 && st.envEnd != st.envStart);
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

bool isProcessLeader(int procFd, qint32 pid) {
    const QByteArray status = readProcFile(procFd, pid, "status", 1024);
    const qsizetype tgid = status.indexOf("\nTgid:");
    if (tgid < 0)
        return false;
    const qsizetype end = status.indexOf('\n', tgid + 1);
    return status.mid(tgid + 6, end - tgid - 6).trimmed().toInt() == pid;
}

// The stat of a new process, read only when the process is this user's: the owner of its /proc files is the
// process's effective user (root for one that may not be inspected). One open, stat, read and close.
StatRead readOwnStat(int procFd, qint32 pid, uint uid, Stat &out, const ProcWorkspace::StatLineFilter &filter) {
    char path[64];
    std::snprintf(path, sizeof path, "%d/stat", pid);
    const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return StatRead::gone;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != uid) {
        ::close(fd);
        return StatRead::foreign;
    }
    // The whole line comes in one read.
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0)
        return StatRead::gone;
    const QByteArray line = QByteArray::fromRawData(buf, n);
    if (!parseStat(filter ? filter(pid, line) : line, out))
        return StatRead::gone;
    return StatRead::read;
}

} // namespace proc

bool ProcWorkspace::execFinished(const QByteArray &statLine) {
    proc::Stat st;
    return !proc::parseStat(statLine, st) || proc::execDone(st);
}

const DesktopEntryIndex::Entry *ProcWorkspace::identify(int procFd, qint32 pid, const Process &p) const {
    if (const auto *e = m_index.byExecutable(p.exe))
        return e;
    const QString exeName = proc::fileNameOf(p.exe);
    if (proc::isInterpreter(exeName)) {
        // A script app: the interpreter runs the entry's program, named by the first argument.
        const QList<QByteArray> args = proc::readProcFile(procFd, pid, "cmdline", 4096).split('\0');
        if (args.size() > 1 && args.at(1).startsWith('/')) {
            const QString path = QString::fromLocal8Bit(args.at(1));
            auto cached = m_canonicalScripts.find(path);
            if (cached == m_canonicalScripts.end()) {
                if (m_canonicalScripts.size() >= 512)
                    m_canonicalScripts.clear();
                cached = m_canonicalScripts.insert(path, QFileInfo(path).canonicalFilePath());
            }
            const QString &script = *cached;
            if (const auto *e = script.isEmpty() ? nullptr : m_index.byExecutable(script))
                return e;
        }
        return nullptr;
    }
    // By the program's name, never by the command name: a process sets that itself, and any program may call itself
    // "slack".
    if (const auto *e = m_index.byProgramName(exeName))
        return e;
    // Sandboxed apps (Flatpak, Snap) show paths of their own file system; the scope systemd runs them in names them.
    if (p.exe.startsWith(QLatin1String("/app/")) || p.exe.startsWith(QLatin1String("/snap/")) ||
        exeName == QLatin1String("bwrap")) {
        for (const QString &id : proc::cgroupAppIds(proc::readProcFile(procFd, pid, "cgroup", 1024)))
            if (const auto *e = m_index.byId(id))
                return e;
    }
    return nullptr;
}

bool ProcWorkspace::isProtected(qint32 pid, const Process &p) const {
    return pid == m_ownPid || m_ancestors.contains(pid) || (!m_ownExe.isEmpty() && p.exe == m_ownExe) ||
           proc::isSessionExecutable(proc::fileNameOf(p.exe));
}

RunningApp ProcWorkspace::appFor(qint32 pid, const Process &p) const {
    RunningApp app;
    app.pid = pid;
    app.startTime = p.startTime;
    app.executablePath = p.exe;
    app.appId = AppAliases::identifierOf(p.entryId);
    if (*app.appId != p.entryId)
        app.desktopEntryId = p.entryId;
    const auto *entry = m_index.byId(p.entryId);
    if (entry && !entry->name.isEmpty())
        app.localizedName = entry->name;
    // Only windowed apps the user sees in the launcher are regular; helpers and terminal programs are not.
    const bool regular = entry && entry->isApplication && !entry->noDisplay && !entry->terminal;
    app.activationPolicy = regular ? ActivationPolicy::regular : ActivationPolicy::accessory;
    app.isProtected = isProtected(pid, p);
    return app;
}

} // namespace halvane
