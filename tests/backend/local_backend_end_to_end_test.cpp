/*
 * End-to-end tests that drive the app's BackendClient and AuthManager against a LocalBackendServer
 * kept in a temporary data directory. The App helper builds a client and auth manager over a given
 * secret store and records the URLs the client asks to open in a browser. It waits for the initial
 * session check, so building a second App over the same store acts as a restart. Every
 * asynchronous call is awaited by spinning the Qt event loop until its completion callback sets a
 * flag. The first test covers sign-up, server error texts, sign-out, restart, row inserts, task
 * analysis and Google sign-in; the second takes the server down mid-dive and checks that the
 * focus-session outbox stores the record exactly once.
 */
#include "backend/ai_task_analyzer.h"
#include "backend/auth_manager.h"
#include "backend/backend_client.h"
#include "backend/focus_session_outbox.h"
#include "local_backend_server.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "session/dive_manager.h"
#include "support/dive_engine_fixture.h"
#include "support/in_memory_secret_store.h"
#include "support/log_capture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// The app's account against the real local backend, rebuilt on demand as a restart would.
struct App {
    App(const BackendConfig &config, SecretStore &secrets, const Clock &clock, Scheduler &scheduler)
        : client(config, secrets, clock, scheduler), auth(client) {
        // URLs are collected instead of opened, so a test can play the browser itself; returning
        // true reports the open as successful to the client.
        client.setUrlOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        bool checked = false;
        // The session check is queued, so it runs inside the event loop that qWaitFor spins. The
        // constructor waits up to 10 s for it to report, so isAuthenticated already reflects any
        // stored session when construction returns.
        QMetaObject::invokeMethod(
            &auth, [&] { auth.checkSession([&] { checked = true; }); }, Qt::QueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor([&] { return checked; }, 10000));
    }

    // The call receives a completion callback and is awaited for up to 20 s; a timeout fails the
    // test without aborting it.
    template <typename Call> void run(Call call) {
        bool done = false;
        call([&done] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    }

    BackendClient client;
    AuthManager auth;
    QList<QUrl> opened;
};

// Plays the browser's part of a Google sign-in: answers the local stand-in page and returns where it redirects.
QUrl chooseAccountInBrowser(const QUrl &authorize, const QString &email, const QString &password) {
    // Building the form from the authorize URL carries over all of its query items, to which the
    // account's email and password are added.
    QUrlQuery form(authorize);
    form.addQueryItem(QStringLiteral("email"), email);
    // The password is percent-encoded before it goes into the form, so characters such as & or +
    // in it survive the form body.
    form.addQueryItem(QStringLiteral("password"), QString::fromLatin1(QUrl::toPercentEncoding(password)));
    QUrl target = authorize;
    // The POST goes to the same path with every parameter in the body and none in the URL.
    target.setQuery(QString());
    QNetworkAccessManager network;
    // With redirects left unfollowed, the reply ends at the redirect, so its Location header can
    // be read instead of being followed to the app's own scheme.
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = network.post(request, form.query(QUrl::FullyEncoded).toLatin1());
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 20000));
    // A reply without Location yields an empty URL, which the caller's scheme check then rejects.
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
    reply->deleteLater();
    return location;
}

} // namespace

