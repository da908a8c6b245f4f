#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QSocketNotifier;

namespace halvane {

// One accepted TCP connection on its own non-blocking descriptor. Unlike QTcpSocket, which closes the whole
// connection when the client ends its sending side, it keeps writing after a half-close, so requests read before
// it still get their answers.
class TcpStream : public QObject {
    Q_OBJECT
public:
    // Takes over the descriptor.
    explicit TcpStream(int descriptor, QObject *parent = nullptr);
    ~TcpStream() override;

    QHostAddress peerAddress() const { return m_peer; }
    bool isOpen() const { return m_fd >= 0; }

    // Up to `max` of the bytes received; reading from the socket pauses while `bufferLimit` bytes wait unread.
    QByteArray read(qsizetype max);
    bool hasPendingInput() const { return !m_in.isEmpty(); }
    // The client has ended its sending side (or closed).
    bool inputEnded() const { return m_inputEnded; }
    void setBufferLimit(qsizetype bytes);

    void write(const QByteArray &bytes);
    qsizetype bytesToWrite() const { return m_out.size(); }
    // Ends our sending side once everything written has gone out.
    void shutdownWrite();
    // Closes at once; what is not yet sent is lost.
    void abort();

signals:
    // New bytes, or the end of the client's input.
    void readyRead();
    // Some of the output waiting in the buffer went out.
    void bytesWritten();
    // The connection failed (reset by the client) or was aborted.
    void closed();

private:
    void receive();
    void send();
    void updateReading();
    void fail();

    int m_fd;
    QHostAddress m_peer;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_in;
    QByteArray m_out;
    qsizetype m_bufferLimit = 64 * 1024;
    bool m_inputEnded = false;
    bool m_shutdownPending = false;
    bool m_writeShut = false;
};

} // namespace halvane
