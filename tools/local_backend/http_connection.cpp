/*
 * Reads HTTP/1.1 requests from one stream, hands each whole one to the handler with a responder
 * for its slot, and writes the answers strictly in slot order. readSocket and bytesWritten drive
 * process, which loops parseNext until more bytes are needed or paused holds reading back;
 * parseNext arms the request deadline, checks the head through parseHead and queues a Slot. answer
 * and refuse fill slots and call flush, which writes the ready front of the queue and may re-enter
 * process. Ending runs closeGracefully, shutdownWhenWritten and finish in turn, and onClosed emits
 * closed once.
 */
#include "http_connection.h"

#include "tcp_stream.h"

#include <QJsonObject>
#include <QUrl>

namespace halvane {

namespace {

// Answers written but not yet taken by a client that does not read: no more of its requests are read meanwhile.
constexpr qint64 maxPendingOutput = 256 * 1024;
// Each read takes at most this much, and the stream's own buffer is capped to the same size.
constexpr qint64 socketReadBuffer = 64 * 1024;
// After the last answer, what the client still sends is read and dropped for this long, so that closing with
// unread data (which resets the connection) cannot destroy the answer before the client has read it.
constexpr double lingerSeconds = 2.0;

// Counts up from 1 for each connection made, so request connection ids differ between connections.
quint64 nextConnectionId() {
    static quint64 counter = 0;
    return ++counter;
}

// A shared counter: a connection whose queue emptied earlier holds a smaller mark, which lets the
// owner find the one that has waited longest.
quint64 nextAwaitMark() {
    static quint64 counter = 0;
    return ++counter;
}

// The token characters of HTTP method and header names: letters, digits and this punctuation set.
bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray &text) {
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isTokenChar);
}

// Finds a token in a comma list such as "keep-alive, Upgrade", ignoring blanks around items and
// case.
bool hasToken(const QByteArray &list, const QByteArray &token) {
    const QList<QByteArray> items = list.split(',');
    return std::any_of(items.cbegin(), items.cend(),
                       [&](const QByteArray &item) { return item.trimmed().compare(token, Qt::CaseInsensitive) == 0; });
}

} // namespace

HttpConnection::HttpConnection(TcpStream *stream, const HttpLimits &limits, Scheduler &scheduler, Handler handler,
                               QObject *parent)
    : QObject(parent), m_stream(stream), m_limits(limits), m_scheduler(scheduler), m_handler(std::move(handler)),
      m_awaitingSince(nextAwaitMark()), m_id(nextConnectionId()) {
    // As the stream's parent, the connection deletes it with itself.
    stream->setParent(this);
    // Unread bytes stay in the kernel rather than in an ever growing buffer.
    stream->setBufferLimit(socketReadBuffer);
    connect(stream, &TcpStream::readyRead, this, &HttpConnection::readSocket);
    // Written bytes make room below maxPendingOutput, so reading resumes through process; once
    // lingering they may instead let the write side shut down.
    connect(stream, &TcpStream::bytesWritten, this, [this] {
        if (m_lingering)
            shutdownWhenWritten();
        else
            process();
    });
    connect(stream, &TcpStream::closed, this, &HttpConnection::onClosed);
    startIdle();
}

// Disconnecting keeps stream signals from reaching this object for the rest of its destruction.
HttpConnection::~HttpConnection() {
    stopTimers();
    m_stream->disconnect(this);
}

bool HttpConnection::isOpen() const {
    return !m_closed && m_stream->isOpen();
}

// Ends at once without a graceful close: answers still queued are lost, and closed is emitted.
void HttpConnection::drop() {
    m_stopped = true;
    stopTimers();
    m_stream->abort();
    onClosed();
}

// Guarded so that closed is emitted only once, whether reached from drop, finish or the stream.
void HttpConnection::onClosed() {
    if (m_closed)
        return;
    m_closed = true;
    m_stopped = true;
    stopTimers();
    m_slots.clear();
    emit closed();
}

void HttpConnection::stopTimers() {
    // Each id is cancelled if set and then zeroed, so later checks of these fields see no timer.
    for (Scheduler::TaskId *task : {&m_idleTask, &m_deadlineTask, &m_lingerTask, &m_restTask}) {
        if (*task)
            m_scheduler.cancel(*task);
        *task = 0;
    }
}

