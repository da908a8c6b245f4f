#include "local_http_server.h"

#include "tcp_stream.h"

#include <unistd.h>

namespace halvane {

namespace {

constexpr int frontListenBacklog = 1024;

} // namespace

LocalHttpServer::LocalHttpServer(HttpLimits limits, Scheduler &scheduler, HttpConnection::Handler handler,
                                 QObject *parent)
    : QObject(parent), m_limits(limits), m_scheduler(scheduler), m_handler(std::move(handler)) {
    m_server.onIncoming = [this](qintptr descriptor) { accept(descriptor); };
}

LocalHttpServer::~LocalHttpServer() {
    // Connections cancel their timers as they go.
    const QList<HttpConnection *> connections = std::exchange(m_connections, {});
    qDeleteAll(connections);
}

quint16 LocalHttpServer::listen(quint16 port) {
    // A crowd connecting at once waits in the kernel's queue rather than having its connections dropped there.
    m_server.setListenBacklogSize(frontListenBacklog);
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return 0;
    return m_server.serverPort();
}

void LocalHttpServer::accept(qintptr descriptor) {
    if (m_connections.size() >= m_limits.maxConnections) {
        // A connection whose last answer is out and that only waits for the client to close goes first.
        HttpConnection *oldest = nullptr;
        const auto before = [](const HttpConnection *a, const HttpConnection *b) {
            return a->isFinishing() != b->isFinishing() ? a->isFinishing() : a->awaitingSince() < b->awaitingSince();
        };
        for (HttpConnection *connection : std::as_const(m_connections))
            if (connection->isAwaitingRequest() && (!oldest || before(connection, oldest)))
                oldest = connection;
        if (!oldest) {
            ::close(static_cast<int>(descriptor));
            return;
        }
        oldest->drop();
        forget(oldest);
    }
    auto *stream = new TcpStream(static_cast<int>(descriptor));
    auto *connection = new HttpConnection(stream, m_limits, m_scheduler, m_handler, this);
    m_connections.append(connection);
    connect(connection, &HttpConnection::closed, this, [this, connection] { forget(connection); });
}

void LocalHttpServer::forget(HttpConnection *connection) {
    if (m_connections.removeOne(connection))
        connection->deleteLater();
}

} // namespace halvane
