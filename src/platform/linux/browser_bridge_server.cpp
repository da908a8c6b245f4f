/*
 * Opens the browser bridge's local socket and turns each accepted connection into a
 * LocalBrowserLink handed to the bridge. listen() must run first. It requires the socket's folder
 * to be this user's alone, backs off when a live instance answers on the socket, and otherwise
 * replaces a stale file. accept() checks each peer's credentials before a link is made. A
 * LocalBrowserLink cuts incoming bytes into newline-ended lines, emits the non-empty ones and
 * drops any line over the bridge's limit, including its later pieces. m_closed stops reading,
 * sending and the closed signal once set.
 */
#include "platform/linux/browser_bridge_server.h"

#include "platform/linux/peer_uid.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

BrowserBridgeServer::BrowserBridgeServer(BrowserBridge &bridge, QString socketPath, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_socketPath(std::move(socketPath)) {}

BrowserBridgeServer::~BrowserBridgeServer() {
    // The file is removed only when this object is listening, so a socket another instance kept
    // after listen() failed is left alone.
    if (m_server && m_server->isListening()) {
        m_server->close();
        QFile::remove(m_socketPath);
    }
}

QString BrowserBridgeServer::defaultSocketPath() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/run/user/") + QString::number(::geteuid());
    return runtime + QStringLiteral("/halvane/browser-bridge.socket");
}

bool BrowserBridgeServer::preparePrivateFolder(const QString &folder) {
    const QByteArray path = QFile::encodeName(folder);
    // EEXIST is accepted because the folder may remain from an earlier run; the lstat check below
    // decides whether it is usable.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow links, so a symbolic link at the path fails S_ISDIR and is refused.
    if (::lstat(path.constData(), &st) != 0)
        return false;
    // Example: mode 0700 passes, while 0750 fails because a group bit is set.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool BrowserBridgeServer::listen() {
    const QString folder = QFileInfo(m_socketPath).absolutePath();
    if (!preparePrivateFolder(folder)) {
        Log::line(QStringLiteral("⚠️ Browser bridge: the folder %1 is not private to this user; browsers cannot "
                                 "connect")
                      .arg(Log::printable(folder)));
        return false;
    }
    if (QFile::exists(m_socketPath)) {
        // Another copy of the app still answering there keeps it; a file left by a crash is taken over.
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        // The wait is capped at 200 ms. A probe that cannot connect in that time means the file is
        // taken as left by a crash.
        if (probe.waitForConnected(200)) {
            Log::line(QStringLiteral("⚠️ Browser bridge: another Halvane already listens for browsers"));
            return false;
        }
        // Deletes the stale file so listen() can bind to the same path.
        QLocalServer::removeServer(m_socketPath);
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(BrowserBridge::kMaxConnections);
    if (!m_server->listen(m_socketPath)) {
        Log::line(QStringLiteral("⚠️ Browser bridge: cannot listen at %1: %2")
                      .arg(Log::printable(m_socketPath), Log::printable(m_server->errorString())));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &BrowserBridgeServer::accept);
    return true;
}

bool BrowserBridgeServer::isListening() const {
    return m_server && m_server->isListening();
}

void BrowserBridgeServer::accept() {
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const std::optional<PeerCredentials> peer = peerCredentials(socket->socketDescriptor());
        // A socket whose credentials cannot be read is refused the same way as another user's.
        if (!peer || peer->uid != ::geteuid()) {
            m_bridge.logRefusal(QStringLiteral("⚠️ Browser bridge: refused a connection from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A browser of this user's other login would have its tabs steered by this desktop's dive.
        if (peer->pid > 0 && m_desktop.belongingOf(peer->pid) == DesktopSession::Belonging::elsewhere) {
            m_bridge.logRefusal(
                QStringLiteral("⚠️ Browser bridge: refused a connection from another login session (pid %1)")
                    .arg(peer->pid));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The link takes the socket as its child (see its constructor) and is handed to the
        // bridge.
        m_bridge.addLink(new LocalBrowserLink(socket));
    }
}

LocalBrowserLink::LocalBrowserLink(QLocalSocket *socket, QObject *parent) : BrowserLink(parent), m_socket(socket) {
    m_socket->setParent(this);
    connect(m_socket, &QLocalSocket::readyRead, this, &LocalBrowserLink::readLines);
    connect(m_socket, &QLocalSocket::disconnected, this, [this] {
        if (m_closed)
            return;
        m_closed = true;
        Q_EMIT closed();
    });
    // Lines that came with the connection itself.
    QMetaObject::invokeMethod(this, &LocalBrowserLink::readLines, Qt::QueuedConnection);
}

LocalBrowserLink::~LocalBrowserLink() {
    // Set before the child socket is deleted, so the disconnected handler emits no closed() from a
    // link being destroyed.
    m_closed = true;
}

void LocalBrowserLink::sendLine(const QByteArray &line) {
    // A line holding a newline would reach the other side as two messages, so it is not sent at
    // all.
    if (m_closed || line.contains('\n'))
        return;
    // One write per line, so lines never interleave.
    m_socket->write(line + '\n');
}

void LocalBrowserLink::close() {
    if (m_closed)
        return;
    m_closed = true;
    // m_closed is already set, so the disconnected handler returns early and close() itself raises
    // no closed() signal.
    m_socket->disconnectFromServer();
}

void LocalBrowserLink::readLines() {
    while (!m_closed && m_socket->bytesAvailable() > 0) {
        // Reads at most 64 KiB per pass; the outer loop goes on while bytes remain.
        m_buffer.append(m_socket->read(64 * 1024));
        qsizetype start = 0;
        // start marks the first byte not yet consumed, and lines are cut from the buffer in place
        // until no newline is left.
        for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n', start)) {
            const QByteArray line = m_buffer.mid(start, end - start);
            start = end + 1;
            // The first line end after a skip closes the over-long line whose earlier bytes were
            // already cleared, so this piece is dropped too.
            if (m_skippingLongLine) {
                m_skippingLongLine = false;
                continue;
            }
            // A line that ended within the last read may still be over the limit.
            if (line.size() > BrowserBridge::kMaxLineBytes) {
                reportLongLine();
                continue;
            }
            // Empty lines, such as the middle of "\n\n", are skipped.
            if (!line.isEmpty())
                Q_EMIT lineReceived(line);
            // A lineReceived handler may have closed the link, so reading stops at once.
            if (m_closed)
                return;
        }
        // Only the unfinished tail stays buffered.
        m_buffer.remove(0, start);
        // Example: with limit L, a tail of L+1 bytes with no newline yet is discarded and skipping
        // starts. Everything up to the next newline is then dropped as well.
        if (m_buffer.size() > BrowserBridge::kMaxLineBytes) {
            if (!m_skippingLongLine)
                reportLongLine();
            m_skippingLongLine = true;
            m_buffer.clear();
        }
    }
}

void LocalBrowserLink::reportLongLine() {
    if (m_reportedLongLine)
        return;
    m_reportedLongLine = true;
    Log::line(QStringLiteral("⚠️ Browser bridge: a message over the size limit was dropped"));
}

} // namespace halvane
