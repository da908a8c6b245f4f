#include "local_backend_server.h"
#include "password_hasher.h"

#include "raw_http_client.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <gmock/gmock.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <time.h>

using namespace halvane;
using testing::HasSubstr;
using testing::Not;

namespace {

struct Reply {
    int status = 0;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers;

    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

const QString verifier = QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk-with-some-more-entropy");

QString challengeOf(const QString &v) {
    return QString::fromLatin1(QCryptographicHash::hash(v.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

class LocalBackendServerTest : public testing::Test {
protected:
    void SetUp() override { start(); }

    void start() {
        options.dataDir = dir.path();
        options.passwordIterations = passwordIterations;
        server = std::make_unique<LocalBackendServer>(options, clock, scheduler);
        QString error;
        ASSERT_TRUE(server->open(&error)) << error.toStdString();
        ASSERT_NE(server->listen(0), 0);
        anonKey = server->anonKey().toUtf8();
    }

    Reply send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
               QList<QPair<QByteArray, QByteArray>> headers = {}, bool withKey = true) {
        QNetworkRequest request(QUrl(server->baseUrl().toString() + pathAndQuery));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (withKey)
            request.setRawHeader("apikey", anonKey);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // Only the client's own HEAD knows that the answer's length announces a body that is left out.
        QNetworkReply *reply =
            method == "HEAD" ? network.head(request) : network.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        Reply result;
        EXPECT_TRUE(reply->isFinished()) << "no answer within the bound for " << pathAndQuery.toStdString();
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            result.headers.insert(name.toLower(), value);
        reply->deleteLater();
        return result;
    }

    // A request as bytes, for clients that pipeline or half-close.
    QByteArray rawPost(const QByteArray &path, const QByteArray &json, const QByteArray &extra = {}) const {
        return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + anonKey +
               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n" +
               extra + "\r\n" + json;
    }

    static QByteArray body(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
    static QByteArray credentials(const QString &email, const QString &password) {
        return body({{"email", email}, {"password", password}});
    }
    static QPair<QByteArray, QByteArray> bearer(const QJsonObject &session) {
        return {"Authorization", "Bearer " + session.value("access_token").toString().toUtf8()};
    }

    QJsonObject signUp(const QString &email, const QString &password = QStringLiteral("secret1")) {
        const Reply reply = send("POST", "/auth/v1/signup", credentials(email, password));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return reply.object();
    }

    QJsonObject record(const QString &userId) {
        return {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                {"user_id", userId},
                {"started_at", "2026-01-31T09:15:00.250Z"},
                {"ended_at", "2026-01-31T09:40:00.250Z"},
                {"duration_seconds", 1500},
                {"anchor_text", "Write the report"},
                {"distractions_blocked", 3},
                {"blocked_apps", QJsonArray{"Slack"}},
                {"blocked_sites", QJsonArray{"reddit.com"}},
                {"tasks_completed", 1},
                {"tasks_total", 2},
                {"drift_count", 0},
                {"steps_completed", 2},
                {"total_steps", 4}};
    }

    QTemporaryDir dir;
    test::ManualClock clock{QDateTime::currentDateTimeUtc()};
    test::ManualScheduler scheduler{clock};
    test::LogCapture log;
    QNetworkAccessManager network;
    std::unique_ptr<LocalBackendServer> server;
    QByteArray anonKey;
    int passwordIterations = 1000;
    LocalBackendServer::Options options;
};

TEST_F(LocalBackendServerTest, RequestsWithoutTheAnonKeyAreRefused) {
    const QByteArray signup = credentials("a@example.org", "secret1");
    EXPECT_EQ(send("POST", "/auth/v1/signup", signup, {}, false).status, 401);
    EXPECT_EQ(send("POST", "/auth/v1/signup", signup, {{"apikey", anonKey + "x"}}, false).status, 401);
    EXPECT_EQ(send("POST", "/auth/v1/token?grant_type=password", signup, {}, false).status, 401);
    EXPECT_EQ(send("POST", "/auth/v1/recover", body({{"email", "a@example.org"}}), {}, false).status, 401);
    EXPECT_TRUE(server->store().users().isEmpty());
}

TEST_F(LocalBackendServerTest, SignUpAndSignInGiveSessionsForTheUser) {
    const QJsonObject session = signUp(" Ann@Example.org ");
    const QJsonObject user = session.value("user").toObject();
    EXPECT_FALSE(QUuid::fromString(user.value("id").toString()).isNull());
    EXPECT_EQ(user.value("email").toString(), "ann@example.org");
    EXPECT_EQ(session.value("token_type").toString(), "bearer");
    EXPECT_EQ(session.value("expires_in").toInt(), 3600);
    EXPECT_EQ(session.value("expires_at").toInteger(), clock.now().toSecsSinceEpoch() + 3600);
    EXPECT_EQ(session.value("access_token").toString().count('.'), 2);
    EXPECT_FALSE(session.value("refresh_token").toString().isEmpty());

    const Reply me = send("GET", "/auth/v1/user", {}, {bearer(session)});
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(me.object().value("id"), user.value("id"));

    const Reply signIn = send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1"));
    ASSERT_EQ(signIn.status, 200);
    EXPECT_EQ(signIn.object().value("user").toObject().value("id"), user.value("id"));

    // The stored password is a salted slow hash, never the password.
    const auto stored = server->store().userByEmail("ann@example.org");
    ASSERT_TRUE(stored);
    EXPECT_THAT(stored->passwordHash.toStdString(), HasSubstr("pbkdf2-sha256$1000$"));
    EXPECT_THAT(stored->passwordHash.toStdString(), Not(HasSubstr("secret1")));
}

// The error body of the hosted authentication service's dated API version, with the older names beside.
QJsonObject authErrorBody(const QString &code, const QString &text, const QJsonObject &extra = {}) {
    QJsonObject body{{"code", code}, {"error_code", code}, {"msg", text}, {"message", text}};
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        body.insert(it.key(), it.value());
    return body;
}

// What a standard client of that API makes of an error answer: the code from "code" when the answer names API
// version 2024-01-01 or later, else from "error_code"; the text from msg, message, error_description or error.
struct ClientError {
    QString code;
    QString message;
    QJsonArray weakPasswordReasons;
};
ClientError readLikeAStandardClient(const Reply &reply) {
    const QJsonObject body = reply.object();
    ClientError error;
    const QByteArray version = reply.headers.value("x-supabase-api-version");
    error.code = !version.isEmpty() && version >= "2024-01-01" && body.value("code").isString()
                     ? body.value("code").toString()
                     : body.value("error_code").toString();
    for (const char *key : {"msg", "message", "error_description", "error"})
        if (body.value(QLatin1String(key)).isString()) {
            error.message = body.value(QLatin1String(key)).toString();
            break;
        }
    error.weakPasswordReasons = body.value("weak_password").toObject().value("reasons").toArray();
    return error;
}

TEST_F(LocalBackendServerTest, SignUpAndSignInFailuresCarryTheHostedErrorShape) {
    signUp("ann@example.org");
    struct Case {
        const char *path;
        QByteArray body;
        int status;
        QJsonObject error;
    };
    const QList<Case> cases = {
        {"/auth/v1/signup", credentials("ANN@example.org", "other12"), 422,
         authErrorBody("user_already_exists", "User already registered")},
        {"/auth/v1/signup", credentials("bob@example.org", "12345"), 422,
         authErrorBody("weak_password", "Password should be at least 6 characters.",
                       {{"weak_password", QJsonObject{{"reasons", QJsonArray{"length"}}}}})},
        {"/auth/v1/signup", credentials("not-an-address", "secret1"), 400,
         authErrorBody("validation_failed", "Unable to validate email address: invalid format")},
        {"/auth/v1/token?grant_type=password", credentials("ann@example.org", "wrong12"), 400,
         authErrorBody("invalid_credentials", "Invalid login credentials")},
        {"/auth/v1/token?grant_type=password", credentials("nobody@example.org", "secret1"), 400,
         authErrorBody("invalid_credentials", "Invalid login credentials")},
        {"/auth/v1/token?grant_type=password", credentials("ann@example.org", ""), 400,
         authErrorBody("invalid_credentials", "Invalid login credentials")},
        {"/auth/v1/token?grant_type=password", "{not json", 400,
         authErrorBody("bad_json", "Could not parse request body as JSON")},
        {"/auth/v1/token?grant_type=magic", credentials("ann@example.org", "secret1"), 400,
         authErrorBody("validation_failed", "Unsupported grant type")},
        {"/auth/v1/token?grant_type=refresh_token", body({{"refresh_token", "made-up"}}), 400,
         authErrorBody("refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found")},
    };
    for (const Case &c : cases) {
        const Reply reply = send("POST", QString::fromLatin1(c.path), c.body);
        EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body.toStdString();
        EXPECT_EQ(reply.object(), c.error) << reply.body.toStdString();
        EXPECT_EQ(reply.headers.value("x-supabase-api-version"), "2024-01-01");
        const ClientError read = readLikeAStandardClient(reply);
        EXPECT_EQ(read.code, c.error.value("code").toString());
        EXPECT_EQ(read.message, c.error.value("message").toString());
    }
    const ClientError weak =
        readLikeAStandardClient(send("POST", "/auth/v1/signup", credentials("bob@example.org", "12345")));
    EXPECT_EQ(weak.weakPasswordReasons, QJsonArray{"length"});
    EXPECT_EQ(server->store().users().size(), 1);
}

TEST_F(LocalBackendServerTest, ARefreshTokenUsedAgainEndsItsSession) {
    const QJsonObject first = signUp("ann@example.org");
    const QByteArray refresh = body({{"refresh_token", first.value("refresh_token")}});
    clock.advance(60);
    const Reply second = send("POST", "/auth/v1/token?grant_type=refresh_token", refresh);
    ASSERT_EQ(second.status, 200);
    EXPECT_NE(second.object().value("refresh_token"), first.value("refresh_token"));
    EXPECT_NE(second.object().value("access_token"), first.value("access_token"));
    EXPECT_EQ(second.object().value("expires_at").toInteger(), clock.now().toSecsSinceEpoch() + 3600);
    EXPECT_EQ(send("GET", "/auth/v1/user", {}, {bearer(second.object())}).status, 200);
    const Reply otherSession =
        send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1"));
    ASSERT_EQ(otherSession.status, 200);

    // The first token again, past the reuse interval: someone holds a copy, so what was issued after it stops
    // working too.
    clock.advance(10);
    const Reply reused = send("POST", "/auth/v1/token?grant_type=refresh_token", refresh);
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.object(), authErrorBody("refresh_token_already_used", "Invalid Refresh Token: Already Used"));
    const Reply third = send("POST", "/auth/v1/token?grant_type=refresh_token",
                             body({{"refresh_token", second.object().value("refresh_token")}}));
    EXPECT_EQ(third.status, 400);
    EXPECT_EQ(third.object().value("code").toString(), "refresh_token_not_found");
    const Reply me = send("GET", "/auth/v1/user", {}, {bearer(second.object())});
    EXPECT_EQ(me.status, 403);
    EXPECT_EQ(me.object(), authErrorBody("session_not_found", "Session from session_id claim in JWT does not exist"));
    EXPECT_TRUE(log.contains("⚠️ A used refresh token came back; its session was ended for user " +
                             first.value("user").toObject().value("id").toString()));

    // The user's other session is not the one that leaked.
    EXPECT_EQ(send("GET", "/auth/v1/user", {}, {bearer(otherSession.object())}).status, 200);
}

TEST_F(LocalBackendServerTest, ARefreshTokenRetriedWithinTheReuseIntervalGetsItsSuccessor) {
    const QJsonObject first = signUp("ann@example.org");
    const auto refresh = [&](const QJsonValue &token) {
        return send("POST", "/auth/v1/token?grant_type=refresh_token", body({{"refresh_token", token}}));
    };
    clock.advance(60);
    const Reply second = refresh(first.value("refresh_token"));
    ASSERT_EQ(second.status, 200);
    // A client retrying a lost answer, within the same second: the same successor, and a new access token.
    const Reply retry = refresh(first.value("refresh_token"));
    ASSERT_EQ(retry.status, 200);
    EXPECT_EQ(retry.object().value("refresh_token"), second.object().value("refresh_token"));
    EXPECT_NE(retry.object().value("access_token"), second.object().value("access_token"));
    EXPECT_EQ(send("GET", "/auth/v1/user", {}, {bearer(retry.object())}).status, 200);
    clock.advance(9.9);
    EXPECT_EQ(refresh(first.value("refresh_token")).status, 200);
    EXPECT_EQ(send("GET", "/auth/v1/user", {}, {bearer(second.object())}).status, 200);

    // Once the successor has been used in turn, the older token coming back is a copy in other hands, even
    // within the interval.
    const Reply third = refresh(second.object().value("refresh_token"));
    ASSERT_EQ(third.status, 200);
    const Reply late = refresh(first.value("refresh_token"));
    EXPECT_EQ(late.status, 400);
    EXPECT_EQ(late.object().value("code").toString(), "refresh_token_already_used");
    EXPECT_EQ(send("GET", "/auth/v1/user", {}, {bearer(third.object())}).status, 403);
}

TEST_F(LocalBackendServerTest, TheRefreshTokenReuseIntervalIsSetByTheOptions) {
    server.reset();
    options.refreshTokenReuseIntervalSeconds = 2;
    start();
    const QJsonObject first = signUp("ann@example.org");
    const QByteArray token = body({{"refresh_token", first.value("refresh_token")}});
    const Reply second = send("POST", "/auth/v1/token?grant_type=refresh_token", token);
    ASSERT_EQ(second.status, 200);
    clock.advance(1.9);
    EXPECT_EQ(send("POST", "/auth/v1/token?grant_type=refresh_token", token).status, 200);
    clock.advance(0.1);
    const Reply reused = send("POST", "/auth/v1/token?grant_type=refresh_token", token);
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.object().value("code").toString(), "refresh_token_already_used");
    EXPECT_EQ(send("GET", "/auth/v1/user", {}, {bearer(second.object())}).status, 403);
}

TEST_F(LocalBackendServerTest, ADatabaseOfAnEarlierVersionKeepsItsSessionsAndGainsTheReuseInterval) {
    const QJsonObject first = signUp("ann@example.org");
    server.reset();
    {
        // The refresh-token table as earlier versions made it, with the session's token in it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "earlier");
        db.setDatabaseName(dir.filePath(LocalBackendServer::databaseFileName()));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("ALTER TABLE refresh_tokens DROP COLUMN successor"));
        ASSERT_TRUE(query.exec("ALTER TABLE refresh_tokens DROP COLUMN used_at"));
        db.close();
    }
    QSqlDatabase::removeDatabase("earlier");
    start();
    const QByteArray token = body({{"refresh_token", first.value("refresh_token")}});
    const Reply second = send("POST", "/auth/v1/token?grant_type=refresh_token", token);
    ASSERT_EQ(second.status, 200) << second.body.toStdString();
    const Reply retry = send("POST", "/auth/v1/token?grant_type=refresh_token", token);
    EXPECT_EQ(retry.status, 200);
    EXPECT_EQ(retry.object().value("refresh_token"), second.object().value("refresh_token"));
}

TEST_F(LocalBackendServerTest, ExpiredAccessTokensAreRefusedAndRefreshStillWorks) {
    const QJsonObject session = signUp("ann@example.org");
    clock.advance(3599);
    EXPECT_EQ(send("GET", "/auth/v1/user", {}, {bearer(session)}).status, 200);
    clock.advance(2);
    EXPECT_EQ(send("GET", "/auth/v1/user", {}, {bearer(session)}).status, 401);
    const QString userId = session.value("user").toObject().value("id").toString();
    EXPECT_EQ(send("POST", "/rest/v1/focus_sessions", body(record(userId)), {bearer(session)}).status, 401);
    EXPECT_EQ(
        send("POST", "/functions/v1/ai-proxy", body({{"task", "x"}, {"apps", QJsonArray()}}), {bearer(session)}).status,
        401);
    EXPECT_EQ(server->store().focusSessionCount(userId), 0);

    EXPECT_EQ(send("POST", "/auth/v1/token?grant_type=refresh_token",
                   body({{"refresh_token", session.value("refresh_token")}}))
                  .status,
              200);
}

TEST_F(LocalBackendServerTest, TamperedTokensAreRefused) {
    const QJsonObject session = signUp("ann@example.org");
    QByteArray token = session.value("access_token").toString().toUtf8();
    const QList<QByteArray> parts = token.split('.');
    // Same header and signature, payload of another expiry.
    QJsonObject claims =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
    claims["exp"] = claims["exp"].toInteger() + 100000;
    const QByteArray forged = parts[0] + '.' +
                              QJsonDocument(claims)
                                  .toJson(QJsonDocument::Compact)
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
                              '.' + parts[2];
    for (const QByteArray &bad : {forged, QByteArray("a.b.c"), QByteArray("garbage"), token.chopped(2)}) {
        const Reply reply = send("GET", "/auth/v1/user", {}, {{"Authorization", "Bearer " + bad}});
        EXPECT_EQ(reply.status, 401) << bad.data();
        EXPECT_EQ(reply.object().value("code").toString(), "bad_jwt") << bad.data();
    }
}

TEST_F(LocalBackendServerTest, OnlyTheCanonicalSpellingOfATokenIsAccepted) {
    const QJsonObject session = signUp("ann@example.org");
    const QByteArray token = session.value("access_token").toString().toUtf8();
    QList<QByteArray> parts = token.split('.');
    ASSERT_EQ(parts[2].size(), 43); // 32 bytes: the last character carries two unused bits
    const auto padded = [](QByteArray part) { return part + QByteArray((4 - part.size() % 4) % 4, '='); };
    const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QByteArray strayBits = parts[2];
    strayBits.back() = alphabet.at(alphabet.indexOf(strayBits.back()) ^ 1);
    ASSERT_EQ(QByteArray::fromBase64(strayBits, QByteArray::Base64UrlEncoding),
              QByteArray::fromBase64(parts[2], QByteArray::Base64UrlEncoding));

    EXPECT_EQ(send("GET", "/auth/v1/user", {}, {bearer(session)}).status, 200);
    const QList<QByteArray> variants = {
        parts[0] + '.' + parts[1] + '.' + padded(parts[2]),
        parts[0] + '.' + parts[1] + '.' + strayBits,
        parts[0] + '.' + padded(parts[1]) + '.' + parts[2],
        padded(parts[0]) + '.' + parts[1] + '.' + parts[2],
    };
    for (const QByteArray &variant : variants) {
        if (variant == token)
            continue; // a part whose length needs no padding
        EXPECT_EQ(send("GET", "/auth/v1/user", {}, {{"Authorization", "Bearer " + variant}}).status, 401)
            << variant.data();
    }
}

TEST_F(LocalBackendServerTest, LogoutEndsEverySessionOfTheUser) {
    const QJsonObject one = signUp("ann@example.org");
    const Reply other = send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1"));
    ASSERT_EQ(other.status, 200);

    const Reply out = send("POST", "/auth/v1/logout", {}, {bearer(one)});
    EXPECT_EQ(out.status, 204);
    EXPECT_TRUE(out.body.isEmpty());

    // A token of an ended session is told apart from a bad one, as the hosted service does.
    const QJsonObject gone = authErrorBody("session_not_found", "Session from session_id claim in JWT does not exist");
    for (const QJsonObject &session : {one, other.object()}) {
        const Reply me = send("GET", "/auth/v1/user", {}, {bearer(session)});
        EXPECT_EQ(me.status, 403);
        EXPECT_EQ(me.object(), gone);
        EXPECT_EQ(readLikeAStandardClient(me).code, "session_not_found");
        EXPECT_EQ(send("POST", "/auth/v1/token?grant_type=refresh_token",
                       body({{"refresh_token", session.value("refresh_token")}}))
                      .status,
                  400);
    }
    const Reply again = send("POST", "/auth/v1/logout", {}, {bearer(one)});
    EXPECT_EQ(again.status, 403);
    EXPECT_EQ(again.object(), gone);
    const Reply anonymous = send("POST", "/auth/v1/logout");
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(anonymous.object(), authErrorBody("no_authorization", "This endpoint requires a valid Bearer token"));
}

TEST_F(LocalBackendServerTest, BrowserClientsPassThePreflightOfEveryApiRoute) {
    const QByteArray asked = "authorization, x-client-info, apikey, content-type, x-supabase-api-version";
    for (const char *path : {"/auth/v1/signup", "/auth/v1/token", "/auth/v1/user", "/auth/v1/logout",
                             "/auth/v1/recover", "/rest/v1/focus_sessions", "/functions/v1/ai-proxy"}) {
        const Reply reply = send("OPTIONS", QString::fromLatin1(path), {},
                                 {{"Origin", "http://localhost:3000"},
                                  {"Access-Control-Request-Method", "POST"},
                                  {"Access-Control-Request-Headers", asked}},
                                 false);
        EXPECT_EQ(reply.status, 200) << path;
        EXPECT_TRUE(reply.body.isEmpty()) << path;
        EXPECT_EQ(reply.headers.value("access-control-allow-origin"), "*") << path;
        EXPECT_EQ(reply.headers.value("access-control-allow-methods"),
                  "GET,HEAD,PUT,PATCH,POST,DELETE,OPTIONS,TRACE,CONNECT")
            << path;
        EXPECT_EQ(reply.headers.value("access-control-allow-headers"), asked) << path;
    }
    EXPECT_EQ(send("OPTIONS", "/auth/v1/nothing", {}, {{"Origin", "http://localhost:3000"}}, false).status, 404);
    // The provider page is no API: a page's script gets no preflight pass for it.
    const Reply page = send("OPTIONS", "/auth/v1/authorize", {},
                            {{"Origin", "http://localhost:3000"},
                             {"Access-Control-Request-Method", "POST"},
                             {"Access-Control-Request-Headers", "content-type"}},
                            false);
    EXPECT_EQ(page.status, 405);
    for (const QByteArray &name : page.headers.keys())
        EXPECT_FALSE(name.startsWith("access-control-")) << name.toStdString();

    // The answers themselves let the page read them.
    const Reply created = send("POST", "/auth/v1/signup", credentials("ann@example.org", "secret1"),
                               {{"Origin", "http://localhost:3000"}});
    EXPECT_EQ(created.status, 200);
    EXPECT_EQ(created.headers.value("access-control-allow-origin"), "*");

    // HEAD is answered as GET is, without the body.
    const Reply head = send("HEAD", "/auth/v1/user", {}, {bearer(created.object())});
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
    EXPECT_EQ(send("HEAD", "/auth/v1/signup").status, 405);
}

TEST_F(LocalBackendServerTest, RecoverAnswersAlikeAndLogsNoSecret) {
    const QJsonObject session = signUp("ann@example.org");
    for (const char *email : {"ann@example.org", "nobody@example.org"}) {
        const Reply reply = send("POST", "/auth/v1/recover", body({{"email", email}}));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.object(), QJsonObject());
    }
    EXPECT_TRUE(log.contains("📧 Password reset requested: a reset mail would be sent to ann@example.org"));
    for (const QString &line : log.lines()) {
        EXPECT_FALSE(line.contains(session.value("access_token").toString())) << line.toStdString();
        EXPECT_FALSE(line.contains(session.value("refresh_token").toString())) << line.toStdString();
        EXPECT_FALSE(line.contains("secret1")) << line.toStdString();
    }
}

class LocalBackendAuthorizeTest : public LocalBackendServerTest {
protected:
    QString authorizeQuery(const QString &redirect, const QString &challenge = challengeOf(verifier)) {
        QUrlQuery q;
        q.addQueryItem("provider", "google");
        q.addQueryItem("redirect_to", QString::fromLatin1(QUrl::toPercentEncoding(redirect)));
        q.addQueryItem("code_challenge", challenge);
        q.addQueryItem("code_challenge_method", "s256");
        q.addQueryItem("state", QString::fromLatin1(QUrl::toPercentEncoding("st&te=1")));
        return q.toString(QUrl::FullyEncoded);
    }
    Reply choose(const QString &email, const QString &password) {
        QUrlQuery form(authorizeQuery("halvane://auth/callback"));
        form.addQueryItem("email", QString::fromLatin1(QUrl::toPercentEncoding(email)));
        form.addQueryItem("password", QString::fromLatin1(QUrl::toPercentEncoding(password)));
        return send("POST", "/auth/v1/authorize", form.toString(QUrl::FullyEncoded).toUtf8(),
                    {{"Content-Type", "application/x-www-form-urlencoded"}}, false);
    }
    static QUrlQuery callbackQuery(const Reply &reply) {
        return QUrlQuery(QUrl(QString::fromUtf8(reply.headers.value("location"))));
    }
    Reply exchange(const QString &code, const QString &v) {
        return send("POST", "/auth/v1/token?grant_type=pkce", body({{"auth_code", code}, {"code_verifier", v}}));
    }
};

TEST_F(LocalBackendAuthorizeTest, ProviderPageAsksForTheAddressAndNamesNoAccount) {
    signUp("ann@example.org");
    signUp("a<b>\"c\"@example.org");
    const Reply page = send("GET", "/auth/v1/authorize?" + authorizeQuery("halvane://auth/callback"), {}, {}, false);
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.headers.value("content-type").startsWith("text/html"));
    EXPECT_THAT(page.body.toStdString(), HasSubstr("<input type=\"email\" name=\"email\" value=\"\""));
    EXPECT_THAT(page.body.toStdString(), HasSubstr("<input type=\"password\" name=\"password\""));
    for (const char *account : {"ann@example.org", "a&lt;b&gt;", "a<b>", "example.org"})
        EXPECT_THAT(page.body.toStdString(), Not(HasSubstr(account)));
    EXPECT_THAT(page.body.toStdString(), HasSubstr("st&amp;te=1"));

