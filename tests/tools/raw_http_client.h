/*
 * Gives tests a hand-driven HTTP client over a local TCP socket. RawClient connects on
 * construction, write sends raw bytes, and each readyRead appends to one growing buffer.
 * responses() reparses that buffer from its start on every call, cutting it into RawResponse
 * values at the blank line after each head and then by Content-Length. The wait helpers poll under
 * QTest::qWaitFor, which spins the event loop so readyRead can fire while they wait.
 */
#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace halvane::test {

struct RawResponse {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Names are compared case-insensitively, as HTTP header names are. When a name repeats, the
    // first match wins; an absent header gives an empty array.
    QByteArray header(const QByteArray &name) const {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

// A client speaking HTTP by hand, so requests can be cut short, pipelined or malformed.
class RawClient {
public:
    explicit RawClient(quint16 port) {
        // Appends rather than replaces, since one response may arrive over several reads, or
        // several responses in one read.
        QObject::connect(&socket, &QIODevice::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
    }

    void write(const QByteArray &bytes) {
        socket.write(bytes);
        socket.flush();
    }

    // The whole answers received so far.
    QList<RawResponse> responses() const {
        QList<RawResponse> result;
        qsizetype at = 0;
        while (true) {
            const qsizetype end = received.indexOf("\r\n\r\n", at);
            if (end < 0)
                return result;
            const QList<QByteArray> lines = received.mid(at, end - at).split('\n');
            RawResponse response;
            // The status is the second space-separated field of the first line, so "HTTP/1.1 404
            // Not Found" gives 404; a missing field gives 0.
            response.status = lines.value(0).split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                response.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            }
            // An absent or non-numeric Content-Length reads as 0, giving an empty body.
            const qsizetype length = response.header("Content-Length").toLongLong();
            // Only whole responses are returned. If the head ends at offset 100 with a length of
            // 10, the body needs 114 bytes in the buffer.
            if (received.size() < end + 4 + length)
                return result;
            response.body = received.mid(end + 4, length);
            result.append(response);
            at = end + 4 + length;
        }
    }

    bool waitForResponses(qsizetype count, int boundMs = 10000) {
        return QTest::qWaitFor([&] { return responses().size() >= count; }, boundMs);
    }
    bool waitForClose(int boundMs = 10000) {
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, boundMs);
    }
    bool isConnected() const { return socket.state() == QAbstractSocket::ConnectedState; }

    QTcpSocket socket;
    QByteArray received;
};

} // namespace halvane::test
