#pragma once

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace halvane {

// A listener that refuses connections beyond a cap and closes connections that stay silent too long, so a stuck or
// greedy client cannot hold the server.
class LimitedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    LimitedTcpServer(int maxConnections, int idleTimeoutMs, QObject *parent = nullptr);

    int openConnections() const { return m_open; }
    // The connection whose request is being read now: valid inside a request handler, which runs synchronously
    // from that connection's readyRead. Lets a handler that answers later check the connection still exists.
    QPointer<QTcpSocket> socketInService() const { return m_inService; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    int m_maxConnections;
    int m_idleTimeoutMs;
    int m_open = 0;
    QPointer<QTcpSocket> m_inService;
};

} // namespace halvane