    // A wrong answer shows the typed address again, escaped, and still no account.
    const Reply wrong = choose("x\"><script>@example.org", "wrong12");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_THAT(wrong.body.toStdString(), HasSubstr("value=\"x&quot;&gt;&lt;script&gt;@example.org\""));
    EXPECT_THAT(wrong.body.toStdString(), Not(HasSubstr("ann@example.org")));

    for (const QString &redirect : {QString("https://evil.example/cb"), QString("http://127.0.0.1/")})
        EXPECT_EQ(send("GET", "/auth/v1/authorize?" + authorizeQuery(redirect), {}, {}, false).status, 400);
    EXPECT_EQ(
        send("GET", "/auth/v1/authorize?" + authorizeQuery("halvane://auth/callback", "short"), {}, {}, false).status,
        400);
}

TEST_F(LocalBackendAuthorizeTest, AnImplicitSignInWithoutARedirectAddressEndsAtTheSiteAddress) {
    const QJsonObject ann = signUp("ann@example.org");
    const Reply page = send("GET", "/auth/v1/authorize?provider=google", {}, {}, false);
    ASSERT_EQ(page.status, 200) << page.body.toStdString();
    EXPECT_THAT(page.body.toStdString(), HasSubstr("name=\"redirect_to\" value=\"halvane://auth/callback\""));
    EXPECT_THAT(page.body.toStdString(), Not(HasSubstr("code_challenge")));

    const Reply redirect =
        send("POST", "/auth/v1/authorize", "provider=google&email=ann%40example.org&password=secret1",
             {{"Content-Type", "application/x-www-form-urlencoded"}}, false);
    ASSERT_EQ(redirect.status, 302) << redirect.body.toStdString();
    const QUrl location(QString::fromUtf8(redirect.headers.value("location")));
    EXPECT_EQ(location.toString(QUrl::RemoveFragment), "halvane://auth/callback");
    EXPECT_FALSE(location.hasQuery());
    const QUrlQuery fragment(location.fragment());
    EXPECT_EQ(fragment.queryItemValue("token_type"), "bearer");
    EXPECT_EQ(fragment.queryItemValue("expires_in"), "3600");
    EXPECT_EQ(fragment.queryItemValue("expires_at"), QString::number(clock.now().toSecsSinceEpoch() + 3600));
    const Reply me = send("GET", "/auth/v1/user", {},
                          {bearer({{"access_token", fragment.queryItemValue("access_token", QUrl::FullyDecoded)}})});
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(me.object().value("id"), ann.value("user").toObject().value("id"));
    EXPECT_EQ(send("POST", "/auth/v1/token?grant_type=refresh_token",
                   body({{"refresh_token", fragment.queryItemValue("refresh_token", QUrl::FullyDecoded)}}))
                  .status,
              200);
}

