#include "blocking/blocked_page_server.h"

#include "blocking/blocked_page.h"
#include "platform/log.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace halvane {

namespace {
constexpr qint64 kMaxRead = 65536;
} // namespace

BlockedPageServer::BlockedPageServer(Scheduler &scheduler, QObject *parent)
    : BlockedPageServer(scheduler, Options{}, parent) {}

BlockedPageServer::BlockedPageServer(Scheduler &scheduler, Options options, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_options(options) {
    m_options.maxConnections = std::max(1, m_options.maxConnections);
}

BlockedPageServer::~BlockedPageServer() {
    if (m_sweepTimer)
        m_scheduler.cancel(m_sweepTimer);
}

void BlockedPageServer::start() {
    if (m_isRunning)
        return;
    if (!m_listener) {
        m_listener = new QTcpServer(this);
        connect(m_listener, &QTcpServer::newConnection, this, &BlockedPageServer::acceptPending);
        connect(m_listener, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
            // Qt stops accepting after a lasting error; like the listener failing, nothing restarts it.
            Log::line(QStringLiteral("❌ BlockedPageServer failed: %1").arg(m_listener->errorString()));
            m_isRunning = false;
            m_listener->close();
        });
    }
    // Loopback only: the page is for this machine's browsers and nobody else's.
    if (!m_listener->listen(QHostAddress::LocalHost, 0)) {
        Log::line(QStringLiteral("❌ Failed to start BlockedPageServer: %1").arg(m_listener->errorString()));
        return;
    }
    m_port = m_listener->serverPort();
    m_isRunning = true;
    Log::line(QStringLiteral("🌐 BlockedPageServer running on port %1").arg(m_port));
}

void BlockedPageServer::acceptPending() {
    while (m_listener->hasPendingConnections()) {
        // Idle peers must not keep a browser's request waiting: the longest-idle silent one makes way.
        if (m_connections.size() >= m_options.maxConnections && !makeRoom()) {
            // Every slot is answering a request: leave the rest in the listen queue until a slot frees.
            m_listener->pauseAccepting();
            if (!m_atLimit)
                Log::line(QStringLiteral("⚠️ BlockedPageServer at its limit of %1 connections; new ones wait")
                              .arg(m_options.maxConnections));
            m_atLimit = true;
            return;
        }
        QTcpSocket *socket = m_listener->nextPendingConnection();
        if (!socket)
            return;
        Connection connection;
        connection.arrivalSweep = m_sweeps;
        connection.arrival = ++m_arrivals;
        m_silent.insert(connection.arrival, socket);
        if (!m_sweepTimer)
            m_sweepTimer =
                m_scheduler.every(m_options.connectionTimeoutSeconds / kSweepsPerTimeout, [this]() { sweep(); });
        m_connections.insert(socket, connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { handleReceive(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() { drop(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
            if (socket->state() == QAbstractSocket::UnconnectedState)
                drop(socket);
        });
        // Data may have arrived together with the connection.
        if (socket->bytesAvailable() > 0)
            handleReceive(socket);
    }
}

void BlockedPageServer::handleReceive(QTcpSocket *socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    if (it->answered) {
        // One answer per connection; whatever else the peer sends is read and dropped so the close stays clean.
        socket->readAll();
        return;
    }
    // Sized to what arrived: a fixed 64 KiB buffer per request costs more than building the page. Only the new
    // bytes are looked at, so a head that comes a byte at a time costs no more than one that comes whole.
    QByteArray &request = it->request;
    const qsizetype before = request.size();
    request += socket->read(std::min(kMaxRead - before, socket->bytesAvailable()));
    const qsizetype head = BlockedPage::headLength(request, std::max<qsizetype>(0, before - 2));
    const qsizetype end = head < 0 ? request.size() : head;
    QByteArray response;
    if (BlockedPage::cannotBeHead(QByteArrayView(request).sliced(before, std::max(end, before) - before)))
        response = BlockedPage::refusal();
    else if (head >= 0)
        response = BlockedPage::answer(request.first(head), m_state, m_port);
    else if (request.size() >= kMaxRead)
        response = BlockedPage::refusal(); // a head over the limit
    else
        return; // the rest of the head is still coming
    request = QByteArray();
    it->answered = true;
    m_silent.remove(it->arrival);
    socket->write(response);
    // Hand it to the kernel now rather than on a later turn of the event loop; the page fits its send buffer.
    socket->flush();
    socket->readAll();
    // Closes once the response is written; the deadline still covers a peer that never reads it.
    socket->disconnectFromHost();
}

void BlockedPageServer::drop(QTcpSocket *socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    m_silent.remove(it->arrival);
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    if (m_connections.isEmpty())
        m_makingRoom = false;
    if (m_atLimit && m_connections.size() < m_options.maxConnections) {
        m_atLimit = false;
        if (m_isRunning) {
            m_listener->resumeAccepting();
            acceptPending();
        }
    }
}

bool BlockedPageServer::makeRoom() {
    if (m_silent.isEmpty())
        return false;
    if (!m_makingRoom)
        Log::line(QStringLiteral("⚠️ BlockedPageServer at its limit of %1 connections; the longest idle make way")
                      .arg(m_options.maxConnections));
    m_makingRoom = true;
    QTcpSocket *oldest = m_silent.first();
    oldest->abort();
    drop(oldest);
    return true;
}

void BlockedPageServer::sweep() {
    ++m_sweeps;
    if (m_connections.isEmpty()) {
        m_scheduler.cancel(m_sweepTimer);
        m_sweepTimer = 0;
        return;
    }
    QList<QTcpSocket *> expired;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (m_sweeps - it->arrivalSweep >= kSweepsPerTimeout)
            expired.append(it.key());
    }
    for (QTcpSocket *socket : expired) {
        socket->abort();
        drop(socket);
    }
}

} // namespace halvane
