#include "app/single_instance.h"

#include "platform/linux/peer_uid.h"
#include "platform/linux/xdg_folders.h"
#include "platform/log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace halvane {

namespace {

QString uidText(std::optional<uid_t> uid) {
    return uid ? QString::number(*uid) : QStringLiteral("unknown");
}

} // namespace

SingleInstance::SingleInstance(Scheduler &scheduler, QString folder, QObject *parent)
    : SingleInstance(scheduler, std::move(folder), Options{}, parent) {}

SingleInstance::SingleInstance(Scheduler &scheduler, QString folder, Options options, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_folder(std::move(folder)), m_options(options),
      m_budget(scheduler, QStringLiteral("messages on the single-instance socket"), options.messagesPerWindow,
               options.messageWindowSeconds) {
    m_options.maxConnections = std::max(1, m_options.maxConnections);
}

SingleInstance::~SingleInstance() {
    if (m_sweepTimer)
        m_scheduler.cancel(m_sweepTimer);
    if (m_lock >= 0)
        ::close(m_lock);
}

bool SingleInstance::isPrivateFolder(const QString &path, uid_t uid) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

namespace {

// Makes `folder` 0700 if it is missing; true when it is then private to `uid`.
bool ensurePrivateFolder(const QString &folder, uid_t uid) {
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return SingleInstance::isPrivateFolder(folder, uid);
}

} // namespace

std::optional<QString> SingleInstance::privateFolder(const QString &runtimeDir, const QString &tempDir,
                                                     const QString &homeDir) {
    const uid_t uid = ::geteuid();
    if (!runtimeDir.isEmpty()) {
        if (isPrivateFolder(runtimeDir, uid))
            return runtimeDir;
        Log::line(QStringLiteral("⚠️ XDG_RUNTIME_DIR ") + Log::printable(runtimeDir) +
                  QStringLiteral(" is not private to this user; the single-instance socket goes to a folder of its "
                                 "own"));
    }
    const QString folder = tempDir + QStringLiteral("/halvane-") + QString::number(uid);
    if (ensurePrivateFolder(folder, uid))
        return folder;
    // Taken by someone else first, or opened up: anything in it could be theirs. The home folder is ours alone.
    struct stat home {};
    const QString homeFolder = homeDir + QStringLiteral("/.cache/halvane-instance");
    const bool homeIsOurs = !homeDir.isEmpty() && ::stat(QFile::encodeName(homeDir).constData(), &home) == 0 &&
                            S_ISDIR(home.st_mode) && home.st_uid == uid;
    if (homeIsOurs && XdgFolders::makePath(homeDir + QStringLiteral("/.cache")) && ensurePrivateFolder(homeFolder, uid)) {
        Log::line(QStringLiteral("⚠️ Single-instance folder ") + Log::printable(folder) +
                  QStringLiteral(" is not private to this user (another owner, open to others, or a link); the "
                                 "socket goes to ") +
                  Log::printable(homeFolder));
        return homeFolder;
    }
    Log::line(QStringLiteral("⚠️ Single-instance folder ") + Log::printable(folder) +
              QStringLiteral(" is not private to this user (another owner, open to others, or a link) and none "
                             "could be made at home; running without a single-instance socket"));
    return std::nullopt;
}

std::optional<QString> SingleInstance::defaultFolder() {
    return privateFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), QDir::homePath());
}

QString SingleInstance::socketPath() const {
    return m_folder + QStringLiteral("/halvane.socket");
}

QString SingleInstance::lockPath() const {
    return m_folder + QStringLiteral("/halvane.lock");
}

const QByteArray SingleInstance::quickStartLine = QByteArrayLiteral("quick-start");
const QByteArray SingleInstance::takenReply = QByteArrayLiteral("taken");
const QByteArray SingleInstance::otherSessionReply = QByteArrayLiteral("refused other-session");
const QByteArray SingleInstance::busyReply = QByteArrayLiteral("refused busy");
const QByteArray SingleInstance::oversizedReply = QByteArrayLiteral("refused oversized");

SingleInstance::Start SingleInstance::start(const QList<QUrl> &urls, int timeoutMs, bool quickStart) {
    const Start handed = handOver(urls, timeoutMs, quickStart);
    return handed == Start::First ? listenAfterHandOver() : handed;
}

