/*
 * Builds a backend client and an account manager against a scripted loopback server, with an
 * in-memory secret store, a manual clock and scheduler, and captured logs. Options choose whether
 * the backend is configured, whether a session is already stored and which answers the server
 * holds ready. The constructor returns only after the manager's start-up session check has
 * finished, so each test begins from a settled state. run then drives any call that takes a
 * completion callback until it is done.
 */
#pragma once

#include "backend/auth_manager.h"
#include "backend/backend_client.h"
#include "support/in_memory_secret_store.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/scripted_http_server.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace halvane::test {

inline const QString userId = QStringLiteral("8f14e45f-ceea-467f-a0e6-1e2d3c4b5a69");

// expiresAt is absolute seconds since the epoch, while expires_in is always 3600 whatever
// expiresAt says; the user id is the shared userId.
inline QJsonObject sessionJson(const QString &access, const QString &refresh, qint64 expiresAt,
                               const QString &email = QStringLiteral("diver@example.org")) {
    return QJsonObject{
        {QStringLiteral("access_token"), access},
        {QStringLiteral("token_type"), QStringLiteral("bearer")},
        {QStringLiteral("expires_in"), 3600},
        {QStringLiteral("expires_at"), static_cast<double>(expiresAt)},
        {QStringLiteral("refresh_token"), refresh},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), userId}, {QStringLiteral("email"), email}}}};
}

// A client and an account manager talking to a scripted server on loopback, over an in-memory secret store and a
// manual clock. Logs are captured from the start.
class BackendFixture {
public:
    struct Options {
        bool configured = true;
        std::optional<qint64> storedSessionExpiresIn; // seconds from now; absent: nothing stored
        QList<ScriptedHttpServer::Response> script;   // answers queued before the manager starts
    };

    static Options withStoredSession(qint64 expiresIn, QList<ScriptedHttpServer::Response> script = {}) {
        Options options;
        options.storedSessionExpiresIn = expiresIn;
        options.script = std::move(script);
        return options;
    }
    static Options withoutBackend() {
        Options options;
        options.configured = false;
        return options;
    }

    BackendFixture() : BackendFixture(Options{}) {}
    explicit BackendFixture(Options options) {
        // Expiry is counted from the manual clock, e.g. storedSessionExpiresIn = 3600 stores a
        // session valid until now() + 3600.
        if (options.storedSessionExpiresIn)
            secrets.set(QStringLiteral("session"),
                        QJsonDocument(sessionJson(QStringLiteral("stored-access"), QStringLiteral("stored-refresh"),
                                                  now() + *options.storedSessionExpiresIn))
                            .toJson());
        // Queued before the client and manager exist, so the very first requests of the start-up
        // check already find their answers.
        for (const auto &response : options.script)
            server.enqueue(response);
        BackendConfig config;
        // Unconfigured, the default BackendConfig is passed unchanged, which is how a client with
        // no backend is built here.
        if (options.configured) {
            config.backendURL = server.url();
            config.backendAnonKey = QStringLiteral("anon-key");
        }
        client = std::make_unique<BackendClient>(config, secrets, clock, scheduler);
        // The opener records each URL instead of launching a browser and answers with
        // browserOpens, so a test can make opening fail by clearing it.
        client->setUrlOpener([this](const QUrl &url) {
            opened.append(url);
            return browserOpens;
        });
        client->setRequestTimeout(3000);
        auth = std::make_unique<AuthManager>(*client);
        // The manager's own start-up check runs from the event loop; a second check queued behind it finishes last.
        bool checked = false;
        QMetaObject::invokeMethod(
            auth.get(), [this, &checked] { auth->checkSession([&checked] { checked = true; }); }, Qt::QueuedConnection);
        // If the check has not finished within 5 s of real time, the failure is recorded but
        // construction still completes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return checked; }, 5000));
    }

    qint64 now() const { return clock.now().toSecsSinceEpoch(); }

    // call receives a callback that sets done; qWaitFor keeps processing events for up to 8 s, so
    // server replies can arrive meanwhile.
    template <typename Call> void run(Call call) {
        bool done = false;
        call([&done] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 8000));
    }

    QJsonObject storedSession() const {
        // Yields an empty object when nothing is stored under "session", because empty bytes do
        // not parse into a document holding an object.
        return QJsonDocument::fromJson(secrets.values().value(QStringLiteral("session"))).object();
    }

    LogCapture log;
    ManualClock clock;
    // Members are built in declaration order: clock comes before the scheduler that takes it.
    // client and auth are declared last, so they are destroyed before the stores and server they
    // use, auth before the client it refers to.
    ManualScheduler scheduler{clock};
    InMemorySecretStore secrets;
    ScriptedHttpServer server;
    QList<QUrl> opened;
    bool browserOpens = true;
    std::unique_ptr<BackendClient> client;
    std::unique_ptr<AuthManager> auth;
};

} // namespace halvane::test
