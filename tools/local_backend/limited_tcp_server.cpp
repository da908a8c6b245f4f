/*
 * Accepts each incoming connection and aborts it at once when the open count has reached the cap.
 * Otherwise it counts the connection until it disconnects and arms a single-shot idle timer that
 * every read and write restarts; when the timer runs out, the socket is disconnected. The socket
 * is then recorded as the one in service and queued as pending.
 */
#include "limited_tcp_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace halvane {

LimitedTcpServer::LimitedTcpServer(int maxConnections, int idleTimeoutMs, QObject *parent)
    : QTcpServer(parent), m_maxConnections(maxConnections), m_idleTimeoutMs(idleTimeoutMs) {}

void LimitedTcpServer::incomingConnection(qintptr handle) {
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // With a cap of 4 and 4 open, a fifth socket is aborted before its disconnected handler is
    // connected, so it is never counted or uncounted.
    if (m_open >= m_maxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_open;
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
        --m_open;
        socket->deleteLater();
    });
    // Connected before the HTTP server's own readyRead handler, so it runs first.
    connect(socket, &QIODevice::readyRead, this, [this, socket] { m_inService = socket; });
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(m_idleTimeoutMs);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->disconnectFromHost(); });
    connect(socket, &QIODevice::readyRead, idle, qOverload<>(&QTimer::start));
    connect(socket, &QIODevice::bytesWritten, idle, qOverload<>(&QTimer::start));
    idle->start();
    m_inService = socket;
    addPendingConnection(socket);
}

} // namespace halvane
