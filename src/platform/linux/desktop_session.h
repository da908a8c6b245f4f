#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace halvane {

// Whether a process of this user belongs to the desktop this program runs on, or to another one: a second login, a
// remote or virtual desktop, a job beside the desktop. The best evidence both sides have decides: the audit session
// the kernel keeps from the login; else the systemd-logind session whose scope holds the process; else the graphical
// display in the process's environment, and where one side names only a Wayland display and the other only an X one,
// the runtime folder the login's Wayland socket lives in. A level that one side lacks says nothing, and with no level
// left the answer is unknown, which callers treat as before: same user, so ours. An empty environment (a program
// started with none, or one caught inside its exec) is no evidence.
//
// Only what the judgement needs is read, each file once, and nothing when our own evidence has no level to compare.
class DesktopSession {
public:
    enum class Belonging { same, elsewhere, unknown };

    // The displays a process was started on, as its environment names them.
    struct Displays {
        Displays(QString x11 = {}, QString wayland = {}, QString runtimeDir = {})
            : x11(std::move(x11)), wayland(std::move(wayland)), runtimeDir(std::move(runtimeDir)) {}
        QString x11;        // DISPLAY without its screen (":0.0" and "unix:0" read ":0"); empty without one
        QString wayland;    // WAYLAND_DISPLAY as a path (a plain name is taken under XDG_RUNTIME_DIR); empty without one
        QString runtimeDir; // XDG_RUNTIME_DIR, cleaned; empty without one
        bool operator==(const Displays &) const = default;
        // Names no display; the runtime folder alone shows none.
        bool isEmpty() const { return x11.isEmpty() && wayland.isEmpty(); }
        // The folder this login's Wayland socket lives in: the socket's own, else XDG_RUNTIME_DIR; empty when neither
        // is known.
        QString runtimeFolder() const;
    };

    // What a process tells about its session; an absent item is not known.
    struct Evidence {
        std::optional<quint32> auditSession; // /proc/<pid>/sessionid when set
        QString logindSession;               // "3" from ".../session-3.scope" in /proc/<pid>/cgroup
        std::optional<Displays> displays;    // from /proc/<pid>/environ; absent when it cannot be read or is empty
        bool operator==(const Evidence &) const = default;
    };

    using EvidenceSource = std::function<Evidence(qint32 pid)>;

    // The audit session id that means "not set".
    static constexpr quint32 unsetAuditSession = 4294967295u;

    // Judges against `own`; other processes' evidence comes from `source`, or from /proc when none is given.
    explicit DesktopSession(Evidence own, EvidenceSource source = {});
    // This process's desktop: its audit and logind sessions from /proc/self, its displays from its environment.
    static DesktopSession ofThisProcess();

    const Evidence &own() const { return m_own; }

    // Reads only the levels our own evidence has, from the top, and stops at the first one both sides have.
    // `procFd` is an open /proc directory to read under (-1: open by path).
    Belonging belongingOf(qint32 pid, int procFd = -1) const;
    Belonging judge(const Evidence &theirs) const;

    // The single readers, -1 for procFd reads by path. Exposed for tests and for the bridge's log lines.
    static std::optional<quint32> readAuditSession(int procFd, qint32 pid);
    static QString readLogindSession(int procFd, qint32 pid);
    static std::optional<Displays> readDisplays(int procFd, qint32 pid);
    static Evidence readEvidence(int procFd, qint32 pid);

    // The pieces from their texts.
    static QString logindSessionIn(const QByteArray &cgroup);
    static Displays displaysFrom(const QByteArray &display, const QByteArray &waylandDisplay,
                                 const QByteArray &runtimeDir);
    static Displays displaysInEnviron(const QByteArray &environ);

    static const char *name(Belonging belonging);

private:
    static std::optional<Belonging> compareDisplays(const Displays &ours, const Displays &theirs);

    Evidence m_own;
    EvidenceSource m_source;
};

} // namespace halvane
