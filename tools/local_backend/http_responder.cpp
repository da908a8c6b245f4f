#include "http_responder.h"

#include "http_connection.h"

namespace halvane {

HttpResponder::HttpResponder(HttpConnection *connection, quint64 slot) : m_connection(connection), m_slot(slot) {}

void HttpResponder::send(HttpResponse response) const {
    if (m_connection)
        m_connection->answer(m_slot, std::move(response));
}

void HttpResponder::holdFurtherRequests() const {
    if (m_connection)
        m_connection->hold(m_slot);
}

bool HttpResponder::isOpen() const {
    return m_connection && m_connection->isOpen();
}

} // namespace halvane