// At most one idle timer runs; on expiry reading stops, buffered bytes are discarded and the
// connection closes gracefully.
void HttpConnection::startIdle() {
    if (m_idleTask || m_closed || m_stopped)
        return;
    m_idleTask = m_scheduler.after(m_limits.idleTimeoutMs / 1000.0, [this] {
        m_idleTask = 0;
        m_stopped = true;
        m_buffer.clear();
        closeGracefully();
    });
}

// Reading waits while a rest delay runs, while maxPipelined whole requests (8 by default) await
// answers, while more than 256 KiB wait to be written, or while a slot holds further requests.
bool HttpConnection::paused() const {
    return m_restTask != 0 || static_cast<int>(m_slots.size()) >= m_limits.maxPipelined ||
           m_stream->bytesToWrite() > maxPendingOutput ||
           std::any_of(m_slots.cbegin(), m_slots.cend(), [](const Slot &slot) { return slot.holding; });
}

void HttpConnection::readSocket() {
    if (m_closed)
        return;
    // Once reading has stopped, input is still drained so the kernel buffer empties and the close
    // does not turn into a reset.
    if (m_stopped) {
        while (m_stream->hasPendingInput())
            m_stream->read(socketReadBuffer); // nothing more is answered
        // Our side is done and so is the client's: nothing is left to wait for.
        if (m_shutDown && m_stream->inputEnded())
            finish();
        return;
    }
    process();
}

void HttpConnection::process() {
    // m_processing blocks reentry: the handler, or flush through it, may call process again while
    // this loop runs.
    if (m_processing || m_closed || m_stopped)
        return;
    m_processing = true;
    // Whole requests already buffered are parsed first, and the stream is read one chunk at a time
    // only when parseNext needs more, so a paused connection leaves its data in the kernel.
    while (!m_closed && !m_stopped && !paused()) {
        if (parseNext())
            continue;
        if (m_closed || m_stopped || !m_stream->hasPendingInput())
            break;
        m_buffer += m_stream->read(socketReadBuffer);
    }
    m_processing = false;
    if (m_closed || m_stopped)
        return;
    if (m_stream->inputEnded() && !m_stream->hasPendingInput() && !paused()) {
        // The client sends nothing more: every request read whole is answered, then the connection ends. A request
        // cut off by the end can never be answered and is dropped.
        m_stopped = true;
        m_head.reset();
        m_buffer.clear();
        stopTimers();
        // With answers still due, flush closes once the last of them is written.
        if (m_slots.empty())
            closeGracefully();
        return;
    }
    // The idle timer runs only between requests: none queued and none partly received.
    if (m_slots.empty() && m_deadlineTask == 0)
        startIdle();
}