TEST_F(LocalBackendAuthorizeTest, ChosenUserGetsAOneTimeCodeBoundToTheVerifier) {
    const QJsonObject ann = signUp("ann@example.org");
    EXPECT_EQ(choose("ann@example.org", "wrong12").status, 401);

    const Reply redirect = choose("ann@example.org", "secret1");
    ASSERT_EQ(redirect.status, 302);
    const QUrl location(QString::fromUtf8(redirect.headers.value("location")));
    EXPECT_EQ(location.scheme(), "halvane");
    EXPECT_EQ(location.host(), "auth");
    EXPECT_EQ(location.path(), "/callback");
    EXPECT_EQ(callbackQuery(redirect).queryItemValue("state", QUrl::FullyDecoded), "st&te=1");
    const QString code = callbackQuery(redirect).queryItemValue("code", QUrl::FullyDecoded);
    ASSERT_FALSE(code.isEmpty());

    const Reply session = exchange(code, verifier);
    ASSERT_EQ(session.status, 200) << session.body.toStdString();
    EXPECT_EQ(session.object().value("user").toObject().value("id"), ann.value("user").toObject().value("id"));
    EXPECT_EQ(exchange(code, verifier).status, 400) << "a code works once";

    // A wrong verifier fails and uses the code up.
    const QString second =
        callbackQuery(choose("ann@example.org", "secret1")).queryItemValue("code", QUrl::FullyDecoded);
    EXPECT_EQ(exchange(second, verifier + "x").status, 400);
    EXPECT_EQ(exchange(second, verifier).status, 400);

    // Codes expire.
    const QString third =
        callbackQuery(choose("ann@example.org", "secret1")).queryItemValue("code", QUrl::FullyDecoded);
    clock.advance(301);
    EXPECT_EQ(exchange(third, verifier).status, 400);
}