SingleInstance::Start SingleInstance::handOver(const QList<QUrl> &urls, int timeoutMs, bool quickStart) {
    if (m_lock >= 0)
        return Start::First;
    const int lock = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        Log::line(QStringLiteral("⚠️ Could not open the single-instance lock ") + lockPath() +
                  QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
        return Start::Unavailable;
    }
    // Held only for check-and-listen (and the opening of the display between them); a start that cannot get it in
    // time runs alone.
    QElapsedTimer waited;
    waited.start();
    while (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() > timeoutMs) {
            Log::line(QStringLiteral("⚠️ Could not take the single-instance lock ") + lockPath() +
                      QStringLiteral("; running without a single-instance socket"));
            ::close(lock);
            return Start::Unavailable;
        }
        QThread::msleep(5);
    }
    int fd = -1;
    const Reach reached = reachRunning(timeoutMs, fd);
    if (reached == Reach::none) {
        m_lock = lock;
        return Start::First;
    }
    // A running instance holds the socket: what it makes of this start no longer needs the lock, and starts beside
    // this one should not wait on its answer.
    ::close(lock); // releases the lock
    if (reached == Reach::notOurs)
        return Start::Unavailable;
    const bool taken = handTo(fd, urls, timeoutMs, quickStart);
    ::close(fd);
    return taken ? Start::Forwarded : Start::Refused;
}

SingleInstance::Start SingleInstance::listenAfterHandOver() {
    if (m_lock < 0)
        return Start::Unavailable;
    const bool listening = listen();
    ::close(m_lock); // releases the lock
    m_lock = -1;
    return listening ? Start::First : Start::Unavailable;
}

// Plain sockets rather than Qt's: this runs before any Qt application exists.
SingleInstance::Reach SingleInstance::reachRunning(int timeoutMs, int &fd) {
    const QString path = socketPath();
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(name.size()) >= sizeof address.sun_path) {
        Log::line(QStringLiteral("⚠️ The single-instance socket path is too long: ") + Log::printable(path));
        return Reach::notOurs;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Reach::none;
    // A connect or send that cannot finish (a peer that stopped reading) gives up after the time given.
    const timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        if (error == EAGAIN || error == EINPROGRESS || error == EINTR) {
            Log::line(QStringLiteral("⚠️ The single-instance socket ") + path +
                      QStringLiteral(" does not take connections; running without a single-instance socket"));
            return Reach::notOurs;
        }
        // Nobody answers: a socket file left by a crashed instance of ours is removed; anything else is not ours.
        struct stat st {};
        if (::lstat(name.constData(), &st) == 0) {
            if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
                Log::line(QStringLiteral("⚠️ ") + path +
                          QStringLiteral(" is not a socket of this user; running without a single-instance socket"));
                return Reach::notOurs;
            }
            if (error == ECONNREFUSED)
                ::unlink(name.constData());
        }
        return Reach::none;
    }
    const std::optional<PeerCredentials> peer = peerCredentials(fd);
    const std::optional<uid_t> uid = peer ? std::optional<uid_t>(peer->uid) : std::nullopt;
    if (uid != m_options.peerUid) {
        Log::line(QStringLiteral("⚠️ The single-instance socket ") + path +
                  QStringLiteral(" is held by another user (") + uidText(uid) +
                  QStringLiteral("); nothing was handed to it"));
        ::close(fd);
        fd = -1;
        return Reach::notOurs;
    }
    // Our instance on another desktop of this user: a URL or a raise request handed there would act out of sight.
    if (peer->pid > 0 && m_options.desktop.belongingOf(peer->pid) == DesktopSession::Belonging::elsewhere) {
        Log::line(
            QStringLiteral("⚠️ The single-instance socket ") + path +
            QStringLiteral(" is held by Halvane in another login session (pid %1); running on its own").arg(peer->pid));
        ::close(fd);
        fd = -1;
        return Reach::notOurs;
    }
    return Reach::ours;
}

bool SingleInstance::handTo(int fd, const QList<QUrl> &urls, int timeoutMs, bool quickStart) {
    QByteArray message;
    for (const QUrl &url : urls) {
        if (!url.isRelative()) // only absolute URLs travel, so none can read as the quick start line
            message += url.toEncoded() + '\n';
    }
    if (quickStart)
        message += quickStartLine + '\n';
    message += '\n'; // an empty line ends the message
    // A send cut short (the running instance refused and closed) still leaves its answer to read.
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t n =
            ::send(fd, message.constData() + sent, static_cast<size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += n;
    }
    return awaitAnswer(fd, timeoutMs);
}

bool SingleInstance::awaitAnswer(int fd, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    QByteArray reply;
    bool timedOut = false;
    while (!reply.contains('\n') && reply.size() <= maxReplyBytes) {
        const qint64 left = timeoutMs - waited.elapsed();
        pollfd readable{fd, POLLIN, 0};
        const int ready = left > 0 ? ::poll(&readable, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            timedOut = true;
            break;
        }
        char buffer[64];
        const ssize_t n = ready > 0 ? ::recv(fd, buffer, sizeof buffer, 0) : -1;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // closed, or reset, before a whole answer
        reply.append(buffer, n);
    }
    const qsizetype end = reply.indexOf('\n');
    const QByteArray answer = end < 0 ? QByteArray() : reply.left(end);
    if (answer == takenReply)
        return true;
    if (answer == otherSessionReply)
        m_refusal = QStringLiteral("it runs in another login session of this user and takes no starts from this one");
    else if (answer == busyReply)
        m_refusal = QStringLiteral("it was sent too many starts in a short time; try again in a few seconds");
    else if (answer == oversizedReply)
        m_refusal = QStringLiteral("what this start hands over is too long");
    else if (!answer.isEmpty())
        m_refusal = QStringLiteral("it answered ") + Log::printable(QString::fromUtf8(answer));
    else if (timedOut)
        m_refusal = QStringLiteral("it did not answer within %1 s").arg(timeoutMs / 1000.0);
    else
        m_refusal = QStringLiteral("it closed the connection without an answer");
    return false;
}

