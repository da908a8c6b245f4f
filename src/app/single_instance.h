#pragma once

#include "platform/linux/desktop_session.h"
#include "platform/log_budget.h"
#include "platform/scheduler.h"

#include <QHash>
#include <QObject>
#include <QUrl>

#include <optional>

#include <sys/types.h>
#include <unistd.h>

class QLocalServer;
class QLocalSocket;

namespace halvane {

// One running Halvane per user. A second start hands its URLs (a sign-in callback opened by the browser) to the
// running one over a local socket, waits for its answer, then exits: a refused or failed hand-over is told, so the
// second start can say why instead of ending as if it had been taken.
//
// The socket lives in a folder only this user can enter (XDG_RUNTIME_DIR, or a private folder of our own), and each
// end checks the other's user id before it sends or accepts anything, so another user can neither take the socket
// first nor read a callback. The runtime folder is shared by all of a user's logins, so each end also refuses a peer
// shown to run on another desktop (DesktopSession). A lock beside the socket makes check-and-listen one step, so
// starts at the same moment leave exactly one instance. Messages and refusals from outside spend a small budget per
// window; past it they are ignored, and one line tells how many, so no local process can flood the log.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxMessageBytes = 16 * 1024;
    static constexpr qsizetype maxReplyBytes = 256;

    struct Options {
        // Connections held at once; at the limit the oldest is dropped to make room.
        int maxConnections = 8;
        // A connection must deliver its message within this time (to a fifth of it).
        double connectionTimeoutSeconds = 5.0;
        // The user whose instances talk to each other.
        uid_t peerUid = ::geteuid();
        // The desktop they must be on.
        DesktopSession desktop = DesktopSession::ofThisProcess();
        // Outside messages (and refusals) handled, and logged, per window; the rest are ignored.
        int messagesPerWindow = 10;
        double messageWindowSeconds = 10.0;
    };

    enum class Start {
        First,       // no instance ran: this one now answers later starts
        Forwarded,   // a running instance took the URLs: this process should exit
        Unavailable, // no safe socket could be had (logged): run alone
        Refused,     // a running instance did not take them, or did not say so (refusal() tells why): end, failed
    };

    // `folder` holds the socket and its lock; it must already be private to this user (see privateFolder).
    SingleInstance(Scheduler &scheduler, QString folder, QObject *parent = nullptr);
    SingleInstance(Scheduler &scheduler, QString folder, Options options, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The folder for the socket: `runtimeDir` (XDG_RUNTIME_DIR) when it is this user's and closed to others,
    // otherwise "halvane-<uid>" under `tempDir`, created 0700. When that one is someone else's, open to others or a
    // link (another user made it first), ".cache/halvane-instance" under `homeDir`, created 0700; nullopt, with a log
    // line, when neither is private.
    static std::optional<QString> privateFolder(const QString &runtimeDir, const QString &tempDir,
                                                const QString &homeDir = {});
    static std::optional<QString> defaultFolder();
    // Whether `path` is a real folder owned by `uid` that nobody else may enter or change.
    static bool isPrivateFolder(const QString &path, uid_t uid);

    QString socketPath() const;
    QString lockPath() const;

    // A line of its own in a message: open the quick start panel (a command bound in the desktop's keyboard settings,
    // where no portal offers global shortcuts). It has no scheme, so no URL handed over by a browser can be it.
    static const QByteArray quickStartLine;
    // The running instance's answer to a message, one line: taken, or refused with a reason.
    static const QByteArray takenReply;
    static const QByteArray otherSessionReply;
    static const QByteArray busyReply;
    static const QByteArray oversizedReply;

    // Under the lock: hands the URLs (and the quick start request) to a running instance of the same user, or starts
    // answering later starts.
    Start start(const QList<QUrl> &urls, int timeoutMs = 2000, bool quickStart = false);
    // The same in two steps, so that a start hands over before it opens any display: handOver needs no Qt
    // application; First from it means no instance answered and the lock is held until listenAfterHandOver, which
    // then answers First or Unavailable.
    Start handOver(const QList<QUrl> &urls, int timeoutMs = 2000, bool quickStart = false);
    Start listenAfterHandOver();
    int openConnections() const { return static_cast<int>(m_connections.size()); }
    // After Refused: why, in words for the person who started this one ("it runs in another login session …").
    QString refusal() const { return m_refusal; }

Q_SIGNALS:
    // Empty for a second start without URLs.
    void urlsReceived(const QList<QUrl> &urls);
    // A later start asked for the quick start panel; URLs in the same message still arrive as urlsReceived.
    void quickStartRequested();

private:
    struct Connection {
        quint64 arrival = 0; // order of arrival, for dropping the oldest
        quint64 arrivalSweep = 0;
        QByteArray buffer;
    };
    static constexpr int kSweepsPerTimeout = 5;

    enum class Reach {
        none,    // nobody listens (a socket left by a crash is removed)
        ours,    // connected on `fd` to our instance
        notOurs, // something that must be handed nothing (logged): run alone
    };
    Reach reachRunning(int timeoutMs, int &fd);
    // Sends the message and waits for the answer; false, with m_refusal set, when it was not taken.
    bool handTo(int fd, const QList<QUrl> &urls, int timeoutMs, bool quickStart);
    bool awaitAnswer(int fd, int timeoutMs);
    // Tells the peer on `socket` why nothing it sent is acted on, before it is let go.
    static void answer(QLocalSocket *socket, const QByteArray &reply);
    bool listen();
    void acceptPending();
    void receive(QLocalSocket *socket);
    void drop(QLocalSocket *socket);
    void sweep();
    bool spend() { return m_budget.spend(); }

    Scheduler &m_scheduler;
    QString m_folder;
    Options m_options;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, Connection> m_connections;
    Scheduler::TaskId m_sweepTimer = 0;
    quint64 m_sweeps = 0;
    quint64 m_arrivals = 0;
    bool m_atLimitLogged = false;
    LogBudget m_budget;
    int m_lock = -1; // held from handOver to listenAfterHandOver
    QString m_refusal;
};

} // namespace halvane