TEST_F(LocalBackendServerTest, FocusSessionsAcceptOnlyTheTokensOwnRows) {
    const QJsonObject ann = signUp("ann@example.org");
    const QJsonObject bob = signUp("bob@example.org");
    const QString annId = ann.value("user").toObject().value("id").toString();
    const QString bobId = bob.value("user").toObject().value("id").toString();
    const QPair<QByteArray, QByteArray> minimal{"Prefer", "return=minimal"};

    const Reply own = send("POST", "/rest/v1/focus_sessions", body(record(annId)), {bearer(ann), minimal});
    EXPECT_EQ(own.status, 201) << own.body.toStdString();
    EXPECT_TRUE(own.body.isEmpty());

    const Reply foreign = send("POST", "/rest/v1/focus_sessions", body(record(bobId)), {bearer(ann), minimal});
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(foreign.object().value("code").toString(), "42501");

    // One foreign row in a batch stores none of it.
    const QByteArray batch = QJsonDocument(QJsonArray{record(annId), record(bobId)}).toJson();
    EXPECT_EQ(send("POST", "/rest/v1/focus_sessions", batch, {bearer(ann), minimal}).status, 403);
    EXPECT_EQ(send("POST", "/rest/v1/focus_sessions", body(record(annId)), {minimal}).status, 401);
    EXPECT_EQ(server->store().focusSessionCount(annId), 1);
    EXPECT_EQ(server->store().focusSessionCount(bobId), 0);

    const QByteArray both = QJsonDocument(QJsonArray{record(annId), record(annId)}).toJson();
    EXPECT_EQ(send("POST", "/rest/v1/focus_sessions", both, {bearer(ann), minimal}).status, 201);
    EXPECT_EQ(server->store().focusSessionCount(annId), 3);
}

TEST_F(LocalBackendServerTest, FocusSessionRowsAreCheckedAndTimesKeptInUtc) {
    const QJsonObject ann = signUp("ann@example.org");
    const QString annId = ann.value("user").toObject().value("id").toString();

    QJsonObject row = record(annId.toUpper());
    row.remove("anchor_text");
    row["started_at"] = "2026-01-31T09:15:00.250";
    row["ended_at"] = "2026-01-31T10:40:00.250+01:00";
    const Reply stored =
        send("POST", "/rest/v1/focus_sessions", body(row), {bearer(ann), {"Prefer", "return=representation"}});
    ASSERT_EQ(stored.status, 201) << stored.body.toStdString();
    const QJsonObject back = stored.array().at(0).toObject();
    EXPECT_EQ(back.value("started_at").toString(), "2026-01-31T09:15:00.250Z");
    EXPECT_EQ(back.value("ended_at").toString(), "2026-01-31T09:40:00.250Z");
    EXPECT_EQ(back.value("user_id").toString(), annId);
    EXPECT_FALSE(back.contains("anchor_text"));

    struct Case {
        const char *key;
        QJsonValue value;
        const char *code;
    };
    const QList<Case> cases = {
        {"duration_seconds", "1500", "22P02"}, {"duration_seconds", 1.5, "22P02"},
        {"started_at", "yesterday", "22P02"},  {"blocked_apps", QJsonArray{1}, "22P02"},
        {"id", "not-a-uuid", "22P02"},         {"tasks_total", QJsonValue::Null, "23502"},
        {"nickname", "x", "PGRST204"},         {"anchor_text", 5, "22P02"},
    };
    for (const Case &c : cases) {
        QJsonObject bad = record(annId);
        bad.insert(QLatin1String(c.key), c.value);
        const Reply reply = send("POST", "/rest/v1/focus_sessions", body(bad), {bearer(ann)});
        EXPECT_EQ(reply.status, 400) << c.key;
        EXPECT_EQ(reply.object().value("code").toString().toStdString(), c.code) << c.key;
    }
    const QJsonObject duplicate = record(annId);
    EXPECT_EQ(send("POST", "/rest/v1/focus_sessions", body(duplicate), {bearer(ann)}).status, 201);
    EXPECT_EQ(send("POST", "/rest/v1/focus_sessions", body(duplicate), {bearer(ann)}).status, 409);
    EXPECT_EQ(send("POST", "/rest/v1/focus_sessions", "[1, 2", {bearer(ann)}).status, 400);
    EXPECT_EQ(server->store().focusSessionCount(annId), 2);
}

TEST_F(LocalBackendServerTest, AiProxyRecommendsFromTaskAndApps) {
    const QJsonObject ann = signUp("ann@example.org");
    const QJsonArray apps{
        QJsonObject{{"name", "Visual Studio Code"}, {"bundleID", "com.microsoft.VSCode"}, {"category", "coding"}},
        QJsonObject{{"name", "Spotify"}, {"bundleID", "com.spotify.client"}, {"category", "entertainment"}},
        QJsonObject{{"name", "Slack"}, {"bundleID", "com.tinyspeck.slackmacgap"}, {"category", "communication"}},
        QJsonObject{{"name", "Firefox"}, {"bundleID", "org.mozilla.firefox"}, {"category", "browser"}},
    };
    // The app's analysis request carries the bearer token and no API key.
    const Reply reply = send("POST", "/functions/v1/ai-proxy", body({{"task", "Fix the login bug"}, {"apps", apps}}),
                             {bearer(ann)}, false);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const QJsonObject result = reply.object();
    EXPECT_EQ(result.value("allowedApps").toArray(), (QJsonArray{"com.microsoft.VSCode", "org.mozilla.firefox"}));
    EXPECT_EQ(result.value("suggestedDuration").toInt(), 25);
    EXPECT_TRUE(result.value("reasoning").isString());
    EXPECT_TRUE(result.value("blockedDomains").isArray());
    EXPECT_TRUE(result.value("blockedWebsiteGroups").toArray().contains("social"));
    const QJsonArray chain = result.value("anchorChain").toArray();
    ASSERT_GE(chain.size(), 3);
    for (const QJsonValue &step : chain) {
        const QJsonObject s = step.toObject();
        EXPECT_TRUE(s.value("step").isString() && s.value("minutes").isDouble() && s.value("depth").isDouble() &&
                    s.value("encouragement").isString());
    }
    EXPECT_EQ(result.value("surfaceAfterMinutes").toInt(), 25);

    // Named apps are allowed whatever their category; groups the task is about stay open.
    const Reply chat =
        send("POST", "/functions/v1/ai-proxy",
             body({{"task", "Answer the team in Slack about the video"}, {"apps", apps}}), {bearer(ann)});
    ASSERT_EQ(chat.status, 200);
    EXPECT_TRUE(chat.object().value("allowedApps").toArray().contains("com.tinyspeck.slackmacgap"));
    EXPECT_FALSE(chat.object().value("allowedApps").toArray().contains("com.spotify.client"));
    EXPECT_FALSE(chat.object().value("blockedWebsiteGroups").toArray().contains("video"));

    const Reply empty =
        send("POST", "/functions/v1/ai-proxy", body({{"task", ""}, {"apps", QJsonArray()}}), {bearer(ann)});
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.object().value("allowedApps").toArray(), QJsonArray());

    EXPECT_EQ(send("POST", "/functions/v1/ai-proxy", body({{"task", "x"}, {"apps", apps}}), {}, false).status, 401);
    EXPECT_EQ(send("POST", "/functions/v1/ai-proxy", body({{"task", "x"}, {"apps", apps}}),
                   {bearer(ann), {"apikey", "wrong"}}, false)
                  .status,
              401);
    for (const QByteArray &bad : {QByteArray("[]"), QByteArray("{\"task\": 3, \"apps\": []}"),
                                  QByteArray("{\"task\": \"x\", \"apps\": [{\"name\": \"A\"}]}")})
        EXPECT_EQ(send("POST", "/functions/v1/ai-proxy", bad, {bearer(ann)}).status, 400) << bad.data();
}

