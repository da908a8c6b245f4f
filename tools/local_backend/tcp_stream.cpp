/*
 * Wraps one accepted socket descriptor in a non-blocking reader and writer driven by two
 * QSocketNotifiers. receive() drains the socket into m_in until the buffer limit, end of input or
 * EAGAIN, and read() takes from m_in and turns reading back on. write() appends to m_out, and
 * send() pushes what the kernel accepts, watching for writability only while bytes remain.
 * shutdownWrite() delays SHUT_WR until m_out is empty. A hard socket error runs fail(), which
 * aborts and queues closed().
 */
#include "tcp_stream.h"

#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvane {

TcpStream::TcpStream(int descriptor, QObject *parent) : QObject(parent), m_fd(descriptor) {
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_peer.setAddress(reinterpret_cast<const sockaddr *>(&address));
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    // A connected socket is almost always writable, so this notifier is enabled only while m_out
    // holds bytes.
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TcpStream::receive);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] {
        const qsizetype before = m_out.size();
        send();
        // Only a buffer that actually shrank counts as progress.
        if (m_out.size() < before)
            emit bytesWritten();
    });
}

TcpStream::~TcpStream() {
    abort();
}

void TcpStream::setBufferLimit(qsizetype bytes) {
    m_bufferLimit = bytes;
    updateReading();
}

QByteArray TcpStream::read(qsizetype max) {
    const QByteArray taken = m_in.left(max);
    m_in.remove(0, taken.size());
    updateReading();
    return taken;
}

void TcpStream::receive() {
    bool news = false;
    while (m_fd >= 0 && !m_inputEnded && m_in.size() < m_bufferLimit) {
        char chunk[16384];
        // Reads never go past the limit: with limit 65536 and 60000 bytes held, want is 5536.
        const size_t want = static_cast<size_t>(std::min<qsizetype>(sizeof chunk, m_bufferLimit - m_in.size()));
        const ssize_t n = ::recv(m_fd, chunk, want, 0);
        if (n > 0) {
            m_in.append(chunk, n);
            news = true;
        } else if (n == 0) {
            m_inputEnded = true;
            news = true;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            fail();
            return;
        }
    }
    updateReading();
    if (news)
        emit readyRead();
}

void TcpStream::updateReading() {
    if (m_readNotifier)
        m_readNotifier->setEnabled(m_fd >= 0 && !m_inputEnded && m_in.size() < m_bufferLimit);
}

void TcpStream::write(const QByteArray &bytes) {
    // Once a shutdown is pending, further writes are dropped.
    if (m_fd < 0 || m_shutdownPending)
        return;
    m_out += bytes;
    send();
}

void TcpStream::send() {
    if (m_fd < 0)
        return;
    qsizetype sent = 0;
    while (sent < m_out.size()) {
        const ssize_t n =
            ::send(m_fd, m_out.constData() + sent, static_cast<size_t>(m_out.size() - sent), MSG_NOSIGNAL);
        if (n >= 0) {
            sent += n;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            fail();
            return;
        }
    }
    m_out.remove(0, sent);
    // SHUT_WR is sent once, only after the last buffered byte went out.
    if (m_out.isEmpty() && m_shutdownPending && !m_writeShut) {
        ::shutdown(m_fd, SHUT_WR);
        m_writeShut = true;
    }
    m_writeNotifier->setEnabled(!m_out.isEmpty());
}

void TcpStream::shutdownWrite() {
    if (m_fd < 0 || m_shutdownPending)
        return;
    m_shutdownPending = true;
    send();
}

void TcpStream::abort() {
    if (m_fd < 0)
        return;
    // Notifiers must not outlive the descriptor they watch.
    delete m_readNotifier;
    delete m_writeNotifier;
    // Null pointers let updateReading() and a second abort() skip them.
    m_readNotifier = m_writeNotifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    m_out.clear();
}

void TcpStream::fail() {
    abort();
    // Marks input ended so readers see no more data.
    m_inputEnded = true;
    // Later, so that no caller of write() or read() finds its connection gone under it.
    QMetaObject::invokeMethod(this, &TcpStream::closed, Qt::QueuedConnection);
}

} // namespace halvane
