#include "blocking/blocked_page.h"
#include "blocking/blocked_page_server.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace halvane {
namespace {

constexpr int kWaitMs = 5000;

// A client on the test's own event loop, which the server shares.
class Client {
public:
    explicit Client(quint16 port) : m_socket(std::make_unique<QTcpSocket>()) {
        QObject::connect(m_socket.get(), &QTcpSocket::readyRead, [this]() { m_received += m_socket->readAll(); });
        m_socket->connectToHost(QHostAddress::LocalHost, port);
    }
    bool waitConnected() {
        return QTest::qWaitFor([&]() { return m_socket->state() == QAbstractSocket::ConnectedState; }, kWaitMs);
    }
    void send(const QByteArray &bytes) { m_socket->write(bytes); }
    bool waitClosed() {
        return QTest::qWaitFor([&]() { return m_socket->state() == QAbstractSocket::UnconnectedState; }, kWaitMs);
    }
    void close() { m_socket->disconnectFromHost(); }
    const QByteArray &received() const { return m_received; }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
};

class PageServer : public ::testing::Test {
protected:
    explicit PageServer(BlockedPageServer::Options options = {}) : scheduler(clock), server(scheduler, options) {
        server.start();
    }

    QByteArray fetch(const QByteArray &request) {
        Client client(server.port());
        EXPECT_TRUE(client.waitConnected());
        client.send(request);
        EXPECT_TRUE(client.waitClosed());
        return client.received();
    }

    QByteArray port() const { return QByteArray::number(server.port()); }
    QByteArray get() const { return "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port() + "\r\n\r\n"; }

    bool waitOpen(int count) {
        return QTest::qWaitFor([&]() { return server.openConnections() == count; }, kWaitMs);
    }

    test::LogCapture log;
    test::ManualClock clock;
    test::ManualScheduler scheduler;
    BlockedPageServer server;
};

TEST_F(PageServer, ListensOnLoopbackOnceAndAnswersAnyBytesWithThePage) {
    ASSERT_TRUE(server.isRunning());
    EXPECT_NE(server.port(), 0);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("🌐 BlockedPageServer running on port %1").arg(server.port())});
    server.start();
    EXPECT_EQ(log.lines().size(), 1);