bool HttpConnection::parseNext() {
    if (!m_head) {
        // Blank lines before a request are allowed.
        while (m_buffer.startsWith("\r\n"))
            m_buffer.remove(0, 2);
        if (m_buffer.isEmpty())
            return false;
        // The deadline starts with a request's first non-blank byte and replaces the idle timer.
        if (m_deadlineTask == 0) {
            // The whole request must arrive within the deadline, however its bytes trickle in.
            if (m_idleTask)
                m_scheduler.cancel(m_idleTask);
            m_idleTask = 0;
            m_deadlineTask = m_scheduler.after(m_limits.requestDeadlineMs / 1000.0, [this] {
                m_deadlineTask = 0;
                refuse(408, "The request did not arrive in time");
            });
        }
        // end is the offset of the blank line ending the head, or -1 while it has not arrived.
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        // A line feed without its carriage return would never make the head's end: refused at once.
        const qsizetype scanned = end < 0 ? m_buffer.size() : end;
        // For example "GET / HTTP/1.1\n" fails at its first line feed, since the byte before it is
        // not a CR.
        for (qsizetype i = m_buffer.indexOf('\n'); i >= 0 && i < scanned; i = m_buffer.indexOf('\n', i + 1)) {
            if (i == 0 || m_buffer.at(i - 1) != '\r') {
                refuse(400, "Lines must end with CRLF");
                return false;
            }
        }
        // With the end found, the head plus its closing four bytes must fit maxHeaderBytes: a
        // 16381-byte head gives 16385 and is refused under the 16 KiB default. Without an end, the
        // buffer alone is measured.
        if ((end < 0 && m_buffer.size() > m_limits.maxHeaderBytes) || end + 4 > m_limits.maxHeaderBytes) {
            refuse(431, "The request's headers are too large");
            return false;
        }
        if (end < 0)
            return false;
        std::optional<Head> head = parseHead(m_buffer.left(end));
        // parseHead has already queued its refusal on failure, so only false is returned here.
        if (!head)
            return false;
        m_buffer.remove(0, end + 4);
        // Refused from its headers alone: the body is never read.
        if (head->contentLength > m_limits.maxBodyBytes) {
            refuse(413, "The request body is too large");
            return false;
        }
        m_head = std::move(head);
        // 100 Continue goes out only while the body is incomplete and no earlier answer is
        // pending, so it cannot slip ahead of an answer due first.
        if (m_head->expectsContinue && m_head->contentLength > m_buffer.size() && m_slots.empty())
            m_stream->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    // The body is the next contentLength bytes; bytes past it stay buffered as the start of the
    // next pipelined request.
    if (m_buffer.size() < m_head->contentLength)
        return false;
    Head head = std::move(*m_head);
    m_head.reset();
    head.request.body = m_buffer.left(head.contentLength);
    m_buffer.remove(0, head.contentLength);
    m_scheduler.cancel(m_deadlineTask);
    m_deadlineTask = 0;
    // Slot ids rise by one per request and per refusal, giving the order in which answers must be
    // written.
    const quint64 id = m_nextSlot++;
    head.request.peer = m_stream->peerAddress();
    head.request.connectionId = m_id;
    m_slots.push_back(Slot{id, std::nullopt, head.closeAfter, head.request.method == "HEAD", false});
    if (head.closeAfter)
        m_stopped = true; // nothing after a closing request is read
    // The handler may answer at once, running flush and perhaps process re-entrantly; the return
    // value re-checks state that call may have changed.
    m_handler(head.request, HttpResponder(this, id));
    return !m_closed && !m_stopped;
}

std::optional<HttpConnection::Head> HttpConnection::parseHead(const QByteArray &text) {
    const auto bad = [this](const QByteArray &message) {
        refuse(400, message);
        return std::nullopt;
    };
    // The last line carries no CR because the caller cut the head before its final CRLFCRLF.
    QList<QByteArray> lines = text.split('\n');
    // Every line but the last (whose CRLF ended the head) ends with CRLF; no other CR or NUL may appear.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i + 1 < lines.size()) {
            if (!lines[i].endsWith('\r'))
                return bad("Lines must end with CRLF");
            lines[i].chop(1);
        }
        if (lines[i].contains('\r') || lines[i].contains('\0'))
            return bad("Malformed header line");
    }
    // The request line must be exactly method, target and version separated by single spaces, with
    // a target starting with "/".
    const QList<QByteArray> start = lines.takeFirst().split(' ');
    if (start.size() != 3 || !isToken(start[0]) || !start[1].startsWith('/'))
        return bad("Malformed request line");
    const QByteArray &version = start[2];
    // An HTTP version other than 1.0 or 1.1 gets 505; anything else in that place is a malformed
    // request line.
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        if (version.startsWith("HTTP/")) {
            refuse(505, "Only HTTP/1.1 is spoken here");
            return std::nullopt;
        }
        return bad("Malformed request line");
    }
    // A fixed base lets the target's path and query parse in strict mode, where invalid percent
    // escapes fail.
    const QUrl url = QUrl::fromEncoded("http://127.0.0.1" + start[1], QUrl::StrictMode);
    if (!url.isValid())
        return bad("Malformed request target");

    Head head;
    head.request.method = start[0];
    head.request.path = url.path(QUrl::FullyDecoded);
    head.request.query = QUrlQuery(url);
    std::optional<QByteArray> length;
    bool hasHost = false;
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        // Folded lines and blanks before the colon are refused, as they let two readers see different headers.
        if (line.startsWith(' ') || line.startsWith('\t') || colon <= 0 || !isToken(line.left(colon)))
            return bad("Malformed header line");
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        head.request.headers.append({name, value});
        if (name == "host")
            hasHost = true;
        // Only plain digits, at most 18 so the value fits a qint64; a repeated header is accepted
        // only with the identical value.
        if (name == "content-length") {
            const bool digits = !value.isEmpty() && value.size() <= 18 &&
                                std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || (length && *length != value))
                return bad("Malformed Content-Length");
            length = value;
        }
        // Any Transfer-Encoding is refused, so a body's end is always given by Content-Length.
        if (name == "transfer-encoding") {
            refuse(411, "Send the body with a Content-Length");
            return std::nullopt;
        }
        if (name == "expect" && value.compare("100-continue", Qt::CaseInsensitive) == 0)
            head.expectsContinue = true;
    }
    if (version == "HTTP/1.1" && !hasHost)
        return bad("Missing Host header");
    head.contentLength = length ? length->toLongLong() : 0;
    const QByteArray connection = head.request.value("connection");
    // HTTP/1.1 keeps the connection unless "close" is listed; HTTP/1.0 closes it unless
    // "keep-alive" is listed.
    head.closeAfter = version == "HTTP/1.1" ? hasToken(connection, "close") : !hasToken(connection, "keep-alive");
    return head;
}

