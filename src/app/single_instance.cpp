#include "app/single_instance.h"

#include "platform/log.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

#include <unistd.h>

namespace halvane {

SingleInstance::SingleInstance(QString name, QObject *parent) : QObject(parent), m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
    return QStringLiteral("halvane-%1").arg(::getuid());
}

bool SingleInstance::forwardToRunningInstance(const QList<QUrl> &urls, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    for (const QUrl &url : urls)
        message += url.toEncoded() + '\n';
    message += '\n'; // an empty line ends the message
    socket.write(message);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left by a crashed instance: nobody answered forwardToRunningInstance, so it is stale.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            Log::line(QStringLiteral("⚠️ Could not open the single-instance socket: ") + m_server->errorString());
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            if (buffer.size() > maxMessageBytes) {
                Log::line(QStringLiteral("⚠️ Ignored an oversized message on the single-instance socket"));
                socket->abort();
                return;
            }
            if (buffer != "\n" && !buffer.endsWith("\n\n")) {
                socket->setProperty("buffer", buffer);
                return;
            }
            socket->setProperty("buffer", QByteArray());
            QList<QUrl> urls;
            for (const QByteArray &line : buffer.split('\n')) {
                if (line.isEmpty())
                    continue;
                const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
                if (url.isValid())
                    urls.append(url);
            }
            // No URLs: a plain second start, which asks the running instance to come forward.
            Q_EMIT urlsReceived(urls);
            socket->disconnectFromServer();
        });
    }
}

} // namespace halvane