TEST(LocalBackendEndToEnd, SignUpSignInRestartRecordAnalysisAndGoogle) {
    test::LogCapture log;
    QTemporaryDir data;
    SystemClock clock;
    QtScheduler scheduler;
    LocalBackendServer::Options options;
    options.dataDir = data.path();
    options.anonKey = QStringLiteral("end-to-end-anon-key");
    options.passwordIterations = 1000;
    LocalBackendServer server(options, clock, scheduler);
    QString error;
    ASSERT_TRUE(server.open(&error)) << error.toStdString();
    // listen(0) returns the port actually bound, and 0 on failure.
    ASSERT_NE(server.listen(0), 0);
    // The client sees only this server's base URL and anon key.
    const BackendConfig config{server.baseUrl(), server.anonKey()};
    test::InMemorySecretStore secrets;
    const QString email = QStringLiteral("diver@example.org");
    const QString password = QStringLiteral("deep-water-7");

    {
        // This App lives in an inner scope, so its destruction ends the first run; the App built
        // afterwards must recover the session from the same secrets alone.
        App app(config, secrets, clock, scheduler);
        EXPECT_FALSE(app.auth.isAuthenticated());
        app.run([&](auto done) { app.auth.signUp(email, password, done); });
        ASSERT_TRUE(app.auth.isAuthenticated()) << app.auth.errorMessage().value_or(QString()).toStdString();
        app.run([&](auto done) { app.auth.signOut(done); });
        EXPECT_FALSE(app.auth.isAuthenticated());
        // A successful sign-out leaves no error message behind.
        EXPECT_FALSE(app.auth.errorMessage());
        // The server's error answers reach the user as its texts.
        app.run([&](auto done) { app.auth.signIn(email, QStringLiteral("wrong-password"), done); });
        EXPECT_FALSE(app.auth.isAuthenticated());
        EXPECT_EQ(app.auth.errorMessage(), QStringLiteral("Invalid login credentials"));
        app.run([&](auto done) { app.auth.signUp(email, QStringLiteral("another-password"), done); });
        EXPECT_EQ(app.auth.errorMessage(), QStringLiteral("User already registered"));
        app.run(
            [&](auto done) { app.auth.signUp(QStringLiteral("other@example.org"), QStringLiteral("short"), done); });
        EXPECT_EQ(app.auth.errorMessage(), QStringLiteral("Password should be at least 6 characters."));
        app.run([&](auto done) { app.auth.signUp(QStringLiteral("not-an-address"), password, done); });
        EXPECT_EQ(app.auth.errorMessage(), QStringLiteral("Unable to validate email address: invalid format"));
        EXPECT_FALSE(app.auth.isAuthenticated());

        // A session the server has already ended (here by a sign-out elsewhere) signs out without a complaint.
        app.run([&](auto done) { app.auth.signIn(email, password, done); });
        ASSERT_TRUE(app.auth.isAuthenticated());
        {
            // The second app has its own secret store, so its sign-in and sign-out leave the first
            // app's stored session untouched and only end it on the server.
            test::InMemorySecretStore elsewhereSecrets;
            App elsewhere(config, elsewhereSecrets, clock, scheduler);
            elsewhere.run([&](auto done) { elsewhere.auth.signIn(email, password, done); });
            ASSERT_TRUE(elsewhere.auth.isAuthenticated());
            elsewhere.run([&](auto done) { elsewhere.auth.signOut(done); });
        }
        app.run([&](auto done) { app.auth.signOut(done); });
        EXPECT_FALSE(app.auth.isAuthenticated());
        // Signing out of a session the server already ended still reports no error.
        EXPECT_EQ(app.auth.errorMessage(), std::nullopt);
        app.run([&](auto done) { app.auth.signOut(done); }); // nothing left to end
        EXPECT_EQ(app.auth.errorMessage(), std::nullopt);

        app.run([&](auto done) { app.auth.signIn(email, password, done); });
        ASSERT_TRUE(app.auth.isAuthenticated());
    }

    // A restart finds the session in the secret store.
    App app(config, secrets, clock, scheduler);
    ASSERT_TRUE(app.auth.isAuthenticated());
    EXPECT_EQ(app.auth.currentUser()->email, email);

    // A 1500-second focus session that ends now and belongs to the signed-in user.
    AuthManager::FocusSessionRecord record;
    record.id = QUuid::createUuid();
    record.user_id = app.auth.currentUser()->id;
    record.ended_at = clock.now();
    record.started_at = record.ended_at.addSecs(-1500);
    record.duration_seconds = 1500;
    record.anchor_text = QStringLiteral("Write the report");
    record.blocked_apps = {QStringLiteral("Slack")};
    std::optional<BackendDone> inserted;
    // The row goes straight through the auth manager's supabase() accessor; the callback keeps the
    // result so the wait below can see it.
    app.auth.supabase().insert(QStringLiteral("focus_sessions"), record.toJson(),
                               [&](BackendDone result) { inserted = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return inserted.has_value(); }, 10000));
    EXPECT_TRUE(inserted->ok()) << inserted->error.description.toStdString();

    // A row claiming another user is refused.
    record.user_id = QUuid::createUuid();
    // Clearing the earlier result ensures the wait sees only the answer to this second insert.
    inserted.reset();
    app.auth.supabase().insert(QStringLiteral("focus_sessions"), record.toJson(),
                               [&](BackendDone result) { inserted = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return inserted.has_value(); }, 10000));
    EXPECT_FALSE(inserted->ok());

    // The outer optional is set when the callback runs; the inner one is empty when the analysis
    // failed, and lastError then holds the reason.
    AITaskAnalyzer analyzer(app.auth);
    std::optional<std::optional<AITaskAnalyzer::AnalysisResult>> analysis;
    analyzer.analyzeTask(QStringLiteral("Write the quarterly report"),
                         {InstalledApp::make(QStringLiteral("org.libreoffice.LibreOffice.writer"),
                                             QStringLiteral("LibreOffice Writer"), QStringLiteral("writing")),
                          InstalledApp::make(QStringLiteral("com.slack.Slack"), QStringLiteral("Slack"),
                                             QStringLiteral("communication"))},
                         [&](std::optional<AITaskAnalyzer::AnalysisResult> result) { analysis = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return analysis.has_value(); }, 10000));
    ASSERT_TRUE(analysis->has_value()) << analyzer.lastError().value_or(QString()).toStdString();
    // The analysis result must yield at least one anchor step for the given anchor text.
    EXPECT_FALSE((*analysis)->makeAnchorChain(QStringLiteral("Write")).steps.isEmpty());

    // Google through the local stand-in page: the browser comes back with the callback this process expects.
    app.run([&](auto done) { app.auth.signOut(done); });
    ASSERT_FALSE(app.auth.isAuthenticated());
    // The authorize URL reaches the URL opener, so exactly one URL should have been recorded.
    app.auth.signInWithGoogle();
    ASSERT_EQ(app.opened.size(), 1);
    const QUrl callback = chooseAccountInBrowser(app.opened.constFirst(), email, password);
    ASSERT_EQ(callback.scheme(), QStringLiteral("halvane"));
    app.run([&](auto done) { app.auth.handleOAuthCallback(callback, done); });
    EXPECT_TRUE(app.auth.isAuthenticated());
    // The auth manager may still report loading after the callback's completion has fired, so the
    // test waits for it to settle.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.auth.isLoading(); }, 10000));

    const QString code = QUrlQuery(callback).queryItemValue(QStringLiteral("code"));
    // Every captured log line is checked, so neither the one-time code nor the password can leak
    // into logs.
    for (const QString &line : log.lines()) {
        EXPECT_FALSE(line.contains(code)) << line.toStdString();
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }
}

