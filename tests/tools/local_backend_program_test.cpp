#include "local_backend_server.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/clock.h"
#include "platform/scheduler.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

bool waitFor(const std::function<bool()> &done, int boundMs = 10000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

TEST(LocalBackendProgramTest, StartsOnLoopbackWritesTheAppConfigAndStopsOnTerm) {
    QTemporaryDir dir;
    const QString config = dir.filePath("config/halvane/config.json");
    QProcess program;
    program.start(QStringLiteral(HALVANE_LOCAL_BACKEND_PROGRAM),
                  {"--port", "0", "--data-dir", dir.filePath("data"), "--write-config", config});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return program.canReadLine() || program.state() == QProcess::NotRunning; }));
    const QString line = QString::fromUtf8(program.readLine()).trimmed();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)$")).match(line);
    ASSERT_TRUE(match.hasMatch()) << line.toStdString() << program.readAllStandardError().toStdString();

    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject values = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(values.value("backendURL").toString(), "http://127.0.0.1:" + match.captured(1));
    const QString key = values.value("backendAnonKey").toString();
    EXPECT_FALSE(key.isEmpty());

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(values.value("backendURL").toString() + "/auth/v1/signup"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("apikey", key.toUtf8());
    QNetworkReply *reply = network.post(request, R"({"email":"ann@example.org","password":"secret1"})");
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }, 20000));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    delete reply;

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("data/local-backend.sqlite")));
}

TEST(LocalBackendProgramTest, RefusesBadOptions) {
    const QList<QStringList> cases = {
        {"--port", "70000"},
        {"--refresh-token-reuse-interval", "soon"},
        {"--refresh-token-reuse-interval", "-1"},
        {"--site-url", "no scheme"},
    };
    for (const QStringList &arguments : cases) {
        QProcess program;
        program.start(QStringLiteral(HALVANE_LOCAL_BACKEND_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitCode(), 2) << arguments.join(' ').toStdString();
    }
}

TEST(LocalBackendConnectionsTest, AtTheCapANewClientTakesThePlaceOfTheLongestWaitingOne) {
    QTemporaryDir dir;
    SystemClock clock;
    QtScheduler scheduler;
    LocalBackendServer::Options options;
    options.dataDir = dir.path();
    options.maxConnections = 2;
    LocalBackendServer server(options, clock, scheduler);
    QString error;
    ASSERT_TRUE(server.open(&error));
    const quint16 port = server.listen(0);
    ASSERT_NE(port, 0);

    QTcpSocket sockets[3];
    for (int i = 0; i < 3; ++i) {
        sockets[i].connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(waitFor([&] { return sockets[i].state() == QAbstractSocket::ConnectedState; }));
        ASSERT_TRUE(waitFor([&] { return server.openConnections() == std::min(i + 1, 2); }));
    }
    EXPECT_TRUE(waitFor([&] { return sockets[0].state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(sockets[1].state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(sockets[2].state(), QAbstractSocket::ConnectedState);

    // The newest connection is served.
    sockets[2].write("GET /auth/v1/none HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return sockets[2].bytesAvailable() > 0; }));
    EXPECT_TRUE(sockets[2].readAll().startsWith("HTTP/1.1 404 Not Found\r\n"));
}

} // namespace
