/*
 * Tests for LocalHttpServer that run over real loopback sockets. The fixture starts a server whose
 * handler counts every request it receives. That handler answers at once, or parks the responder
 * for "/later" until the test sends it, which lets tests hold the head of a pipeline open. Raw
 * clients write hand-made bytes and parse what comes back, while QTest waits pump the Qt event
 * loop so socket traffic moves. Deadlines and idle limits move only when the test calls
 * scheduler.advance, so time-driven closes happen exactly where a test puts them.
 */
#include "local_http_server.h"

#include "raw_http_client.h"
#include "support/manual_clock.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace halvane;
using test::RawClient;
using test::RawResponse;

namespace {

QByteArray get(const QByteArray &path, const QByteArray &extraHeaders = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

// A front whose handler answers "/later" only when the test says so and everything else at once, echoing the path
// and body.
class LocalHttpServerTest : public testing::Test {
protected:
    void SetUp() override { start(HttpLimits{}); }

    void start(const HttpLimits &limits) {
        // handled counts requests the server parsed and passed on, not requests answered. Parked
        // pairs keep arrival order in later, so takeFirst releases the oldest.
        server = std::make_unique<LocalHttpServer>(
            limits, scheduler, [this](const HttpRequest &request, const HttpResponder &responder) {
                ++handled;
                const HttpResponse answer =
                    HttpResponse::json(QJsonObject{{"path", request.path}, {"body", QString::fromUtf8(request.body)}});
                if (request.path == QStringLiteral("/later"))
                    later.append({responder, answer});
                else
                    responder.send(answer);
            });
        // Port 0 lets the system pick a free port; a returned 0 means listening failed.
        port = server->listen(0);
        ASSERT_NE(port, 0);
    }

    void restartWithRoomFor(int connections) {
        // The old server goes first, and start then sets port to the new server's port, so the
        // test's clients reach only the new one.
        server.reset();
        HttpLimits limits;
        limits.maxConnections = connections;
        start(limits);
    }

    // Polls for up to 10 s while pumping events and returns false on timeout, which callers
    // assert.
    bool waitForOpen(int count) {
        return QTest::qWaitFor([&] { return server->openConnections() == count; }, 10000);
    }

    // Members are built in declaration order, so clock exists before scheduler takes it. server is
    // destroyed before scheduler, so it never outlives the scheduler it was given.
    test::ManualClock clock;
    test::ManualScheduler scheduler{clock};
    std::unique_ptr<LocalHttpServer> server;
    quint16 port = 0;
    int handled = 0;
    QList<QPair<HttpResponder, HttpResponse>> later;
};

TEST_F(LocalHttpServerTest, PipelinedRequestsAreAnsweredInRequestOrder) {
    RawClient client(port);
    client.write(get("/later") + get("/first") +
                 "POST /second HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\nhi" +
                 get("/third", "Connection: close\r\n"));
    // All four reach the handler even though the first is still unanswered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled == 4; }, 10000));
    // The later ones are done, but the first is not: nothing may go out yet.
    QTest::qWait(50);
    // Answers leave in request order, so the parked head holds back the three that are ready.
    EXPECT_TRUE(client.responses().isEmpty());

    // Releasing the head lets the three queued answers follow it.
    later.takeFirst().first.send(HttpResponse::json(QJsonObject{{"path", "/later"}}));
    ASSERT_TRUE(client.waitForResponses(4));
    const QList<RawResponse> responses = client.responses();
    QStringList paths;
    for (const RawResponse &response : responses)
        paths.append(QJsonDocument::fromJson(response.body).object().value("path").toString());
    EXPECT_EQ(paths, (QStringList{"/later", "/first", "/second", "/third"}));
    // The Content-Length of 2 brings exactly "hi" to the handler.
    EXPECT_EQ(QJsonDocument::fromJson(responses[2].body).object().value("body").toString(), "hi");
    // The last request asked to close, so its answer says so and the server closes after it.
    EXPECT_EQ(responses[3].header("Connection"), "close");
    EXPECT_TRUE(client.waitForClose());
}

TEST_F(LocalHttpServerTest, RequestsBeyondThePipelineLimitWaitUnread) {
    RawClient client(port);
    QByteArray many;
    for (int i = 0; i < 12; ++i)
        many += get("/later");
    client.write(many);
    // 12 is more than the limit, so the handler stops at the limit while every answer is parked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled == HttpLimits{}.maxPipelined; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(handled, HttpLimits{}.maxPipelined);
    // Answering one frees a pipeline slot, and exactly one more request is read.
    later.takeFirst().first.send(HttpResponse::empty(204));
    EXPECT_TRUE(QTest::qWaitFor([&] { return handled == HttpLimits{}.maxPipelined + 1; }, 10000));
}

TEST_F(LocalHttpServerTest, AtTheCapSlowAndSilentClientsMakeRoomForANewOne) {
    const int cap = HttpLimits{}.maxConnections;
    std::vector<std::unique_ptr<RawClient>> hogs;
    for (int i = 0; i < cap; ++i) {
        hogs.push_back(std::make_unique<RawClient>(port));
        // Even-numbered clients stay silent and odd-numbered ones send a head they never finish,
        // so none has a whole request.
        if (i % 2 == 1)
            hogs.back()->write("POST /slow HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le"); // never finished
    }
    ASSERT_TRUE(waitForOpen(cap));

    RawClient client(port);
    client.write(get("/hello"));
    ASSERT_TRUE(client.waitForResponses(1));
    EXPECT_EQ(client.responses().first().status, 200);
    // The connection that waited longest without a whole request made room; the others stay.
    EXPECT_TRUE(hogs[0]->waitForClose());
    EXPECT_TRUE(hogs[1]->isConnected());
    EXPECT_TRUE(hogs[cap - 1]->isConnected());
    // One connection left and one came in, so the count stays at the cap.
    EXPECT_EQ(server->openConnections(), cap);
}

TEST_F(LocalHttpServerTest, AConnectionWithARequestInServiceIsNotDroppedForANewOne) {
    restartWithRoomFor(2);
    RawClient busy(port);
    busy.write(get("/later"));
    // busy now has a request in service and is the older of the two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled == 1; }, 10000));
    RawClient silent(port);
    ASSERT_TRUE(waitForOpen(2));

    RawClient newcomer(port);
    // silent is dropped even though busy has waited longer.
    EXPECT_TRUE(silent.waitForClose());
    EXPECT_TRUE(busy.isConnected());
    later.takeFirst().first.send(HttpResponse::empty(204));
    ASSERT_TRUE(busy.waitForResponses(1));
    EXPECT_EQ(busy.responses().first().status, 204);
}

// A connection whose client asked to close, got its answer and has not closed yet is done with; a keep-alive client
// that has waited longer may still send its next request, so it stays.
TEST_F(LocalHttpServerTest, AtTheCapAClosingConnectionMakesRoomBeforeALiveKeepAliveOne) {
    restartWithRoomFor(2);
    RawClient kept(port);
    kept.write(get("/first"));
    ASSERT_TRUE(kept.waitForResponses(1));
    // A client that never reads nor closes, so its connection lingers after the answer.
    const int closing = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(closing, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(closing, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
    const QByteArray request = get("/bye", "Connection: close\r\n");
    ASSERT_EQ(::write(closing, request.constData(), request.size()), request.size());
    // /bye is answered at once, so reaching 2 means its answer was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled == 2; }, 10000));
    ASSERT_TRUE(waitForOpen(2));

    RawClient newcomer(port);
    newcomer.write(get("/hello"));
    // Being served proves a slot was freed, and the next lines show kept still works, so the
    // closing connection was the one dropped.
    ASSERT_TRUE(newcomer.waitForResponses(1));
    EXPECT_EQ(newcomer.responses().first().status, 200);
    kept.write(get("/again"));
    ASSERT_TRUE(kept.waitForResponses(2));
    EXPECT_EQ(kept.responses()[1].status, 200);
    ::close(closing);
}

TEST_F(LocalHttpServerTest, ARequestMustArriveWithinItsDeadlineHoweverItTrickles) {
    RawClient client(port);
    // A first request proves the connection is read; its last byte starts the next request.
    client.write(get("/first") + "G");
    ASSERT_TRUE(client.waitForResponses(1));
    // Three gaps of 3 s make 9 s in total, and each gap is far below the 30 s idle time that a
    // later test shows.
    for (const char *more : {"E", "T", " "}) {
        scheduler.advance(3.0); // each byte well within the idle time
        client.write(more);
        QTest::qWait(20);
    }
    EXPECT_TRUE(client.isConnected());
    scheduler.advance(0.9); // 9.9 s since the request began
    QTest::qWait(20);
    EXPECT_EQ(client.responses().size(), 1);
    // At 10.1 s the request's deadline has passed, so the server answers 408 and closes.
    scheduler.advance(0.2);
    ASSERT_TRUE(client.waitForResponses(2));
    EXPECT_EQ(client.responses()[1].status, 408);
    EXPECT_EQ(client.responses()[1].header("Connection"), "close");
    EXPECT_TRUE(client.waitForClose());
    // The trickled request never reached the handler.
    EXPECT_EQ(handled, 1);
}

TEST_F(LocalHttpServerTest, ASilentConnectionIsClosedAfterTheIdleTime) {
    RawClient client(port);
    ASSERT_TRUE(waitForOpen(1));
    // 29 s is still inside the idle time.
    scheduler.advance(29.0);
    QTest::qWait(20);
    EXPECT_TRUE(client.isConnected());
    // At 30.5 s the idle time has passed. Unlike a late request, a silent connection is closed
    // without any answer.
    scheduler.advance(1.5);
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(client.received.isEmpty());
    EXPECT_TRUE(waitForOpen(0));
}

TEST_F(LocalHttpServerTest, OversizedAndMalformedRequestsGetAnAnswerAndAClose) {
    struct Case {
        QByteArray request;
        int status;
    };
    // Each case uses a fresh connection. The cases cover heads too long with or without their end,
    // conflicting or negative lengths, a folded header, a space before the colon, a missing Host,
    // an unsupported version, a path without a slash, and bare LF or CR.
    const QList<Case> cases = {
        // Refused from its length alone: no body byte was sent.
        {"POST /a HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 104857600\r\n\r\n", 413},
        {"POST /a HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1048577\r\nExpect: 100-continue\r\n\r\n", 413},
        {"POST /a HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411},
        {"GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + QByteArray(20000, 'a') + "\r\n\r\n", 431},
        {"GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + QByteArray(20000, 'a'), 431},
        {"POST /a HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", 400},
        {"POST /a HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -2\r\n\r\n", 400},
        {"GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\r\n folded\r\n\r\n", 400},
        {"GET /a HTTP/1.1\r\nHost : 127.0.0.1\r\n\r\n", 400},
        {"GET /a HTTP/1.1\r\n\r\n", 400},
        {"GET /a HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n", 505},
        {"GET a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"GET /a HTTP/1.1\nHost: 127.0.0.1\r\n\r\n", 400},
        // Bare line feeds never make a head's end: refused at once, not at the deadline.
        {"GET /a HTTP/1.1\nHost: 127.0.0.1\n\n", 400},
        {"GET /a HTTP/1.1\r\nHost: 127.0.0.1\nX-A: 1", 400},
        {"\nGET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\rX-B: 2\r\n\r\n", 400},
    };
    for (const Case &c : cases) {
        RawClient client(port);
        client.write(c.request);
        // The first 80 bytes name the failing case.
        ASSERT_TRUE(client.waitForResponses(1)) << c.request.left(80).toStdString();
        EXPECT_EQ(client.responses().first().status, c.status) << c.request.left(80).toStdString();
        EXPECT_EQ(client.responses().first().header("Connection"), "close");
        EXPECT_TRUE(client.waitForClose()) << c.request.left(80).toStdString();
    }
    // None of the refused requests reached the handler.
    EXPECT_EQ(handled, 0);
}

TEST_F(LocalHttpServerTest, ABodyAtTheLimitIsReadAndAnExpectationIsMet) {
    RawClient client(port);
    const qsizetype limit = HttpLimits{}.maxBodyBytes;
    client.write("POST /big HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Length: " +
                 QByteArray::number(limit) + "\r\n\r\n");
    // The interim reply comes before any body byte is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.received.startsWith("HTTP/1.1 100 Continue\r\n\r\n"); }, 10000));
    // Clearing it means the checks below see only what follows the interim reply.
    client.received.clear();
    client.write(QByteArray(limit, 'x'));
    ASSERT_TRUE(client.waitForResponses(1));
    const RawResponse response = client.responses().first();
    EXPECT_EQ(response.status, 200);
    // 'x' is one byte in UTF-8, so the echoed length equals the byte count.
    EXPECT_EQ(QJsonDocument::fromJson(response.body).object().value("body").toString().size(), limit);
    EXPECT_TRUE(client.isConnected());
}

TEST_F(LocalHttpServerTest, TheHeaderLimitCountsTheHeadWithItsEnd) {
    const qsizetype limit = HttpLimits{}.maxHeaderBytes;
    const QByteArray start = "GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
    // This makes start, the padding and the four closing bytes add up to exactly the limit.
    const qsizetype pad = limit - start.size() - 4; // the head's last CRLF and the blank line
    struct Case {
        qsizetype padding;
        int status;
    };
    // pad fits exactly and pad + 1 is one byte over, so a head of exactly the limit is allowed.
    for (const Case &c : {Case{pad, 200}, Case{pad + 1, 431}}) {
        const QByteArray head = start + QByteArray(c.padding, 'p') + "\r\n\r\n";
        RawClient client(port);
        client.write(head);
        ASSERT_TRUE(client.waitForResponses(1)) << head.size();
        EXPECT_EQ(client.responses().first().status, c.status) << head.size();
    }
}

TEST_F(LocalHttpServerTest, AnHttp10RequestIsAnsweredAndClosedUnlessItAsksToKeepAlive) {
    RawClient plain(port);
    // HTTP/1.0 needs no Host header here, unlike the HTTP/1.1 case refused above.
    plain.write("GET /old HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(plain.waitForResponses(1));
    EXPECT_EQ(plain.responses().first().status, 200);
    EXPECT_EQ(plain.responses().first().header("Connection"), "close");
    EXPECT_TRUE(plain.waitForClose());

    RawClient kept(port);
    // Asking for keep-alive keeps the connection open for a further HTTP/1.1 request.
    kept.write("GET /old HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    ASSERT_TRUE(kept.waitForResponses(1));
    kept.write(get("/again"));
    ASSERT_TRUE(kept.waitForResponses(2));
    EXPECT_TRUE(kept.isConnected());
}

TEST_F(LocalHttpServerTest, AClientThatEndsItsSendingSideGetsEveryAnswerReadWhole) {
    RawClient client(port);
    QByteArray requests = get("/later");
    for (int i = 0; i < 19; ++i)
        requests += get("/n" + QByteArray::number(i));
    // A cut-off request after them can never be answered.
    requests += "GET /cut HTTP/1.1\r\nHo";
    client.write(requests);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled >= 1; }, 10000));
    ::shutdown(static_cast<int>(client.socket.socketDescriptor()), SHUT_WR);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled == 8; }, 10000)); // the pipeline's limit
    QTest::qWait(50);
    // Releasing the head lets the rest be read and answered in order.
    later.takeFirst().first.send(HttpResponse::json(QJsonObject{{"path", "/later"}}));
    // The 20 whole requests are answered, the cut one is not, and then the server closes.
    ASSERT_TRUE(client.waitForResponses(20));
    EXPECT_TRUE(client.waitForClose());
    const QList<RawResponse> responses = client.responses();
    ASSERT_EQ(responses.size(), 20);
    EXPECT_EQ(QJsonDocument::fromJson(responses[0].body).object().value("path").toString(), "/later");
    EXPECT_EQ(QJsonDocument::fromJson(responses[19].body).object().value("path").toString(), "/n18");
    EXPECT_EQ(handled, 20);
    EXPECT_TRUE(waitForOpen(0));
}

TEST_F(LocalHttpServerTest, AHeadAnswerCarriesNoBodySoPipelinedAnswersStayInStep) {
    RawClient client(port);
    client.write("HEAD /first HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + get("/second"));
    const QByteArray secondBody =
        QJsonDocument(QJsonObject{{"path", "/second"}, {"body", ""}}).toJson(QJsonDocument::Compact);
    // The second answer's body arrives last, so everything is in once it ends the buffer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.received.endsWith(secondBody); }, 10000));
    const qsizetype firstEnd = client.received.indexOf("\r\n\r\n") + 4;
    const QByteArray firstHead = client.received.left(firstEnd);
    EXPECT_TRUE(firstHead.startsWith("HTTP/1.1 200 OK\r\n"));
    const QByteArray firstBody =
        QJsonDocument(QJsonObject{{"path", "/first"}, {"body", ""}}).toJson(QJsonDocument::Compact);
    // The HEAD answer's Content-Length is the size of the body a GET would have had.
    EXPECT_TRUE(firstHead.contains("Content-Length: " + QByteArray::number(firstBody.size()) + "\r\n"));
    // The second status line follows the first head directly, so no body bytes came after the HEAD
    // answer.
    EXPECT_TRUE(client.received.mid(firstEnd).startsWith("HTTP/1.1 200 OK\r\n")) << client.received.data();
}

} // namespace
