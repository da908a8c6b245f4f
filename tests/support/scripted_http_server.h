#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QUrl>

#include <optional>

class QTcpServer;
class QTcpSocket;

namespace halvane::test {

// A real HTTP peer on 127.0.0.1 for client tests: answers each request with the next canned response (status,
// body, delay, or raw bytes for broken answers) and records what it was sent. One request per connection.
class ScriptedHttpServer final : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;
        std::optional<QByteArray> raw; // sent as is instead of a well-formed answer
        bool dropConnection = false;   // close without answering

        static Response json(int status, const QJsonObject &object);
        static Response text(int status, const QByteArray &body);
        static Response rawBytes(const QByteArray &bytes);
        static Response drop();
    };

    struct Request {
        QByteArray method;
        QString path;
        QString query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
        QJsonObject json() const;
    };

    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    quint16 port() const;
    QUrl url() const;

    void enqueue(Response response);
    int pendingResponses() const { return static_cast<int>(m_responses.size()); }
    const QList<Request> &requests() const { return m_requests; }
    bool waitForRequests(int count, int timeoutMs = 5000) const;

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Response &response);

    QTcpServer *m_server;
    QQueue<Response> m_responses;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace halvane::test