TEST_F(LocalBackendServerTest, SlowAndSilentClientsDoNotDenyService) {
    server.reset();
    options.maxConnections = 64;
    start();
    const quint16 port = server->baseUrl().port();
    std::vector<std::unique_ptr<test::RawClient>> hogs;
    for (int i = 0; i < 64; ++i) {
        hogs.push_back(std::make_unique<test::RawClient>(port));
        if (i % 2 == 1)
            hogs.back()->write("POST /auth/v1/recover HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + anonKey +
                               "\r\nContent-Le");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->openConnections() == 64; }, 10000));

    const Reply reply = send("POST", "/auth/v1/recover", body({{"email", "ann@example.org"}}));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(hogs[0]->waitForClose());

    // The slow ones are cut off at their deadline, the silent ones when their idle time ends.
    scheduler.advance(10.5);
    for (int i = 1; i < 64; i += 2) {
        ASSERT_TRUE(hogs[i]->waitForResponses(1)) << i;
        EXPECT_EQ(hogs[i]->responses().first().status, 408);
        EXPECT_TRUE(hogs[i]->waitForClose()) << i;
    }
    scheduler.advance(20.0);
    for (int i = 2; i < 64; i += 2)
        EXPECT_TRUE(hogs[i]->waitForClose()) << i;
}

TEST_F(LocalBackendServerTest, OversizedBodiesAndTextsAreRefused) {
    const QJsonObject ann = signUp("ann@example.org");
    const QString annId = ann.value("user").toObject().value("id").toString();

    // A body over the limit is answered from its headers; nothing of it is stored.
    const Reply huge =
        send("POST", "/auth/v1/signup",
             body({{"email", "bob@example.org"}, {"password", "secret1"}, {"data", QString(2 * 1024 * 1024, 'x')}}));
    EXPECT_EQ(huge.status, 413);
    EXPECT_FALSE(server->store().userByEmail("bob@example.org"));
    QJsonObject tenMegabytes = record(annId);
    tenMegabytes["anchor_text"] = QString(10 * 1024 * 1024, 'x');
    EXPECT_EQ(send("POST", "/rest/v1/focus_sessions", body(tenMegabytes), {bearer(ann)}).status, 413);

    struct Case {
        const char *key;
        QJsonValue value;
        int status;
        QJsonObject error;
    };
    const auto tooLong = [](int limit) {
        return QJsonObject{{"code", "22001"},
                           {"message", QStringLiteral("value too long for type character varying(%1)").arg(limit)},
                           {"details", QJsonValue::Null},
                           {"hint", QJsonValue::Null}};
    };
    QJsonArray thousandAndOne;
    for (int i = 0; i < 1001; ++i)
        thousandAndOne.append(QStringLiteral("App %1").arg(i));
    const QList<Case> cases = {
        {"anchor_text", QString(10000, QChar(0x00E9)), 201, {}},
        {"anchor_text", QString(10001, 'x'), 400, tooLong(10000)},
        {"blocked_apps", QJsonArray{QString(1000, 'a')}, 201, {}},
        {"blocked_sites", QJsonArray{"ok.example", QString(1001, 'a')}, 400, tooLong(1000)},
        {"blocked_apps", thousandAndOne, 400,
         QJsonObject{{"code", "23514"},
                     {"message", "new row for relation \"focus_sessions\" violates check constraint "
                                 "\"focus_sessions_blocked_apps_check\""},
                     {"details", QJsonValue::Null},
                     {"hint", QJsonValue::Null}}},
    };
    qint64 stored = 0;
    for (const Case &c : cases) {
        QJsonObject row = record(annId);
        row.insert(QLatin1String(c.key), c.value);
        const Reply reply = send("POST", "/rest/v1/focus_sessions", body(row), {bearer(ann)});
        EXPECT_EQ(reply.status, c.status) << c.key;
        if (c.status == 201)
            ++stored;
        else
            EXPECT_EQ(reply.object(), c.error) << reply.body.toStdString();
    }
    EXPECT_EQ(server->store().focusSessionCount(annId), stored);
}

TEST_F(LocalBackendServerTest, PipelinedRequestsAreAnsweredInRequestOrder) {
    signUp("ann@example.org");
    test::RawClient client(server->baseUrl().port());
    const auto post = [&](const QByteArray &path, const QByteArray &json, const QByteArray &extra = {}) {
        return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + anonKey +
               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n" +
               extra + "\r\n" + json;
    };
    // The sign-in's password check runs off the server's thread and ends after the two quick answers are ready.
    client.write(post("/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1")) +
                 post("/auth/v1/recover", body({{"email", "ann@example.org"}})) +
                 post("/auth/v1/token?grant_type=magic", "{}", "Connection: close\r\n"));
    ASSERT_TRUE(client.waitForResponses(3));
    const QList<test::RawResponse> answers = client.responses();
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(answers[0].body).object().contains("access_token"));
    EXPECT_EQ(answers[1].status, 200);
    EXPECT_EQ(answers[1].body, "{}");
    EXPECT_EQ(answers[2].status, 400);
    EXPECT_TRUE(client.waitForClose());
}

TEST_F(LocalBackendServerTest, ARequestForOneObjectGetsAnObject) {
    const QJsonObject ann = signUp("ann@example.org");
    const QString annId = ann.value("user").toObject().value("id").toString();
    const QPair<QByteArray, QByteArray> object{"Accept", "application/vnd.pgrst.object+json"};
    const QPair<QByteArray, QByteArray> representation{"Prefer", "return=representation"};

    const QJsonObject row = record(annId);
    const Reply one = send("POST", "/rest/v1/focus_sessions", body(row), {bearer(ann), object, representation});
    ASSERT_EQ(one.status, 201) << one.body.toStdString();
    EXPECT_TRUE(one.headers.value("content-type").startsWith("application/vnd.pgrst.object+json"));
    ASSERT_TRUE(QJsonDocument::fromJson(one.body).isObject()) << one.body.toStdString();
    EXPECT_EQ(one.object().value("id"), row.value("id"));
    EXPECT_EQ(one.object().value("started_at").toString(), "2026-01-31T09:15:00.250Z");

    const QByteArray two = QJsonDocument(QJsonArray{record(annId), record(annId)}).toJson();
    const Reply many = send("POST", "/rest/v1/focus_sessions", two, {bearer(ann), object, representation});
    EXPECT_EQ(many.status, 406);
    EXPECT_EQ(many.object(), (QJsonObject{{"code", "PGRST116"},
                                          {"message", "Cannot coerce the result to a single JSON object"},
                                          {"details", "The result contains 2 rows"},
                                          {"hint", QJsonValue::Null}}));
    EXPECT_EQ(server->store().focusSessionCount(annId), 1);

    // Without the object type the rows come back as an array.
    const Reply array = send("POST", "/rest/v1/focus_sessions", two, {bearer(ann), representation});
    EXPECT_EQ(array.status, 201);
    EXPECT_EQ(array.array().size(), 2);
}

// An address without an account is answered without the hashing, after a time drawn from what recent checks took.
// Load only lengthens both the checks and the draws, while the hashing's own processor time stays: so no answer for
// an unknown address may come sooner than that hashing takes.
TEST_F(LocalBackendServerTest, UnknownAndKnownAddressesTakeTheSameHashingToRefuse) {
    server.reset();
    passwordIterations = 100000;
    start();
    signUp("ann@example.org", "secret1");
    const auto timed = [&](const QString &email) {
        // A connection of its own each time: one that failed for another account would make the check suspect.
        network.clearConnectionCache();
        QElapsedTimer timer;
        timer.start();
        const Reply reply = send("POST", "/auth/v1/token?grant_type=password", credentials(email, "wrong-password"));
        EXPECT_EQ(reply.object().value("code").toString(), "invalid_credentials") << email.toStdString();
        return timer.nsecsElapsed();
    };
    const QString stored = PasswordHasher::hash("secret1", passwordIterations);
    qint64 hashing = std::numeric_limits<qint64>::max();
    qint64 known = hashing;
    qint64 unknown = hashing;
    // Three of each, so that every check stays below the failures that make an account suspect.
    for (int i = 0; i < 3; ++i) {
        timespec before{}, after{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        EXPECT_FALSE(PasswordHasher::verify("wrong-password", stored));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        hashing =
            std::min<qint64>(hashing, (after.tv_sec - before.tv_sec) * 1000000000LL + after.tv_nsec - before.tv_nsec);
        known = std::min(known, timed("ann@example.org"));
        unknown = std::min(unknown, timed(QStringLiteral("nobody%1@example.org").arg(i)));
    }
    EXPECT_GE(known, hashing / 2) << "hashing " << hashing / 1000 << " us, known " << known / 1000 << " us";
    EXPECT_GE(unknown, hashing / 2) << "hashing " << hashing / 1000 << " us, unknown " << unknown / 1000 << " us";
}

TEST_F(LocalBackendServerTest, LooseFolderAndDatabasePermissionsAreTightened) {
    signUp("ann@example.org");
    server.reset();
    const QString database = dir.filePath(LocalBackendServer::databaseFileName());
    const auto loose = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther | QFileDevice::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(),
                                      loose | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(database, loose));
    start();
    EXPECT_EQ(QFile::permissions(dir.path()) & 0x0777, 0x0700);
    EXPECT_EQ(QFile::permissions(database) & 0x0777, 0x0600);
    EXPECT_TRUE(log.contains(QStringLiteral("🔒 Made %1 readable by its owner only").arg(database)));
    EXPECT_EQ(send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1")).status,
              200);
}