bool SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        Log::line(QStringLiteral("⚠️ Could not open the single-instance socket: ") + m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptPending);
    return true;
}

void SingleInstance::acceptPending() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const std::optional<PeerCredentials> peer = peerCredentials(socket->socketDescriptor());
        const std::optional<uid_t> uid = peer ? std::optional<uid_t>(peer->uid) : std::nullopt;
        if (uid != m_options.peerUid) {
            if (spend())
                Log::line(QStringLiteral("⚠️ Refused a single-instance connection from another user (") +
                          uidText(uid) + QStringLiteral(")"));
            socket->abort(); // another user is owed no answer
            socket->deleteLater();
            continue;
        }
        if (peer->pid > 0 && m_options.desktop.belongingOf(peer->pid) == DesktopSession::Belonging::elsewhere) {
            if (spend())
                Log::line(QStringLiteral("⚠️ Refused a single-instance connection from another login session (pid "
                                         "%1)")
                              .arg(peer->pid));
            answer(socket, otherSessionReply);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_connections.size() >= m_options.maxConnections) {
            if (!m_atLimitLogged)
                Log::line(QStringLiteral("⚠️ Single-instance socket at its limit of ") +
                          QString::number(m_options.maxConnections) +
                          QStringLiteral(" connections; the oldest is dropped"));
            m_atLimitLogged = true;
            auto oldest = m_connections.begin();
            for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
                if (it->arrival < oldest->arrival)
                    oldest = it;
            }
            QLocalSocket *victim = oldest.key();
            drop(victim);
            victim->abort();
        }
        m_connections.insert(socket, Connection{m_arrivals++, m_sweeps, {}});
        if (!m_sweepTimer)
            m_sweepTimer =
                m_scheduler.every(m_options.connectionTimeoutSeconds / kSweepsPerTimeout, [this] { sweep(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        if (socket->bytesAvailable() > 0)
            receive(socket);
    }
}

void SingleInstance::receive(QLocalSocket *socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->buffer += socket->read(maxMessageBytes + 1 - it->buffer.size());
    if (it->buffer.size() > maxMessageBytes) {
        if (spend())
            Log::line(QStringLiteral("⚠️ Ignored an oversized message on the single-instance socket"));
        answer(socket, oversizedReply);
        drop(socket);
        socket->abort();
        return;
    }
    if (it->buffer != "\n" && !it->buffer.endsWith("\n\n"))
        return;
    const QByteArray buffer = it->buffer;
    if (!spend()) {
        answer(socket, busyReply);
        drop(socket);
        socket->disconnectFromServer();
        return;
    }
    QList<QUrl> urls;
    bool quickStart = false;
    for (const QByteArray &line : buffer.split('\n')) {
        if (line.isEmpty())
            continue;
        if (line == quickStartLine) {
            quickStart = true;
            continue;
        }
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid())
            urls.append(url);
    }
    // Told before anything is acted on: what the message starts may keep this thread busy for a while.
    answer(socket, takenReply);
    drop(socket);
    socket->disconnectFromServer();
    if (quickStart) {
        Q_EMIT quickStartRequested();
        if (!urls.isEmpty())
            Q_EMIT urlsReceived(urls);
        return;
    }
    // No URLs: a plain second start, which asks the running instance to come forward.
    Q_EMIT urlsReceived(urls);
}

void SingleInstance::answer(QLocalSocket *socket, const QByteArray &reply) {
    // A few bytes on a socket nothing was written to yet: the kernel takes them at once, and they stay readable for
    // the peer after this end is aborted.
    socket->write(reply + '\n');
    socket->flush();
}

void SingleInstance::drop(QLocalSocket *socket) {
    if (m_connections.remove(socket) == 0)
        return;
    socket->disconnect(this);
    socket->deleteLater();
    if (m_connections.size() < m_options.maxConnections)
        m_atLimitLogged = false;
}

void SingleInstance::sweep() {
    ++m_sweeps;
    if (m_connections.isEmpty()) {
        m_scheduler.cancel(m_sweepTimer);
        m_sweepTimer = 0;
        return;
    }
    QList<QLocalSocket *> expired;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (m_sweeps - it->arrivalSweep >= kSweepsPerTimeout)
            expired.append(it.key());
    }
    for (QLocalSocket *socket : expired) {
        drop(socket);
        socket->abort();
    }
}

} // namespace halvane
