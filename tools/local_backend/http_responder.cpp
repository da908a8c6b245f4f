/*
 * A value handle that routes one answer to its connection's slot; copies share the slot, and the
 * QPointer makes sends to a deleted connection do nothing.
 */
#include "http_responder.h"

#include "http_connection.h"

namespace halvane {

HttpResponder::HttpResponder(HttpConnection *connection, quint64 slot) : m_connection(connection), m_slot(slot) {}

// Headers added through withHeader replace same-named headers of the response.
void HttpResponder::send(HttpResponse response) const {
    for (const auto &[name, value] : m_extraHeaders)
        response.setHeader(name, value);
    if (m_connection)
        m_connection->answer(m_slot, std::move(response));
}

HttpResponder HttpResponder::withHeader(const QByteArray &name, const QByteArray &value) const {
    HttpResponder copy = *this;
    copy.m_extraHeaders.append({name, value});
    return copy;
}

void HttpResponder::holdFurtherRequests() const {
    if (m_connection)
        m_connection->hold(m_slot);
}

bool HttpResponder::isOpen() const {
    return m_connection && m_connection->isOpen();
}

} // namespace halvane