int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The base folders it makes on the way to its own (~/.local, ~/.local/share, ~/.config) are the user's alone, as
// the XDG base-directory rules ask; a folder that was there keeps its mode.
TEST(LocalBackendFolders, FoldersItMakesAreOwnerOnlyAndFoldersThatWereThereKeepTheirMode) {
    const struct {
        const char *existing; // made 0755 first, with the home folder
        int local;
        int share;
    } cases[] = {
        {"", 0700, 0700},
        {".local", 0755, 0700},
        {".local/share", 0755, 0755},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.existing);
        QTemporaryDir root;
        const QString home = root.filePath("home");
        ASSERT_TRUE(QDir().mkpath(home + "/" + c.existing));
        for (const QString &folder : {home, home + "/.local", home + "/.local/share"}) {
            if (QFileInfo::exists(folder)) {
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            }
        }

        test::ManualClock clock{QDateTime::currentDateTimeUtc()};
        test::ManualScheduler scheduler{clock};
        LocalBackendServer::Options options;
        options.dataDir = home + "/.local/share/halvane";
        options.passwordIterations = 1000;
        LocalBackendServer server(options, clock, scheduler);
        QString error;
        ASSERT_TRUE(server.open(&error)) << error.toStdString();
        EXPECT_EQ(modeOf(home), 0755);
        EXPECT_EQ(modeOf(home + "/.local"), c.local);
        EXPECT_EQ(modeOf(home + "/.local/share"), c.share);
        EXPECT_EQ(modeOf(options.dataDir), 0700);

        ASSERT_TRUE(LocalBackendServer::writeAppConfig(home + "/.config/halvane/config.json",
                                                       QUrl("http://127.0.0.1:5000"), "key-1", &error))
            << error.toStdString();
        EXPECT_EQ(modeOf(home + "/.config"), 0700);
        EXPECT_EQ(modeOf(home + "/.config/halvane"), 0700);
        EXPECT_EQ(modeOf(home), 0755);
    }
}

TEST_F(LocalBackendServerTest, RestartKeepsUsersKeysAndSessions) {
    const QJsonObject session = signUp("ann@example.org");
    const QString keyFile = dir.filePath(LocalBackendSecrets::keyFileName());
    EXPECT_EQ(QFile::permissions(keyFile) & 0x0077, 0) << "only the owner may read the key file";
    EXPECT_EQ(QFile::permissions(dir.filePath(LocalBackendServer::databaseFileName())) & 0x0077, 0);
    EXPECT_EQ(QFile::permissions(dir.filePath(LocalBackendServer::databaseFileName() + "-wal")) & 0x0077, 0);

    server.reset();
    start();
    EXPECT_EQ(send("GET", "/auth/v1/user", {}, {bearer(session)}).status, 200);
    EXPECT_EQ(send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1")).status,
              200);
}

