#include "support/scripted_http_server.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace halvane::test {

namespace {
// Any status not listed gets the generic phrase, so 418 gives the line "HTTP/1.1 418 Status".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    default:
        return "Status";
    }
}
} // namespace

ScriptedHttpServer::Response ScriptedHttpServer::Response::json(int status, const QJsonObject &object) {
    Response r;
    r.status = status;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return r;
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::text(int status, const QByteArray &body) {
    Response r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    return r;
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::rawBytes(const QByteArray &bytes) {
    Response r;
    r.raw = bytes;
    return r;
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::drop() {
    Response r;
    r.dropConnection = true;
    return r;
}

QJsonObject ScriptedHttpServer::Request::json() const {
    return QJsonDocument::fromJson(body).object();
}

ScriptedHttpServer::ScriptedHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this)) {
    // Port 0 lets the system choose a free port, and port() reads back the one it chose.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

quint16 ScriptedHttpServer::port() const {
    return m_server->serverPort();
}

QUrl ScriptedHttpServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void ScriptedHttpServer::enqueue(Response response) {
    m_responses.enqueue(std::move(response));
}

bool ScriptedHttpServer::waitForRequests(int count, int timeoutMs) const {
    // qWaitFor runs the event loop while it waits, so connections are still accepted and read; it
    // gives false when the timeout passes first.
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

void ScriptedHttpServer::accept() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // With the server as parent, a socket still open is deleted together with the server.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The socket's partial request is dropped along with it, so the buffer map holds only
            // live sockets.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedHttpServer::readFrom(QTcpSocket *socket) {
    QByteArray &buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // The headers are not complete yet, so the bytes stay buffered until the next readyRead.
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    // The request line is "METHOD target VERSION", and the target is read as a URL to split it:
    // "/a?b=1" gives path "/a" and query "b=1".
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    request.path = target.path();
    request.query = target.query(QUrl::FullyEncoded);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Without Content-Length the body is empty. With headers ending at offset 100 and a length of
    // 20, 124 buffered bytes are needed before going on.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    // The whole buffer is cleared, so any bytes after this body are discarded.
    buffer.clear();
    m_requests.append(request);

    Response response = m_responses.isEmpty()
                            ? Response::json(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("unscripted")}})
                            : m_responses.dequeue();
    if (response.delayMs > 0) {
        // The QPointer turns null if the socket is deleted during the delay, for example after the
        // client disconnects; the response is copied into the lambda.
        QTimer::singleShot(response.delayMs, this, [this, socket = QPointer<QTcpSocket>(socket), response] {
            if (socket)
                answer(socket, response);
        });
    } else {
        answer(socket, response);
    }
}

void ScriptedHttpServer::answer(QTcpSocket *socket, const Response &response) {
    if (response.dropConnection) {
        // abort closes the connection at once and sends nothing.
        socket->abort();
        return;
    }
    QByteArray bytes;
    if (response.raw) {
        bytes = *response.raw;
    } else {
        bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
        for (const auto &[name, value] : response.headers)
            bytes += name + ": " + value + "\r\n";
        // Content-Length and Connection: close are always added after the scripted headers, so a
        // scripted header with either name is sent twice.
        bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        bytes += response.body;
    }
    socket->write(bytes);
    socket->flush();
    // disconnectFromHost closes only after the pending bytes are written.
    socket->disconnectFromHost();
}

} // namespace halvane::test
