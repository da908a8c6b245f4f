#pragma once

#include "http_response.h"

#include <QPointer>

namespace halvane {

class HttpConnection;

// The answer to one request, sendable once and later than the handler's return. Answers of one connection go out
// in request order whatever order they are sent in; an answer for a connection that has gone is dropped.
class HttpResponder {
public:
    HttpResponder() = default;
    HttpResponder(HttpConnection *connection, quint64 slot);

    void send(HttpResponse response) const;
    // A responder for the same request whose answer also carries this header.
    HttpResponder withHeader(const QByteArray &name, const QByteArray &value) const;
    bool isOpen() const;
    // Reads no further request of the connection until this answer is sent: one client cannot line up more work
    // of this kind than one.
    void holdFurtherRequests() const;

private:
    QPointer<HttpConnection> m_connection;
    quint64 m_slot = 0;
    QList<QPair<QByteArray, QByteArray>> m_extraHeaders;
};

} // namespace halvane
