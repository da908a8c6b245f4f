#include "local_backend_server.h"

#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <gmock/gmock.h>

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
        LocalBackendServer::Options options;
        options.dataDir = dir.path();
        options.passwordIterations = 1000;
        server = std::make_unique<LocalBackendServer>(options, clock);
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
        QNetworkReply *reply = network.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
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
    test::LogCapture log;
    QNetworkAccessManager network;
    std::unique_ptr<LocalBackendServer> server;
    QByteArray anonKey;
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

TEST_F(LocalBackendServerTest, SignUpAndSignInFailures) {
    signUp("ann@example.org");
    struct Case {
        const char *path;
        QByteArray body;
        int status;
        const char *error;
        const char *text;
    };
    const QList<Case> cases = {
        {"/auth/v1/signup", credentials("ANN@example.org", "other12"), 422, "user_already_exists",
         "User already registered"},
        {"/auth/v1/signup", credentials("bob@example.org", "12345"), 422, "weak_password", nullptr},
        {"/auth/v1/signup", credentials("not-an-address", "secret1"), 400, "validation_failed", nullptr},
        {"/auth/v1/token?grant_type=password", credentials("ann@example.org", "wrong12"), 400, "invalid_grant",
         "Invalid login credentials"},
        {"/auth/v1/token?grant_type=password", credentials("nobody@example.org", "secret1"), 400, "invalid_grant",
         "Invalid login credentials"},
        {"/auth/v1/token?grant_type=password", "{not json", 400, "bad_json", nullptr},
        {"/auth/v1/token?grant_type=magic", credentials("ann@example.org", "secret1"), 400, "unsupported_grant_type",
         nullptr},
    };
    for (const Case &c : cases) {
        const Reply reply = send("POST", QString::fromLatin1(c.path), c.body);
        EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body.toStdString();
        EXPECT_EQ(reply.object().value("error").toString().toStdString(), c.error) << c.body.toStdString();
        if (c.text) {
            EXPECT_EQ(reply.object().value("error_description").toString().toStdString(), c.text);
            EXPECT_EQ(reply.object().value("msg").toString().toStdString(), c.text);
        }
    }
    EXPECT_EQ(server->store().users().size(), 1);
}

TEST_F(LocalBackendServerTest, RefreshTokensRotateAndWorkOnce) {
    const QJsonObject first = signUp("ann@example.org");
    const QByteArray refresh = body({{"refresh_token", first.value("refresh_token")}});
    clock.advance(60);
    const Reply second = send("POST", "/auth/v1/token?grant_type=refresh_token", refresh);
    ASSERT_EQ(second.status, 200);
    EXPECT_NE(second.object().value("refresh_token"), first.value("refresh_token"));
    EXPECT_NE(second.object().value("access_token"), first.value("access_token"));
    EXPECT_EQ(second.object().value("expires_at").toInteger(), clock.now().toSecsSinceEpoch() + 3600);

    const Reply reused = send("POST", "/auth/v1/token?grant_type=refresh_token", refresh);
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.object().value("error").toString(), "invalid_grant");

    const Reply third = send("POST", "/auth/v1/token?grant_type=refresh_token",
                             body({{"refresh_token", second.object().value("refresh_token")}}));
    EXPECT_EQ(third.status, 200);
    EXPECT_EQ(send("POST", "/auth/v1/token?grant_type=refresh_token", body({{"refresh_token", "made-up"}})).status,
              400);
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
    for (const QByteArray &bad : {forged, QByteArray("a.b.c"), QByteArray("garbage"), token.chopped(2)})
        EXPECT_EQ(send("GET", "/auth/v1/user", {}, {{"Authorization", "Bearer " + bad}}).status, 401) << bad.data();
}

TEST_F(LocalBackendServerTest, LogoutEndsEverySessionOfTheUser) {
    const QJsonObject one = signUp("ann@example.org");
    const Reply other = send("POST", "/auth/v1/token?grant_type=password", credentials("ann@example.org", "secret1"));
    ASSERT_EQ(other.status, 200);

    const Reply out = send("POST", "/auth/v1/logout", {}, {bearer(one)});
    EXPECT_EQ(out.status, 204);
    EXPECT_TRUE(out.body.isEmpty());

    for (const QJsonObject &session : {one, other.object()}) {
        EXPECT_EQ(send("GET", "/auth/v1/user", {}, {bearer(session)}).status, 401);
        EXPECT_EQ(send("POST", "/auth/v1/token?grant_type=refresh_token",
                       body({{"refresh_token", session.value("refresh_token")}}))
                      .status,
                  400);
    }
    EXPECT_EQ(send("POST", "/auth/v1/logout", {}, {bearer(one)}).status, 401);
    EXPECT_EQ(send("POST", "/auth/v1/logout").status, 401);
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

TEST_F(LocalBackendAuthorizeTest, ProviderPageListsUsersEscapedAndOnlyForHalvaneRedirects) {
    signUp("a<b>\"c\"@example.org");
    const Reply page = send("GET", "/auth/v1/authorize?" + authorizeQuery("halvane://auth/callback"), {}, {}, false);
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.headers.value("content-type").startsWith("text/html"));
    EXPECT_THAT(page.body.toStdString(), HasSubstr("a&lt;b&gt;&quot;c&quot;@example.org"));
    EXPECT_THAT(page.body.toStdString(), Not(HasSubstr("a<b>")));
    EXPECT_THAT(page.body.toStdString(), HasSubstr("st&amp;te=1"));

    for (const QString &redirect : {QString("https://evil.example/cb"), QString("http://127.0.0.1/"), QString()})
        EXPECT_EQ(send("GET", "/auth/v1/authorize?" + authorizeQuery(redirect), {}, {}, false).status, 400);
    EXPECT_EQ(
        send("GET", "/auth/v1/authorize?" + authorizeQuery("halvane://auth/callback", "short"), {}, {}, false).status,
        400);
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
    LocalBackendServer broken(options, clock);
    QString error;
    EXPECT_FALSE(broken.open(&error));
    EXPECT_THAT(error.toStdString(), HasSubstr("left untouched"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "{ broken");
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

} // namespace