TEST_F(LocalBackendServerTest, UnreadableKeyFileIsLeftAloneAndStopsTheStart) {
    server.reset();
    const QString keyFile = dir.filePath(LocalBackendSecrets::keyFileName());
    QFile file(keyFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ broken");
    file.close();
    LocalBackendServer::Options options;
    options.dataDir = dir.path();
    LocalBackendServer broken(options, clock, scheduler);
    QString error;
    EXPECT_FALSE(broken.open(&error));
    EXPECT_THAT(error.toStdString(), HasSubstr("left untouched"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "{ broken");
}

// The app's configuration is read the way the app reads it: what is not a small regular file is left alone, at once.
TEST(LocalBackendConfigTest, AFifoOrADeviceIsLeftUntouchedWithoutBlocking) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.json");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    for (const QString &path : {fifo, zero}) {
        QString error;
        EXPECT_FALSE(LocalBackendServer::writeAppConfig(path, QUrl("http://127.0.0.1:5000"), "key-1", &error));
        EXPECT_EQ(error, QStringLiteral("cannot read %1 (it is not a regular file); it was left untouched").arg(path));
    }
    EXPECT_EQ(QFileInfo(zero).symLinkTarget(), "/dev/zero");
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(LocalBackendConfigTest, WritesBackendValuesAndKeepsOtherKeys) {
    QTemporaryDir dir;
    const QString path = dir.filePath("halvane/config.json");
    QString error;
    ASSERT_TRUE(LocalBackendServer::writeAppConfig(path, QUrl("http://127.0.0.1:5000"), "key-1", &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(config.value("backendURL").toString(), "http://127.0.0.1:5000");
    EXPECT_EQ(config.value("backendAnonKey").toString(), "key-1");
    config.insert("landingPageURL", "https://example.org/focus");
    file.resize(0);
    file.write(QJsonDocument(config).toJson());
    file.close();

    ASSERT_TRUE(LocalBackendServer::writeAppConfig(path, QUrl("http://127.0.0.1:6000"), "key-2", &error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    config = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    EXPECT_EQ(config.value("backendURL").toString(), "http://127.0.0.1:6000");
    EXPECT_EQ(config.value("landingPageURL").toString(), "https://example.org/focus");

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[1, 2");
    file.close();
    EXPECT_FALSE(LocalBackendServer::writeAppConfig(path, QUrl("http://127.0.0.1:7000"), "key-3", &error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[1, 2");
}

TEST_F(LocalBackendServerTest, FailedSignInsAreLimitedPerEmailAndPerAddressOverAWindow) {
    server.reset();
    options.signInLimits = {60, 3, 5, 1};
    start();
    signUp("ann@example.org");
    signUp("bob@example.org");
    const auto signIn = [&](const char *email, const char *password) {
        return send("POST", "/auth/v1/token?grant_type=password", credentials(email, password));
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(signIn("ann@example.org", "wrong12").status, 400);
    // Over the limit even the right password is not checked.
    const Reply locked = signIn("ann@example.org", "secret1");
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.headers.value("retry-after"), "60");
    EXPECT_EQ(locked.object(), authErrorBody("over_request_rate_limit", "Request rate limit reached"));
    EXPECT_EQ(readLikeAStandardClient(locked).code, "over_request_rate_limit");

    // Two more failures from this address, for other accounts, reach the address's limit, which here leaves an
    // account one failure of its own. (Moving the scheduler also ends the refused connection's rest.)
    scheduler.advance(10);
    EXPECT_EQ(signIn("bob@example.org", "wrong12").status, 400);
    EXPECT_EQ(signIn("nobody@example.org", "wrong12").status, 400);
    const Reply address = signIn("bob@example.org", "secret1");
    EXPECT_EQ(address.status, 429);
    EXPECT_EQ(address.headers.value("retry-after"), "50");
    scheduler.advance(1);

    // The browser sign-in form is held to the same limits.
    QUrlQuery form;
    form.addQueryItem("provider", "google");
    form.addQueryItem("redirect_to", "halvane://auth/callback");
    form.addQueryItem("code_challenge", challengeOf(verifier));
    form.addQueryItem("code_challenge_method", "s256");
    form.addQueryItem("email", "ann@example.org");
    form.addQueryItem("password", "secret1");
    const Reply page = send("POST", "/auth/v1/authorize", form.toString(QUrl::FullyEncoded).toUtf8(),
                            {{"Content-Type", "application/x-www-form-urlencoded"}}, false);
    EXPECT_EQ(page.status, 429);
    EXPECT_EQ(page.headers.value("retry-after"), "49");
    EXPECT_THAT(page.body.toStdString(), HasSubstr("Too many attempts. Try again in 49 seconds."));

    // Once the first failures leave the window, the address and ann's account may try again.
    scheduler.advance(49);
    EXPECT_EQ(signIn("bob@example.org", "secret1").status, 200);
    EXPECT_EQ(signIn("ann@example.org", "secret1").status, 200);
}

// Every local client shares 127.0.0.1, so a flood of wrong passwords for other accounts, through the token grant
// and through the provider page's form, must not lock the user out, even after a typo of their own; the user's own
// account keeps its limit, and while the address is over its limit an account gets three guesses of its own.
TEST_F(LocalBackendServerTest, OtherAccountsFailuresNeverLockOutAnAccountWithoutFailuresOfItsOwn) {
    server.reset();
    options.signInLimits = {300, 10, 100};
    start();
    signUp("ann@example.org");
    signUp("eve@example.org");
    // A refused connection is not read for a second: the next request takes a new one, and the clock stays.
    const auto rested = [&](Reply reply) {
        if (reply.status == 429)
            network.clearConnectionCache();
        return reply;
    };
    QUrlQuery flow;
    flow.addQueryItem("provider", "google");
    flow.addQueryItem("redirect_to", "halvane://auth/callback");
    flow.addQueryItem("code_challenge", challengeOf(verifier));
    flow.addQueryItem("code_challenge_method", "s256");
    const auto viaForm = [&](const QString &email, const QString &password) {
        QUrlQuery form = flow;
        form.addQueryItem("email", QString::fromLatin1(QUrl::toPercentEncoding(email)));
        form.addQueryItem("password", QString::fromLatin1(QUrl::toPercentEncoding(password)));
        return rested(send("POST", "/auth/v1/authorize", form.toString(QUrl::FullyEncoded).toUtf8(),
                           {{"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", "https://evil.example"}},
                           false));
    };
    const auto viaGrant = [&](const QString &email, const QString &password) {
        return rested(send("POST", "/auth/v1/token?grant_type=password", credentials(email, password)));
    };
    for (int i = 0; i < 60; ++i) {
        const Reply wrong = viaForm(QStringLiteral("victim%1@example.org").arg(i), "wrong12");
        EXPECT_EQ(wrong.status, 401);
        // A page can post the form but read none of its answers.
        EXPECT_FALSE(wrong.headers.contains("access-control-allow-origin"));
    }
    for (int i = 60; i < 100; ++i)
        EXPECT_EQ(viaGrant(QStringLiteral("victim%1@example.org").arg(i), "wrong12").status, 400);
    EXPECT_EQ(viaGrant("eve@example.org", "wrong12").status, 400);

    // The address is over its limit, yet ann, who never failed, signs in both ways.
    EXPECT_EQ(viaGrant("ann@example.org", "secret1").status, 200);
    const Reply page = viaForm("ann@example.org", "secret1");
    EXPECT_EQ(page.status, 302);
    EXPECT_TRUE(page.headers.value("location").startsWith("halvane://auth/callback?code="));
    EXPECT_FALSE(page.headers.contains("access-control-allow-origin"));
    // A fresh address gets three guesses checked, and no fourth while the flood lasts.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(viaGrant("victim100@example.org", "wrong12").status, 400) << i;
    const Reply again = viaGrant("victim100@example.org", "wrong34");
    EXPECT_EQ(again.status, 429);
    EXPECT_EQ(again.headers.value("retry-after"), "300");
    // One failure of an account's own is a typo: its right password still signs in.
    EXPECT_EQ(viaGrant("eve@example.org", "secret1").status, 200);

    // Ann's own account still has its limit: her failures lock her out, right password or not, after three while
    // the address is over its limit and after ten once it is not.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(viaGrant("ann@example.org", "wrong12").status, i < 3 ? 400 : 429) << i;
    scheduler.advance(300);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(viaGrant("ann@example.org", "wrong12").status, 400) << i;
    const Reply locked = viaGrant("ann@example.org", "secret1");
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.headers.value("retry-after"), "300");
    EXPECT_EQ(viaForm("ann@example.org", "secret1").status, 429);
}

// Any local process or web page can keep many wrong passwords in flight at once, each on a new connection and for
// an address never used before, through the grant and the form. With one thread and a room of two, such a flood
// used to fill the gate and turn the user away. Now the user, even after a typo, signs in; made-up addresses are
// answered as wrong passwords; and an account flooded past its limit is still refused unchecked.
TEST_F(LocalBackendServerTest, AFloodOfNewConnectionsForOtherAddressesLeavesTheUserSigningIn) {
    server.reset();
    passwordIterations = 50000; // each check takes a while, so the flood is still in flight below
    options.passwordThreads = 1;
    options.maxWaitingPasswordChecks = 2;
    options.signInLimits = {300, 4, 1000};
    start();
    signUp("ann@example.org");
    signUp("eve@example.org");
    ASSERT_EQ(send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret2")).status,
              400);
    const quint16 port = server->baseUrl().port();
    // Eve's guesses come from a client of their own: on the user's connection they would mark it as going through
    // accounts, and the user's own sign-in below would rightly rank as suspect.
    for (int i = 0; i < 4; ++i) {
        test::RawClient guess(port);
        guess.write(rawPost("/auth/v1/token?grant_type=password", credentials("eve@example.org", "wrong12")));
        ASSERT_TRUE(guess.waitForResponses(1)) << i;
        ASSERT_EQ(guess.responses().first().status, 400) << i;
    }

    const auto form = [&](const QString &email) {
        QUrlQuery fields;
        fields.addQueryItem("provider", "google");
        fields.addQueryItem("redirect_to", "halvane://auth/callback");
        fields.addQueryItem("code_challenge", challengeOf(verifier));
        fields.addQueryItem("code_challenge_method", "s256");
        fields.addQueryItem("email", email);
        fields.addQueryItem("password", "wrong12");
        const QByteArray body = fields.toString(QUrl::FullyEncoded).toUtf8();
        return "POST /auth/v1/authorize HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
               "application/x-www-form-urlencoded\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    std::vector<std::unique_ptr<test::RawClient>> made, flooded;
    for (int i = 0; i < 12; ++i) {
        const QString email = QStringLiteral("made-up%1@example.org").arg(i);
        made.push_back(std::make_unique<test::RawClient>(port));
        made.back()->write(i % 2 ? form(email)
                                 : rawPost("/auth/v1/token?grant_type=password", credentials(email, "wrong12")));
        flooded.push_back(std::make_unique<test::RawClient>(port));
        flooded.back()->write(i % 2 ? form("eve@example.org")
                                    : rawPost("/auth/v1/token?grant_type=password",
                                              credentials("eve@example.org", "secret1")));
    }
    const Reply ann = send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1"));
    EXPECT_EQ(ann.status, 200);

    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(made[i]->waitForResponses(1)) << i;
        EXPECT_EQ(made[i]->responses().first().status, i % 2 ? 401 : 400) << i;
        ASSERT_TRUE(flooded[i]->waitForResponses(1)) << i;
        EXPECT_EQ(flooded[i]->responses().first().status, 429) << i;
        EXPECT_EQ(flooded[i]->responses().first().header("Retry-After"), "300") << i;
    }
}

// At the start of a flood of wrong passwords for other real accounts, each on a new connection, those accounts have
// as few failures as the user's own and fill the gate's room. The user, after a typo, still signs in, and none of the
// others is refused for the load either: each is checked and answered as a wrong password.
TEST_F(LocalBackendServerTest, AFloodOfOtherAccountsWithFewFailuresNeverTurnsTheUserAway) {
    server.reset();
    passwordIterations = 50000; // each check takes a while, so the flood is still waiting below
    options.passwordThreads = 1;
    options.maxWaitingPasswordChecks = 2;
    start();
    signUp("ann@example.org");
    for (int i = 0; i < 6; ++i)
        signUp(QStringLiteral("member%1@example.org").arg(i));
    ASSERT_EQ(send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret2")).status,
              400);
    std::vector<std::unique_ptr<test::RawClient>> flood;
    for (int i = 0; i < 6; ++i) {
        flood.push_back(std::make_unique<test::RawClient>(server->baseUrl().port()));
        flood.back()->write(rawPost("/auth/v1/token?grant_type=password",
                                    credentials(QStringLiteral("member%1@example.org").arg(i), "wrong12")));
    }
    // The user's earlier connection and the flood's six.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->openConnections() >= 7; }, 60000));
    const Reply ann = send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1"));
    EXPECT_EQ(ann.status, 200);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(flood[i]->waitForResponses(1, 60000)) << i;
        EXPECT_EQ(flood[i]->responses().first().status, 400) << i;
    }
}

TEST_F(LocalBackendServerTest, ARefusedClientIsNotReadAgainForASecond) {
    server.reset();
    options.signInLimits = {300, 1, 100};
    start();
    signUp("ann@example.org");
    ASSERT_EQ(send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "wrong12")).status,
              400);
    test::RawClient client(server->baseUrl().port());
    const QByteArray attempt = rawPost("/auth/v1/token?grant_type=password", credentials("ann@example.org", "x1y2z3"));
    client.write(attempt + attempt);
    ASSERT_TRUE(client.waitForResponses(1));
    EXPECT_EQ(client.responses().first().status, 429);
    scheduler.advance(0.9);
    QTest::qWait(50);
    EXPECT_EQ(client.responses().size(), 1);
    scheduler.advance(0.1);
    ASSERT_TRUE(client.waitForResponses(2));
    EXPECT_EQ(client.responses()[1].status, 429);
    EXPECT_EQ(client.responses()[1].header("Retry-After"), "299");
}

TEST_F(LocalBackendServerTest, AConnectionIsReadNoFurtherWhileItsPasswordCheckRuns) {
    server.reset();
    options.passwordThreads = 1;
    options.maxWaitingPasswordChecks = 0; // a second check of the connection would find no room
    start();
    signUp("ann@example.org");
    test::RawClient client(server->baseUrl().port());
    const QByteArray wrong = credentials("ann@example.org", "wrong12");
    client.write(rawPost("/auth/v1/token?grant_type=password", wrong) +
                 rawPost("/auth/v1/token?grant_type=password", wrong) +
                 rawPost("/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1"),
                         "Connection: close\r\n"));
    ASSERT_TRUE(client.waitForResponses(3));
    const QList<test::RawResponse> answers = client.responses();
    EXPECT_EQ(answers[0].status, 400);
    EXPECT_EQ(answers[1].status, 400);
    EXPECT_EQ(answers[2].status, 200);
}

TEST_F(LocalBackendServerTest, AFullGateRefusesAndOrdinarySignInsTakeThePlaceOfSuspectOnes) {
    server.reset();
    passwordIterations = 200000; // each check takes a noticeable time, so the first is still running below
    options.passwordThreads = 1;
    options.maxWaitingPasswordChecks = 1;
    start();
    signUp("ann@example.org");
    signUp("eve@example.org");
    // eve's address has failed before: her checks are suspect.
    ASSERT_EQ(send("POST", "/auth/v1/token?grant_type=password", credentials("eve@example.org", "wrong12")).status,
              400);
    const quint16 port = server->baseUrl().port();
    const QByteArray eve = rawPost("/auth/v1/token?grant_type=password", credentials("eve@example.org", "wrong34"));
    std::vector<std::unique_ptr<test::RawClient>> clients;
    for (const QByteArray &request :
         {eve, eve, eve, rawPost("/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1"))}) {
        clients.push_back(std::make_unique<test::RawClient>(port));
        clients.back()->write(request);
        QTest::qWait(20);
    }
    for (const auto &client : clients)
        ASSERT_TRUE(client->waitForResponses(1));
    // The first runs; the second waits until ann takes its place; the third finds the room full.
    EXPECT_EQ(clients[0]->responses().first().status, 400);
    EXPECT_EQ(clients[1]->responses().first().status, 429);
    EXPECT_EQ(clients[1]->responses().first().header("Retry-After"), "1");
    EXPECT_EQ(clients[2]->responses().first().status, 429);
    EXPECT_EQ(clients[3]->responses().first().status, 200);
}

// How the server feeds the triage: a connection with a failed or refused sign-in is marked, so the next sign-in
// there for another account is suspect; an account with a few failures of its own is suspect wherever it comes from.
TEST_F(LocalBackendServerTest, FailedAndRefusedSignInsMarkTheirConnectionAndRecentFailuresMakeAnAccountSuspect) {
    using Lane = PasswordCheckGate::Lane;
    struct Step {
        int client; // each number its own connection
        const char *email;
        const char *password;
        int status;
    };
    const struct {
        const char *what;
        std::vector<Step> before;
        Step last;
        Lane lane;
        int rank;
        int perEmail = 4; // failures that lock an account for a while: three of bob's are still checked
    } cases[] = {
        {"a new connection", {}, {0, "bob@example.org", "secret1", 200}, Lane::Ordinary, 0},
        {"after a failed sign-in for another account",
         {{0, "ann@example.org", "wrong12", 400}},
         {0, "bob@example.org", "secret1", 200},
         Lane::Suspect,
         0},
        {"after a failed sign-in for another account, elsewhere",
         {{1, "ann@example.org", "wrong12", 400}},
         {0, "bob@example.org", "secret1", 200},
         Lane::Ordinary,
         0},
        // Locked after two failures: ann's third attempt is refused unchecked, on a connection of its own.
        {"after a sign-in refused by the limit",
         {{1, "ann@example.org", "wrong12", 400}, {1, "ann@example.org", "wrong12", 400},
          {0, "ann@example.org", "secret1", 429}},
         {0, "bob@example.org", "secret1", 200},
         Lane::Suspect,
         0,
         2},
        {"an account with two recent failures",
         {{1, "bob@example.org", "wrong12", 400}, {2, "bob@example.org", "wrong12", 400}},
         {0, "bob@example.org", "secret1", 200},
         Lane::Ordinary,
         2},
        {"an account with three recent failures",
         {{1, "bob@example.org", "wrong12", 400}, {2, "bob@example.org", "wrong12", 400},
          {3, "bob@example.org", "wrong12", 400}},
         {0, "bob@example.org", "secret1", 200},
         Lane::Suspect,
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.reset();
        QTemporaryDir fresh;
        options.dataDir = fresh.path();
        options.signInLimits = {300, c.perEmail, 100};
        QList<QPair<Lane, int>> placed;
        options.signInPlaced = [&placed](Lane lane, int rank) { placed.append({lane, rank}); };
        server = std::make_unique<LocalBackendServer>(options, clock, scheduler);
        QString error;
        ASSERT_TRUE(server->open(&error)) << error.toStdString();
        ASSERT_NE(server->listen(0), 0);
        anonKey = server->anonKey().toUtf8();
        signUp("ann@example.org");
        signUp("bob@example.org");

        std::map<int, std::unique_ptr<test::RawClient>> clients;
        const auto attempt = [&](const Step &step) {
            auto &client = clients[step.client];
            if (!client)
                client = std::make_unique<test::RawClient>(server->baseUrl().port());
            const qsizetype before = client->responses().size();
            client->write(rawPost("/auth/v1/token?grant_type=password", credentials(step.email, step.password)));
            if (!client->waitForResponses(before + 1))
                return -1;
            // A refused client is read again only after a second's rest.
            scheduler.advance(1);
            return client->responses().at(before).status;
        };
        for (const Step &step : c.before)
            ASSERT_EQ(attempt(step), step.status) << step.email;
        placed.clear();
        EXPECT_EQ(attempt(c.last), c.last.status);
        EXPECT_EQ(placed, (QList<QPair<Lane, int>>{{c.lane, c.rank}}));
        clients.clear();
        server.reset();
        options.signInPlaced = {};
    }
}

// A sign-in the full gate turns away is no longer in flight: the account's next sign-in is ordinary again; and its
// connection is marked.
TEST_F(LocalBackendServerTest, ASignInTheFullGateRefusesIsSettledAndMarksItsConnection) {
    using Lane = PasswordCheckGate::Lane;
    server.reset();
    options.passwordThreads = 1;
    options.maxWaitingPasswordChecks = 0;
    // The first check waits on the test, so the gate is busy while the second comes.
    // Shared with the gate's thread, which may outlive a failed test's body.
    const auto holding = std::make_shared<std::atomic<bool>>(false);
    const auto release = std::make_shared<QSemaphore>();
    options.beforePasswordWork = [holding, release] {
        if (holding->exchange(false))
            release->acquire();
    };
    const auto unblock = qScopeGuard([release] { release->release(); });
    QList<QPair<Lane, int>> placed;
    options.signInPlaced = [&placed](Lane lane, int rank) { placed.append({lane, rank}); };
    start();
    signUp("ann@example.org");
    signUp("bob@example.org");
    const quint16 port = server->baseUrl().port();
    const QByteArray ann = rawPost("/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1"));

    *holding = true;
    test::RawClient first(port);
    first.write(ann);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !*holding; }, 60000)) << "the first check runs";
    // A second check of ann's at once: suspect, and with no room, refused.
    test::RawClient second(port);
    second.write(ann);
    ASSERT_TRUE(second.waitForResponses(1));
    EXPECT_EQ(second.responses().first().status, 429);
    release->release();
    ASSERT_TRUE(first.waitForResponses(1));
    EXPECT_EQ(first.responses().first().status, 200);
    EXPECT_EQ(placed, (QList<QPair<Lane, int>>{{Lane::Ordinary, 0}, {Lane::Suspect, 0}}));

    // Both settled: ann's next sign-in is ordinary. The refused connection, once rested, is marked for ann.
    placed.clear();
    test::RawClient third(port);
    third.write(ann);
    ASSERT_TRUE(third.waitForResponses(1));
    EXPECT_EQ(third.responses().first().status, 200);
    scheduler.advance(1);
    second.write(rawPost("/auth/v1/token?grant_type=password", credentials("bob@example.org", "secret1")));
    ASSERT_TRUE(second.waitForResponses(2));
    EXPECT_EQ(second.responses().at(1).status, 200);
    EXPECT_EQ(placed, (QList<QPair<Lane, int>>{{Lane::Ordinary, 0}, {Lane::Suspect, 0}}));
}