// The backend goes away in the middle of a dive: the record waits, goes when the backend is back, and a copy of it
// that comes again later (a restart from settings written before its answer came) is not stored a second time.
TEST(LocalBackendEndToEnd, ADiveRecordOutlivesTheBackendGoingDownAndIsStoredOnce) {
    QTemporaryDir data;
    SystemClock clock;
    QtScheduler scheduler;
    LocalBackendServer::Options options;
    options.dataDir = data.path();
    options.anonKey = QStringLiteral("end-to-end-anon-key");
    options.passwordIterations = 1000;
    // The server sits in a unique_ptr so it can be destroyed mid-dive and rebuilt later.
    auto server = std::make_unique<LocalBackendServer>(options, clock, scheduler);
    QString error;
    ASSERT_TRUE(server->open(&error)) << error.toStdString();
    // The bound port is kept, so the rebuilt server answers at the same base URL the client
    // already holds.
    const quint16 port = server->listen(0);
    ASSERT_NE(port, 0);
    const BackendConfig config{server->baseUrl(), server->anonKey()};
    test::InMemorySecretStore secrets;
    App app(config, secrets, clock, scheduler);
    app.run(
        [&](auto done) { app.auth.signUp(QStringLiteral("diver@example.org"), QStringLiteral("deep-water-7"), done); });
    ASSERT_TRUE(app.auth.isAuthenticated());
    // The id is written without braces, as focusSessionCount expects it.
    const QString userId = app.auth.currentUser()->id.toString(QUuid::WithoutBraces);

    QByteArray waiting;
    {
        test::DiveEngineFixture e(&app.auth);
        e.start(DiveMode::quickDip(), QStringLiteral("Write the report"));
        e.advance(1);
        ASSERT_EQ(e.phase(), DivePhase::submerged);
        server.reset(); // gone mid-dive
        e.advance(120);
        // The dive is surfaced and left to run through the completion delay, which triggers the
        // sync attempt that fails while the server is down.
        e.engine->surface(true);
        e.advance(DiveManager::completionDelay);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return e.log.anyContains(QStringLiteral("❌ Failed to sync focus session: ")); }, 10000));
        ASSERT_TRUE(e.defaults.contains(FocusSessionOutbox::userDefaultsKey));
        // The outbox's stored bytes are copied here for the replay after the first run.
        waiting = e.defaults.dataValue(FocusSessionOutbox::userDefaultsKey).value;

        // Back on the same address; the next try stores the row.
        server = std::make_unique<LocalBackendServer>(options, clock, scheduler);
        ASSERT_TRUE(server->open(&error)) << error.toStdString();
        // The rebuilt server opens the same data directory and port, so the earlier account and
        // its session stay valid.
        ASSERT_EQ(server->listen(port), port);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Each poll advances the fixture's time by the longest retry interval, so a retry
                // is due whatever backoff step the outbox has reached. The wait ends once the
                // outbox has removed its defaults key.
                e.advance(FocusSessionOutbox::longestRetrySeconds);
                return !e.defaults.contains(FocusSessionOutbox::userDefaultsKey);
            },
            20000));
        EXPECT_TRUE(e.log.contains(QStringLiteral("✅ Focus session synced to the local backend")));
        // Exactly one row arrived across the failed and the successful attempts.
        EXPECT_EQ(server->store().focusSessionCount(userId), 1);
    }

    // The next start finds the record again, as if its removal had never reached the disk: sent at once, it is
    // recognised by its id and leaves the outbox, and the table still holds one row.
    test::LogCapture log;
    // Fresh defaults are seeded with the saved bytes, reproducing an outbox whose removal never
    // reached disk.
    test::InMemoryUserDefaults defaults;
    defaults.setValue(FocusSessionOutbox::userDefaultsKey, waiting);
    // The manual clock and scheduler are never advanced, so nothing due to a timer can fire; the
    // record can only be sent by the outbox's own start.
    test::ManualClock manualClock;
    test::ManualScheduler manualScheduler(manualClock);
    FocusSessionOutbox outbox(app.auth, defaults, manualScheduler);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.pendingCount() == 0; }, 10000));
    EXPECT_TRUE(log.contains(QStringLiteral("✅ Focus session synced to the local backend")));
    // The server recognises the repeated id, so the count stays at one.
    EXPECT_EQ(server->store().focusSessionCount(userId), 1);
}
