#pragma once

#include "http_connection.h"

#include <QList>
#include <QObject>
#include <QTcpServer>

#include <functional>

namespace halvane {

// The local backend's HTTP/1.1 front on 127.0.0.1. It caps its connections: at the cap a new client takes the place
// of a connection that only waits for its client to close, else of the connection that has waited longest without
// sending a whole request, so slow or silent clients cannot lock others out; it is refused only when every
// connection has a request in service.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    LocalHttpServer(HttpLimits limits, Scheduler &scheduler, HttpConnection::Handler handler,
                    QObject *parent = nullptr);
    ~LocalHttpServer() override;

    // 0 picks a free port; returns the port, or 0 when it cannot listen.
    quint16 listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    int openConnections() const { return static_cast<int>(m_connections.size()); }

private:
    // Hands over accepted descriptors as they are, so that each connection owns its socket's whole life.
    class Listener : public QTcpServer {
    public:
        std::function<void(qintptr)> onIncoming;

    protected:
        void incomingConnection(qintptr descriptor) override { onIncoming(descriptor); }
    };

    void accept(qintptr descriptor);
    void forget(HttpConnection *connection);

    HttpLimits m_limits;
    Scheduler &m_scheduler;
    HttpConnection::Handler m_handler;
    Listener m_server;
    QList<HttpConnection *> m_connections;
};

} // namespace halvane