TEST_F(LocalBackendServerTest, AFloodOfWrongPasswordsIsCutOffAndAnOrdinarySignInGoesThrough) {
    server.reset();
    options.passwordThreads = 2;
    options.maxWaitingPasswordChecks = 2;
    options.signInLimits = {100000, 4, 100};
    start();
    signUp("ann@example.org");
    signUp("eve@example.org");
    const quint16 port = server->baseUrl().port();
    QByteArray pipelined;
    for (int i = 0; i < 4; ++i)
        pipelined += rawPost("/auth/v1/token?grant_type=password", credentials("eve@example.org", "wrong12"));
    std::vector<std::unique_ptr<test::RawClient>> flood;
    for (int i = 0; i < 12; ++i) {
        flood.push_back(std::make_unique<test::RawClient>(port));
        flood.back()->write(pipelined);
    }
    const Reply ann = send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1"));
    EXPECT_EQ(ann.status, 200);
    int wrong = 0;
    int refused = 0;
    // Refused clients rest a second before their next request is read.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            scheduler.advance(1);
            return std::all_of(flood.cbegin(), flood.cend(),
                               [](const auto &client) { return client->responses().size() == 4; });
        },
        20000));
    for (const auto &client : flood) {
        for (const test::RawResponse &answer : client->responses()) {
            wrong += answer.status == 400 ? 1 : 0;
            refused += answer.status == 429 ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong + refused, 48);
    // Checks stop once eve's limit is reached; only those already admitted to the gate run on.
    EXPECT_GE(wrong, 4);
    EXPECT_LE(wrong, 4 + 2 + 2);
}

} // namespace
