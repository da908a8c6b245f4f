#pragma once

#include "http_request.h"
#include "http_responder.h"
#include "http_response.h"

#include "platform/scheduler.h"

#include <QObject>

#include <deque>
#include <functional>
#include <optional>

namespace halvane {

class TcpStream;

// What one client may ask of the local backend's HTTP front.
struct HttpLimits {
    int maxConnections = 64;
    int idleTimeoutMs = 30000;     // a connection with no request under way
    int requestDeadlineMs = 10000; // from a request's first byte to its last
    qsizetype maxHeaderBytes = 16 * 1024;
    qsizetype maxBodyBytes = 1024 * 1024;
    int maxPipelined = 8; // whole requests waiting for their answers; more are left unread meanwhile
};

// One client connection of the HTTP front: reads HTTP/1.1 requests within the limits, hands each whole request to
// the handler and writes the answers in request order.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const HttpRequest &, const HttpResponder &)>;

    // Takes over the stream.
    HttpConnection(TcpStream *stream, const HttpLimits &limits, Scheduler &scheduler, Handler handler,
                   QObject *parent = nullptr);
    ~HttpConnection() override;

    bool isOpen() const;
    // No whole request of this connection waits for its answer: the connection may be dropped to make room.
    bool isAwaitingRequest() const { return m_slots.empty(); }
    // Its last answer is out and nothing more is read: it only waits for the client to close.
    bool isFinishing() const { return m_lingering; }
    // Smaller for a connection that has awaited its next request for longer.
    quint64 awaitingSince() const { return m_awaitingSince; }
    void drop();

    void answer(quint64 slot, HttpResponse response);
    // No further request of this connection is read until the slot's answer is sent.
    void hold(quint64 slot);

signals:
    // The connection has ended; the owner deletes it.
    void closed();

private:
    struct Slot {
        quint64 id = 0;
        std::optional<HttpResponse> response;
        bool closeAfter = false;
        bool headOnly = false; // a HEAD request: the answer goes without its body
        bool holding = false;
    };
    struct Head {
        HttpRequest request;
        qint64 contentLength = 0;
        bool closeAfter = false;
        bool expectsContinue = false;
    };

    void readSocket();
    void process();
    // Reads one request from the buffer; false when more bytes are needed or reading has stopped.
    bool parseNext();
    std::optional<Head> parseHead(const QByteArray &head);
    // Answers with `response` after the answers already due, then closes; nothing more is read.
    void refuse(int status, const QByteArray &message);
    void flush();
    bool paused() const;
    void startIdle();
    void stopTimers();
    // Sends what is written, ends our side and waits briefly for the client to close.
    void closeGracefully();
    void shutdownWhenWritten();
    void finish();
    void onClosed();

    TcpStream *m_stream;
    HttpLimits m_limits;
    Scheduler &m_scheduler;
    Handler m_handler;
    QByteArray m_buffer;
    std::optional<Head> m_head; // read, with its body still to come
    std::deque<Slot> m_slots;
    quint64 m_nextSlot = 1;
    quint64 m_awaitingSince = 0;
    quint64 m_id;
    Scheduler::TaskId m_idleTask = 0;
    Scheduler::TaskId m_deadlineTask = 0;
    Scheduler::TaskId m_lingerTask = 0;
    Scheduler::TaskId m_restTask = 0;
    bool m_stopped = false; // no more requests are read
    bool m_lingering = false;
    bool m_shutDown = false;
    bool m_closed = false;
    bool m_processing = false;
};

} // namespace halvane