    const QByteArray expected = BlockedPage::httpResponse(BlockedPage::page(server.state()));
    EXPECT_EQ(fetch("GET /anything?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + port() + "\r\n\r\n"), expected);
    EXPECT_EQ(fetch("DELETE / HTTP/1.0\r\nhost:LOCALHOST:" + port() + "\r\n\r\n"), expected);
    EXPECT_EQ(fetch(QByteArray("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11)), BlockedPage::refusal())
        << "a TLS hello";
    EXPECT_EQ(fetch(QByteArray(100000, 'A')), BlockedPage::refusal()) << "an oversized request";
    EXPECT_TRUE(waitOpen(0));
}

// A page under another name that resolves to 127.0.0.1 (DNS rebinding) sends its own name as the host: refused,
// without the anchor or the counts.
TEST_F(PageServer, OnlyRequestsNamingThisServerGetThePage) {
    server.setCurrentAnchor(QStringLiteral("Secret anchor"));
    server.setAttemptCount(42);
    const QByteArray p = port();
    const QByteArray other = QByteArray::number(server.port() == 65535 ? 1 : server.port() + 1);
    const struct {
        const char *what;
        QByteArray request;
        bool served;
    } cases[] = {
        {"loopback address", "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nAccept: */*\r\n\r\n", true},
        {"localhost, spaces around", "GET /x HTTP/1.1\r\nUser-Agent: t\r\nHOST:  localhost:" + p + " \r\n\r\n", true},
        {"bare line ends", "GET / HTTP/1.1\nHost: localhost:" + p + "\n\n", true},
        {"a rebinding host", "GET / HTTP/1.1\r\nHost: attacker.example:" + p + "\r\n\r\n", false},
        {"a rebinding host without port", "GET / HTTP/1.1\r\nHost: attacker.example\r\n\r\n", false},
        {"loopback without port", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false},
        {"another port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + other + "\r\n\r\n", false},
        {"localhost with a trailing dot", "GET / HTTP/1.1\r\nHost: localhost.:" + p + "\r\n\r\n", false},
        {"no host", "GET / HTTP/1.0\r\n\r\n", false},
        {"two hosts", "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nHost: attacker.example\r\n\r\n", false},
        {"two hosts, ours last",
         "GET / HTTP/1.1\r\nHost: attacker.example:" + p + "\r\nHost: 127.0.0.1:" + p + "\r\n\r\n", false},
        {"ours twice", "GET / HTTP/1.1\r\nHost: localhost:" + p + "\r\nhost: localhost:" + p + "\r\n\r\n", false},
        {"absolute target", "GET http://attacker.example/ HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\n\r\n", false},
        {"host only in the body", "POST / HTTP/1.1\r\nContent-Length: 22\r\n\r\nHost: 127.0.0.1:" + p + "\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray answer = fetch(c.request);
        EXPECT_EQ(answer.contains("Secret anchor"), c.served);
        EXPECT_EQ(answer == BlockedPage::refusal(), !c.served);
        EXPECT_EQ(BlockedPage::isForThisServer(c.request, server.port()), c.served);
    }
}

// A browser's request head may reach the server in several TCP segments, even split inside the Host line: it is
// answered once whole. A head that never ends gets nothing and is dropped at the connection's time limit.
TEST_F(PageServer, AHeadInPiecesIsAnsweredOnceWhole) {
    server.setCurrentAnchor(QStringLiteral("Secret anchor"));
    const QByteArray request = get();
    const QByteArray page = BlockedPage::httpResponse(BlockedPage::page(server.state()));
    const qsizetype inHost = request.indexOf("Host: ") + 3;
    const struct {
        const char *what;
        QList<qsizetype> cuts; // where the head is cut into segments
    } cases[] = {
        {"inside the request line", {5}},
        {"inside the Host line", {inHost}},
        {"inside the port", {request.indexOf(port()) + 2}},
        {"between the last two line ends", {request.size() - 2}},
        {"inside the last line end", {request.size() - 1}},
        {"in three", {3, inHost, request.size() - 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Client client(server.port());
        ASSERT_TRUE(client.waitConnected());
        qsizetype from = 0;
        for (const qsizetype cut : c.cuts) {
            client.send(request.mid(from, cut - from));
            from = cut;
            // Each piece reaches the server on its own before the next is sent.
            QTest::qWait(30);
            EXPECT_TRUE(client.received().isEmpty()) << "answered before the head was whole";
        }
        client.send(request.mid(from));
        ASSERT_TRUE(client.waitClosed());
        EXPECT_EQ(client.received(), page);
    }

    // A byte at a time, with a request for another host: still refused, not served.
    {
        Client client(server.port());
        ASSERT_TRUE(client.waitConnected());
        const QByteArray other = "GET / HTTP/1.1\r\nHost: attacker.example:" + port() + "\r\n\r\n";
        for (const char byte : other) {
            client.send(QByteArray(1, byte));
            QTest::qWait(2);
        }
        ASSERT_TRUE(client.waitClosed());
        EXPECT_EQ(client.received(), BlockedPage::refusal());
    }

    // A head cut short is never served; the time limit ends it.
    const QByteArray cutShort = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port();
    EXPECT_FALSE(BlockedPage::isForThisServer(cutShort, server.port()));
    Client waiting(server.port());
    ASSERT_TRUE(waiting.waitConnected());
    waiting.send(cutShort);
    QTest::qWait(30);
    EXPECT_EQ(server.openConnections(), 1);
    scheduler.advance(10.1);
    EXPECT_TRUE(waiting.waitClosed());
    EXPECT_TRUE(waiting.received().isEmpty());
    EXPECT_TRUE(waitOpen(0));
}

TEST_F(PageServer, ServesThePageStateAsWrittenEscaped) {
    server.setCurrentAnchor(QStringLiteral("Fix <bugs> & \"ship\" it's"));
    server.setBlockedDomain(QStringLiteral("news.test"));
    server.setTodayAttempts(3);
    server.setAttemptCount(9);
    QByteArray page = fetch(get());
    EXPECT_TRUE(page.contains("<p class=\"blocked-domain\">news.test</p>"));
    EXPECT_TRUE(page.contains("<div class=\"anchor\">Fix &lt;bugs&gt; &amp; &quot;ship&quot; it&#39;s</div>"));
    EXPECT_TRUE(page.contains("Attempt #3 today</span><span>9 total attempts</span>"));

    server.setDrifting(true);
    server.setCurrentStep(AnchorStep{QStringLiteral("Read <one> page"), 10, 3, QStringLiteral("Keep 'going'")});
    page = fetch(get());
    EXPECT_TRUE(page.contains("<p class=\"step-description\">Read &lt;one&gt; page</p>"));
    EXPECT_TRUE(page.contains("<p class=\"encouragement\">\"Keep &#39;going&#39;\"</p>"));
    EXPECT_TRUE(page.contains("Anchor: <strong>Fix &lt;bugs&gt; &amp; &quot;ship&quot; it&#39;s</strong>"));
}

TEST_F(PageServer, APeerThatSendsNothingGetsNoAnswerAndNeverHoldsUpOthers) {
    Client closesAtOnce(server.port());
    ASSERT_TRUE(closesAtOnce.waitConnected());
    closesAtOnce.close();
    ASSERT_TRUE(closesAtOnce.waitClosed());
    EXPECT_TRUE(closesAtOnce.received().isEmpty());

    Client silent(server.port());
    ASSERT_TRUE(silent.waitConnected());
    ASSERT_TRUE(waitOpen(1));
    EXPECT_FALSE(fetch(get()).isEmpty()) << "answered while the silent peer waits";

    scheduler.advance(9.9);
    EXPECT_EQ(server.openConnections(), 1);
    scheduler.advance(0.2);
    EXPECT_TRUE(silent.waitClosed()) << "dropped at the timeout";
    EXPECT_TRUE(silent.received().isEmpty());
    EXPECT_TRUE(waitOpen(0));
}

class CappedPageServer : public PageServer {
protected:
    CappedPageServer() : PageServer({2, 10.0}) {}
};

TEST_F(CappedPageServer, IdleAndSlowPeersNeverKeepARequestWaiting) {
    // Silent peers, and slow ones (a byte of a head, then nothing), fill the cap; each new one takes the place of the
    // longest idle.
    Client first(server.port());
    ASSERT_TRUE(first.waitConnected());
    first.send("G");
    ASSERT_TRUE(waitOpen(1));
    Client second(server.port());
    ASSERT_TRUE(second.waitConnected());
    ASSERT_TRUE(waitOpen(2));
    Client third(server.port());
    ASSERT_TRUE(third.waitConnected());
    ASSERT_TRUE(first.waitClosed()) << "the longest idle makes way";
    EXPECT_TRUE(first.received().isEmpty());
    EXPECT_TRUE(log.contains(
        QStringLiteral("⚠️ BlockedPageServer at its limit of 2 connections; the longest idle make way")));

    // A browser's request at the cap is served at once, with no time passing, while the newest idle peer stays.
    const QByteArray page = fetch(get());
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(second.waitClosed()) << "the longest idle at that moment made way";
    EXPECT_TRUE(second.received().isEmpty());
    QTest::qWait(100);
    EXPECT_EQ(server.openConnections(), 1);
    EXPECT_TRUE(third.received().isEmpty());
    EXPECT_EQ(log.lines().count(
                  QStringLiteral("⚠️ BlockedPageServer at its limit of 2 connections; the longest idle make way")),
              1);
}

} // namespace
} // namespace halvane
