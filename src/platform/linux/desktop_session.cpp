/*
 * Decides whether another process runs in the same desktop login as this one. ofThisProcess
 * gathers our own Evidence. belongingOf reads the other process's evidence from /proc, or takes it
 * from an injected source, and judge compares the two level by level: audit session id, then the
 * logind session from the cgroup file, then the display sockets from the environment. The first
 * level both sides have decides. Files are opened relative to procFd when it is non-negative, and
 * by /proc/<pid>/ paths when it is -1.
 */
#include "platform/linux/desktop_session.h"

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace halvane {

namespace {

// Environments are a few kilobytes; past this the rest is not read (the display variables come early in practice,
// and a process that hides them past a quarter megabyte is judged by what was read).
constexpr qsizetype maxEnvironBytes = 256 * 1024;

// Returns a null array when the file cannot be opened or a read fails, and a non-null one
// otherwise. The buffer starts at 4096 bytes and grows to twice what has been read, never past
// limit. Reading stops at limit even if the file has more, so with limit 32 at most one 32-byte
// buffer is filled.
QByteArray readSessionFile(int procFd, qint32 pid, const char *leaf, qsizetype limit) {
    char path[64];
    int fd = -1;
    if (procFd >= 0) {
        std::snprintf(path, sizeof path, "%d/%s", pid, leaf);
        fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
    } else {
        std::snprintf(path, sizeof path, "/proc/%d/%s", pid, leaf);
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return QByteArray(); // a null array: not readable
    QByteArray buf;
    qsizetype total = 0;
    bool failed = false;
    while (total < limit) {
        buf.resize(std::min(limit, std::max<qsizetype>(4096, total * 2)));
        const ssize_t n = ::read(fd, buf.data() + total, static_cast<size_t>(buf.size() - total));
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    if (failed)
        return QByteArray();
    buf.truncate(total);
    // Ensures that a readable empty file yields a non-null empty array, whatever state truncate
    // left the buffer in, which keeps it apart from the failure value.
    if (buf.isNull())
        buf = QByteArray(""); // read, and empty
    return buf;
}

} // namespace

DesktopSession::DesktopSession(Evidence own, EvidenceSource source)
    : m_own(std::move(own)), m_source(std::move(source)) {}

DesktopSession DesktopSession::ofThisProcess() {
    const qint32 self = static_cast<qint32>(::getpid());
    Evidence own;
    own.auditSession = readAuditSession(-1, self);
    own.logindSession = readLogindSession(-1, self);
    // Our live environment: the display our windows are on.
    own.displays = displaysFrom(qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_RUNTIME_DIR"));
    return DesktopSession(std::move(own));
}

std::optional<quint32> DesktopSession::readAuditSession(int procFd, qint32 pid) {
    bool ok = false;
    // Reads up to 32 bytes. Text that is not a number, and any value at or above
    // unsetAuditSession, gives no session.
    const qulonglong id = readSessionFile(procFd, pid, "sessionid", 32).trimmed().toULongLong(&ok);
    if (!ok || id >= unsetAuditSession)
        return std::nullopt;
    return static_cast<quint32>(id);
}

// Each line is hierarchy:controllers:path, and the path starts at the first ":/" after the first
// colon. Its components are searched for session-<id>.scope, and the size test needs at least one
// id character (8 + 6 = 14): "0::/user.slice/user-1000.slice/session-3.scope" gives "3". The first
// match wins; no match gives an empty string.
QString DesktopSession::logindSessionIn(const QByteArray &cgroup) {
    for (const QByteArray &line : cgroup.split('\n')) {
        const qsizetype path = line.indexOf(":/", line.indexOf(':') + 1);
        if (path < 0)
            continue;
        for (const QByteArray &part : line.mid(path + 1).split('/')) {
            if (part.startsWith("session-") && part.endsWith(".scope") && part.size() > 14)
                return QString::fromLatin1(part.mid(8, part.size() - 14));
        }
    }
    return {};
}

QString DesktopSession::readLogindSession(int procFd, qint32 pid) {
    return logindSessionIn(readSessionFile(procFd, pid, "cgroup", 4096));
}

// The X display keeps the host and display number and drops the screen, so "unix:0.1" and ":0"
// both give ":0", and "localhost:10.0" gives "localhost:10"; a value with no colon is kept whole.
// A relative Wayland name is joined to the runtime dir, so "wayland-0" under "/run/user/1000"
// gives "/run/user/1000/wayland-0"; with no runtime dir it stays relative.
DesktopSession::Displays DesktopSession::displaysFrom(const QByteArray &display, const QByteArray &waylandDisplay,
                                                      const QByteArray &runtimeDir) {
    Displays out;
    if (!display.isEmpty()) {
        const qsizetype colon = display.lastIndexOf(':');
        if (colon >= 0) {
            QByteArray host = display.left(colon);
            QByteArray number = display.mid(colon + 1);
            if (const qsizetype dot = number.indexOf('.'); dot >= 0)
                number.truncate(dot);
            if (host == "unix")
                host.clear();
            out.x11 = QString::fromLocal8Bit(host + ':' + number);
        } else {
            out.x11 = QString::fromLocal8Bit(display);
        }
    }
    if (!waylandDisplay.isEmpty()) {
        QString socket = QString::fromLocal8Bit(waylandDisplay);
        if (!socket.startsWith(u'/') && !runtimeDir.isEmpty())
            socket = QString::fromLocal8Bit(runtimeDir) + u'/' + socket;
        out.wayland = socket.startsWith(u'/') ? QDir::cleanPath(socket) : socket;
    }
    if (!runtimeDir.isEmpty())
        out.runtimeDir = QDir::cleanPath(QString::fromLocal8Bit(runtimeDir));
    return out;
}

// The folder holding an absolute Wayland socket, or "/" for a socket directly under the root;
// otherwise an absolute runtime dir; otherwise empty.
QString DesktopSession::Displays::runtimeFolder() const {
    if (wayland.startsWith(u'/'))
        return wayland.left(std::max<qsizetype>(1, wayland.lastIndexOf(u'/')));
    return runtimeDir.startsWith(u'/') ? runtimeDir : QString();
}

DesktopSession::Displays DesktopSession::displaysInEnviron(const QByteArray &environ) {
    QByteArray display, wayland, runtime;
    // Entries are separated by NUL, and a variable listed twice takes its last value. 8 and 16 are
    // the lengths of the names with their '='.
    for (const QByteArray &entry : environ.split('\0')) {
        if (entry.startsWith("DISPLAY="))
            display = entry.mid(8);
        else if (entry.startsWith("WAYLAND_DISPLAY="))
            wayland = entry.mid(16);
        else if (entry.startsWith("XDG_RUNTIME_DIR="))
            runtime = entry.mid(16);
    }
    return displaysFrom(display, wayland, runtime);
}

std::optional<DesktopSession::Displays> DesktopSession::readDisplays(int procFd, qint32 pid) {
    // Reads at most maxEnvironBytes. An unreadable file also comes back empty, so it too gives no
    // displays.
    const QByteArray environ = readSessionFile(procFd, pid, "environ", maxEnvironBytes);
    // Empty, it tells nothing: a program started with no environment at all shows the same as one inside its exec.
    if (environ.isEmpty())
        return std::nullopt;
    return displaysInEnviron(environ);
}

DesktopSession::Evidence DesktopSession::readEvidence(int procFd, qint32 pid) {
    return Evidence{readAuditSession(procFd, pid), readLogindSession(procFd, pid), readDisplays(procFd, pid)};
}

// Checked in order: both Wayland sockets, then both X displays; a process with no display values
// is elsewhere. Otherwise the runtime folders decide: our socket /run/user/1000/wayland-0 against
// their X-only environment with XDG_RUNTIME_DIR /run/user/1000 gives same.
std::optional<DesktopSession::Belonging> DesktopSession::compareDisplays(const Displays &ours, const Displays &theirs) {
    if (!ours.wayland.isEmpty() && !theirs.wayland.isEmpty())
        return ours.wayland == theirs.wayland ? Belonging::same : Belonging::elsewhere;
    if (!ours.x11.isEmpty() && !theirs.x11.isEmpty())
        return ours.x11 == theirs.x11 ? Belonging::same : Belonging::elsewhere;
    // Started on no display at all: a job beside some desktop, not a program on ours.
    if (theirs.isEmpty())
        return Belonging::elsewhere;
    // Only Wayland on one side, only X on the other: a login's sockets live in its own runtime folder.
    const QString ourFolder = ours.runtimeFolder();
    const QString theirFolder = theirs.runtimeFolder();
    if (!ourFolder.isEmpty() && !theirFolder.isEmpty())
        return ourFolder == theirFolder ? Belonging::same : Belonging::elsewhere;
    return std::nullopt; // cannot tell
}

// The first level both sides have decides, with no look further down: different audit sessions
// give elsewhere even when the displays match. Displays count only when ours are known and
// non-empty and theirs were read.
DesktopSession::Belonging DesktopSession::judge(const Evidence &theirs) const {
    if (m_own.auditSession && theirs.auditSession)
        return *m_own.auditSession == *theirs.auditSession ? Belonging::same : Belonging::elsewhere;
    if (!m_own.logindSession.isEmpty() && !theirs.logindSession.isEmpty())
        return m_own.logindSession == theirs.logindSession ? Belonging::same : Belonging::elsewhere;
    if (m_own.displays && !m_own.displays->isEmpty() && theirs.displays)
        return compareDisplays(*m_own.displays, *theirs.displays).value_or(Belonging::unknown);
    return Belonging::unknown;
}

DesktopSession::Belonging DesktopSession::belongingOf(qint32 pid, int procFd) const {
    // An injected source supplies the whole evidence, and nothing is read from /proc.
    if (m_source)
        return judge(m_source(pid));
    // Level by level, reading theirs only where ours has something to compare.
    Evidence theirs;
    // When we have an audit session but theirs cannot be read, the next level is tried. Their
    // evidence then lacks that level, so judge skips it too.
    if (m_own.auditSession) {
        theirs.auditSession = readAuditSession(procFd, pid);
        if (theirs.auditSession)
            return judge(theirs);
    }
    if (!m_own.logindSession.isEmpty()) {
        theirs.logindSession = readLogindSession(procFd, pid);
        if (!theirs.logindSession.isEmpty())
            return judge(theirs);
    }
    // At the display level, judge is called whether or not their environment could be read;
    // displays that were not read give unknown.
    if (m_own.displays && !m_own.displays->isEmpty()) {
        theirs.displays = readDisplays(procFd, pid);
        return judge(theirs);
    }
    return Belonging::unknown;
}

// The final return covers a value outside the three named ones.
const char *DesktopSession::name(Belonging belonging) {
    switch (belonging) {
    case Belonging::same:
        return "same";
    case Belonging::elsewhere:
        return "elsewhere";
    case Belonging::unknown:
        return "unknown";
    }
    return "unknown";
}

} // namespace halvane