// Stops reading and queues a closing slot behind the slots already waiting, so earlier answers
// still go out first.
void HttpConnection::refuse(int status, const QByteArray &message) {
    if (m_closed || m_stopped)
        return;
    m_stopped = true;
    m_head.reset();
    m_buffer.clear();
    if (m_deadlineTask)
        m_scheduler.cancel(m_deadlineTask);
    m_deadlineTask = 0;
    HttpResponse response =
        HttpResponse::json(QJsonObject{{QStringLiteral("message"), QString::fromLatin1(message)}}, status);
    m_slots.push_back(Slot{m_nextSlot++, std::move(response), true, false, false});
    flush();
}

// Only a slot still awaiting its answer can be held; answer clears the hold.
void HttpConnection::hold(quint64 slot) {
    const auto it = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot &s) { return s.id == slot; });
    if (it != m_slots.end() && !it->response)
        it->holding = true;
}

// Unknown or already answered slots are ignored, so only a slot's first answer counts.
void HttpConnection::answer(quint64 slot, HttpResponse response) {
    if (m_closed)
        return;
    const auto it = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot &s) { return s.id == slot; });
    if (it == m_slots.end() || it->response)
        return;
    it->response = std::move(response);
    it->holding = false;
    flush();
}

void HttpConnection::flush() {
    // Only the front slot is written, so an answer ready before an earlier one waits until that
    // one arrives.
    while (!m_closed && !m_slots.empty() && m_slots.front().response) {
        const Slot slot = std::move(m_slots.front());
        m_slots.pop_front();
        m_stream->write(slot.response->serialize(slot.closeAfter, !slot.headOnly));
        // A positive restSeconds pauses reading of further requests for that long after this
        // answer; a newer rest replaces an older one.
        if (slot.response->restSeconds > 0 && !slot.closeAfter) {
            if (m_restTask)
                m_scheduler.cancel(m_restTask);
            m_restTask = m_scheduler.after(slot.response->restSeconds, [this] {
                m_restTask = 0;
                process();
            });
        }
        // A closing answer ends the connection, and slots behind it are dropped unwritten.
        if (slot.closeAfter) {
            m_slots.clear();
            m_stopped = true;
            closeGracefully();
            return;
        }
    }
    if (m_closed)
        return;
    if (m_stopped && m_slots.empty()) {
        closeGracefully();
        return;
    }
    // The queue has just emptied, so the wait for the next request starts now.
    if (m_slots.empty())
        m_awaitingSince = nextAwaitMark();
    process();
}

void HttpConnection::closeGracefully() {
    if (m_closed || m_lingering)
        return;
    m_lingering = true;
    stopTimers();
    // The linger timer ends the connection even if the client never closes.
    m_lingerTask = m_scheduler.after(lingerSeconds, [this] {
        m_lingerTask = 0;
        finish();
    });
    shutdownWhenWritten();
}

void HttpConnection::shutdownWhenWritten() {
    // Shutdown waits until every written byte has left; while lingering, bytesWritten calls back
    // here.
    if (m_closed || m_shutDown || m_stream->bytesToWrite() > 0)
        return;
    m_shutDown = true;
    // Ends our side only; the client's close (or the linger deadline) ends the connection.
    m_stream->shutdownWrite();
    // If the client has already ended its side and nothing is unread, there is nothing to linger
    // for.
    if (m_stream->inputEnded() && !m_stream->hasPendingInput())
        finish();
}

// Called once both sides have ended, when the linger time runs out, or from readSocket's drain; it
// releases the stream at once.
void HttpConnection::finish() {
    m_stream->abort();
    onClosed();
}

} // namespace halvane
