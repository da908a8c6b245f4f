/*
 * Tests the sign-in manager and its backend client against a scripted HTTP server that lives
 * inside a fixture. Each test queues server responses, then drives an operation through f.run or a
 * callback, then checks the manager's properties, the requests the server saw, the secret store
 * and the log. The tests cover start-up reads of a stored session, e-mail sign-in, sign-up and
 * reset, sign-out, and browser sign-in with PKCE and a state check. They also cover rate-limit
 * wording, Retry-After parsing, keeping secrets out of the log, and the focus-session record's
 * JSON and insert. Responses are used in queue order, so each one is enqueued before the call that
 * uses it.
 */
#include "backend_fixture.h"
#include "support/qt_printers.h"
#include "support/scoped_env.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Response = ScriptedHttpServer::Response;
using Options = BackendFixture::Options;

namespace {

// Builds a session body that expires one hour after the fixture's clock, so the manager accepts it
// without a refresh. The token names are parameters so that tests can tell sessions apart.
QJsonObject freshSession(const BackendFixture &f, const char *access = "access-1", const char *refresh = "refresh-1") {
    return sessionJson(QLatin1String(access), QLatin1String(refresh), f.now() + 3600);
}

// A one-key JSON error body, so each case can choose the field (error_description, msg, message or
// error) in which the server puts its text.
QJsonObject errorBody(const char *key, const char *text) {
    return QJsonObject{{QLatin1String(key), QLatin1String(text)}};
}

// Appends the query to the app's callback address, which is the same address that browser sign-in
// sends as redirect_to.
QUrl callback(const QString &query) {
    return QUrl(QStringLiteral("halvane://auth/callback?") + query);
}

// The state and code challenge the browser was sent with.
QString openedItem(const BackendFixture &f, const char *name) {
    // Reads from the last URL given to the browser, so it must come after a signInWithGoogle call.
    // Full decoding returns the value as the manager generated it.
    return QUrlQuery(f.opened.constLast()).queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

} // namespace

// Start-up and session

TEST(AuthManager, LaunchWithoutStoredSessionStaysSignedOutQuietlyAndSendsNothing) {
    // A default fixture has a backend configured and nothing stored, so the start-up check can
    // sign no one in and no request should leave.
    BackendFixture f;
    EXPECT_FALSE(f.auth->isAuthenticated());
    EXPECT_FALSE(f.auth->currentUser());
    EXPECT_FALSE(f.auth->errorMessage());
    EXPECT_FALSE(f.auth->isLoading());
    EXPECT_TRUE(f.server.requests().isEmpty());
}

// A secret store that counts the reads it was asked for.
class CountingSecretStore final : public SecretStore {
public:
    // Counts every read, including any the manager makes when it is built, then forwards to the
    // in-memory store. That way, values seeded through the values member are what the manager
    // finds.
    void read(const QString &key, ReadDone done) override {
        ++reads;
        values.read(key, std::move(done));
    }
    void write(const QString &key, const QByteArray &secret, Done done = {}) override {
        values.write(key, secret, std::move(done));
    }
    void remove(const QString &key, Done done = {}) override { values.remove(key, std::move(done)); }
    // Reporting a store that persists keeps the session-for-this-run notice out of these cases.
    bool keepsAcrossRuns() const override { return true; }

    // Public so that a case can seed a session before the client is built.
    InMemorySecretStore values;
    int reads = 0;
};

// What waits for the keyring's answer at start-up is told once, after isAuthenticated holds the answer, whatever the
// answer is; asked for early, the check reads the keyring at once, and the manager's own queued check adds nothing.
TEST(AuthManager, TheStartUpCheckIsToldOnceWithOrWithoutAStoredSession) {
    // Six cases cross three starts (stored session, nothing stored, no backend) with whether the
    // check is asked for before the manager's queued check runs. An unconfigured client is
    // expected never to read the keyring.
    const struct {
        const char *name;
        bool stored;
        bool configured;
        bool early;
    } cases[] = {
        {"a stored session", true, true, false},
        {"nothing stored", false, true, false},
        {"no backend", false, false, false},
        {"a stored session, asked early", true, true, true},
        {"nothing stored, asked early", false, true, true},
        {"no backend, asked early", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        ManualScheduler scheduler(clock);
        CountingSecretStore secrets;
        // The stored value is the session JSON as bytes and expires an hour after the manual
        // clock, so it counts as current and no refresh is needed.
        if (c.stored)
            secrets.values.set(
                QStringLiteral("session"),
                QJsonDocument(sessionJson(QStringLiteral("stored-access"), QStringLiteral("stored-refresh"),
                                          clock.now().toSecsSinceEpoch() + 3600))
                    .toJson());
        BackendConfig config;
        if (c.configured) {
            config.backendURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
            config.backendAnonKey = QStringLiteral("anon-key");
        }
        // The client and manager are built here rather than through the fixture, so the counting
        // store and an empty config can be passed in.
        BackendClient client(config, secrets, clock, scheduler);
        AuthManager auth(client);
        // The spy counts emissions, and the lambda records isAuthenticated at the moment of
        // emission. This shows the property is already set when listeners hear the signal.
        QSignalSpy told(&auth, &AuthManager::storedSessionChecked);
        std::optional<bool> signedInWhenTold;
        QObject::connect(&auth, &AuthManager::storedSessionChecked, &auth,
                         [&] { signedInWhenTold = auth.isAuthenticated(); });
        EXPECT_FALSE(auth.hasCheckedStoredSession());
        // Asking before the event loop runs makes the keyring read happen at once. The read count
        // is checked immediately, before any queued work.
        if (c.early) {
            auth.checkStoredSession();
            EXPECT_EQ(secrets.reads, c.configured ? 1 : 0);
        }
        // Waits up to five seconds because the store may answer asynchronously.
        ASSERT_TRUE(QTest::qWaitFor([&] { return auth.hasCheckedStoredSession(); }, 5000));
        QCoreApplication::processEvents(); // whatever was queued at construction has run too
        auth.checkStoredSession();         // and a later ask does nothing
        QCoreApplication::processEvents();
        // One emission in total, across the early ask, the check queued at construction and the
        // late ask.
        EXPECT_EQ(told.size(), 1);
        EXPECT_EQ(signedInWhenTold, c.stored);
        EXPECT_EQ(auth.isAuthenticated(), c.stored);
        // A single read in total shows that the queued check and the late ask reused the first
        // answer instead of reading again.
        EXPECT_EQ(secrets.reads, c.configured ? 1 : 0);
    }
}

TEST(AuthManager, StoredSessionSurvivesARestartWithoutARoundTrip) {
    // The stored session has an hour left, so it is used as it is.
    BackendFixture f(BackendFixture::withStoredSession(3600));
    EXPECT_TRUE(f.auth->isAuthenticated());
    ASSERT_TRUE(f.auth->currentUser());
    // The user comes from the stored session itself, and the empty request list shows that no
    // server call was needed.
    EXPECT_EQ(f.auth->currentUser()->id, QUuid::fromString(userId));
    EXPECT_EQ(f.auth->currentUser()->email, QStringLiteral("diver@example.org"));
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST(AuthManager, ExpiredSessionIsRefreshedOnceForEveryoneWaiting) {
    // Here the stored session has only ten seconds left and is refreshed at start-up. The single
    // queued answer is an empty object, which is not a readable session.
    BackendFixture f(BackendFixture::withStoredSession(10, {Response::json(200, {})}));
    // Both start-up checks shared one refresh; the unreadable answer signed nobody in.
    ASSERT_EQ(f.server.requests().size(), 1);
    const auto &refresh = f.server.requests().constFirst();
    EXPECT_EQ(refresh.path, QStringLiteral("/auth/v1/token"));
    EXPECT_EQ(refresh.query, QStringLiteral("grant_type=refresh_token"));
    EXPECT_EQ(refresh.json().value(QStringLiteral("refresh_token")).toString(), QStringLiteral("stored-refresh"));
    EXPECT_FALSE(f.auth->isAuthenticated());

    // A valid refresh answer for the next check. The new refresh token then replaces the old one
    // in the secret store.
    f.server.enqueue(Response::json(200, freshSession(f, "access-2", "refresh-2")));
    f.run([&](auto done) { f.auth->checkSession(done); });
    EXPECT_TRUE(f.auth->isAuthenticated());
    EXPECT_EQ(f.storedSession().value(QStringLiteral("refresh_token")).toString(), QStringLiteral("refresh-2"));
}

TEST(AuthManager, RefreshRejectedByTheServerDropsTheStoredSessionButANetworkFailureKeepsIt) {
    {
        // The stored session expired five seconds ago, so start-up refreshes it. A 400 means the
        // server refused the token, so the stored copy is removed.
        BackendFixture f(BackendFixture::withStoredSession(
            -5, {Response::json(400, errorBody("error_description", "Invalid Refresh Token"))}));
        EXPECT_FALSE(f.auth->isAuthenticated());
        EXPECT_FALSE(f.secrets.values().contains(QStringLiteral("session")));
    }
    {
        // A dropped connection says nothing about the token's validity. The session therefore
        // stays stored for a later attempt, while the manager reports being signed out.
        BackendFixture f(BackendFixture::withStoredSession(-5, {Response::drop()}));
        EXPECT_FALSE(f.auth->isAuthenticated());
        EXPECT_FALSE(f.auth->currentUser());
        EXPECT_TRUE(f.secrets.values().contains(QStringLiteral("session")));
    }
}

TEST(AuthManager, GetAccessTokenWhileSignedOutReturnsNothingAndChangesNoProperty) {
    BackendFixture f;
    // One spy per property. A total of zero afterwards means that asking for a token while signed
    // out emits no change signal at all.
    QSignalSpy authenticated(f.auth.get(), &AuthManager::isAuthenticatedChanged);
    QSignalSpy user(f.auth.get(), &AuthManager::currentUserChanged);
    QSignalSpy loading(f.auth.get(), &AuthManager::isLoadingChanged);
    QSignalSpy message(f.auth.get(), &AuthManager::errorMessageChanged);
    // The outer optional records that the callback ran. The inner optional is the token, which is
    // expected to be empty.
    std::optional<std::optional<QString>> token;
    f.auth->getAccessToken([&](std::optional<QString> t) { token = t; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return token.has_value(); }));
    EXPECT_FALSE(token->has_value());
    EXPECT_EQ(authenticated.count() + user.count() + loading.count() + message.count(), 0);
    EXPECT_TRUE(f.log.contains(QStringLiteral("❌ Failed to get access token: Auth session missing!")));
    EXPECT_TRUE(f.server.requests().isEmpty());
}

// E-mail sign-in, sign-up and reset

TEST(AuthManager, SignInSendsTheTypedCredentialsAndSignsIn) {
    BackendFixture f;
    f.server.enqueue(Response::json(200, freshSession(f)));
    QSignalSpy loading(f.auth.get(), &AuthManager::isLoadingChanged);
    // The leading space in the e-mail and the space inside the password are checked below. They
    // show that input is sent as typed, without trimming.
    f.run([&](auto done) { f.auth->signIn(QStringLiteral(" diver@example.org"), QStringLiteral("pa ss"), done); });

    ASSERT_EQ(f.server.requests().size(), 1);
    const auto &request = f.server.requests().constFirst();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/auth/v1/token"));
    EXPECT_EQ(request.query, QStringLiteral("grant_type=password"));
    // The configured anon key travels in the apikey header.
    EXPECT_EQ(request.header("apikey"), QByteArray("anon-key"));
    EXPECT_EQ(request.json().value(QStringLiteral("email")).toString(), QStringLiteral(" diver@example.org"));
    EXPECT_EQ(request.json().value(QStringLiteral("password")).toString(), QStringLiteral("pa ss"));

    EXPECT_TRUE(f.auth->isAuthenticated());
    EXPECT_EQ(f.auth->currentUser()->id, QUuid::fromString(userId));
    EXPECT_FALSE(f.auth->isLoading());
    // Exactly two changes: loading switches on when the call starts and off when it ends.
    EXPECT_EQ(loading.count(), 2);
    // A successful sign-in writes the session into the secret store, which the fixture reads back
    // here.
    EXPECT_EQ(f.storedSession().value(QStringLiteral("access_token")).toString(), QStringLiteral("access-1"));
}

TEST(AuthManager, WithoutAKeyringTheSessionForThisRunIsToldOnceARun) {
    BackendFixture f;
    // A store that does not persist leads to the notice that the session lasts only for this run.
    f.secrets.persistent = false;
    QSignalSpy notice(f.auth.get(), &AuthManager::sessionForThisRunNoticeChanged);
    EXPECT_FALSE(f.auth->showsSessionForThisRunNotice());
    f.server.enqueue(Response::json(200, freshSession(f)));
    f.run([&](auto done) { f.auth->signIn(QStringLiteral("diver@example.org"), QStringLiteral("pw"), done); });
    // Waits because the notice may be raised after the sign-in's done callback.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.auth->showsSessionForThisRunNotice(); }, 2000));
    EXPECT_EQ(notice.count(), 1);
    f.auth->acknowledgeSessionForThisRun();
    EXPECT_FALSE(f.auth->showsSessionForThisRunNotice());
    // Signing out and in again in the same run says nothing more.
    f.server.enqueue(Response::text(204, {}));
    f.run([&](auto done) { f.auth->signOut(done); });
    f.server.enqueue(Response::json(200, freshSession(f)));
    f.run([&](auto done) { f.auth->signIn(QStringLiteral("diver@example.org"), QStringLiteral("pw"), done); });
    QTest::qWait(50);
    EXPECT_TRUE(f.auth->isAuthenticated());
    EXPECT_FALSE(f.auth->showsSessionForThisRunNotice());
    // Two emissions: the notice is raised once and cleared once by the acknowledgement. The second
    // sign-in in the same run raises nothing.
    EXPECT_EQ(notice.count(), 2);
}

TEST(AuthManager, WithAKeyringNothingIsTold) {
    // The default store persists, so the notice must never appear.
    BackendFixture f;
    f.server.enqueue(Response::json(200, freshSession(f)));
    f.run([&](auto done) { f.auth->signIn(QStringLiteral("diver@example.org"), QStringLiteral("pw"), done); });
    // The short wait gives a late notice time to arrive before the check.
    QTest::qWait(50);
    EXPECT_TRUE(f.auth->isAuthenticated());
    EXPECT_FALSE(f.auth->showsSessionForThisRunNotice());
}

TEST(AuthManager, FailedOperationsShowTheServersBestTextAndEndLoading) {
    struct Case {
        Response response;
        QString expected;
    };
    // Each case pairs a server answer with the expected message. A known phrase is mapped to help
    // text, and msg or error text is shown as sent. A 429 is wrapped in rate-limit wording, and a
    // non-JSON body falls back to the status code. A well-formed body whose token is a number
    // counts as unreadable. The last two cases only require that some message is set.
    const QList<Case> cases = {
        // The service's words, and what to try next.
        {Response::json(400, errorBody("error_description", "Invalid login credentials")),
         QStringLiteral("Wrong email or password: try again.")},
        {Response::json(422, errorBody("msg", "User already registered")), QStringLiteral("User already registered")},
        {Response::json(429, errorBody("message", "Too many requests")),
         QStringLiteral("The account server is turning attempts away for now (“Too many requests”). Wait a little, "
                        "then try again.")},
        {Response::json(400, errorBody("error", "invalid_grant")), QStringLiteral("invalid_grant")},
        {Response::text(502, "<html>Bad gateway</html>"), QStringLiteral("The server answered with status 502.")},
        {Response::json(200, QJsonObject{{QStringLiteral("access_token"), 7}}),
         QStringLiteral("The server sent an unreadable answer.")},
        {Response::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n{\"acc"), QString()}, // cut short
        {Response::drop(), QString()},
    };
    for (const Case &c : cases) {
        BackendFixture f;
        f.server.enqueue(c.response);
        f.run([&](auto done) { f.auth->signIn(QStringLiteral("a@b.c"), QStringLiteral("pw"), done); });
        // The streamed expected text names the failing case if no message was set.
        ASSERT_TRUE(f.auth->errorMessage()) << c.expected.toStdString();
        // A failure is never marked as a notice. Notices are for outcomes such as the sign-up
        // confirmation mail.
        EXPECT_FALSE(f.auth->isNotice());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(*f.auth->errorMessage(), c.expected);
        }
        EXPECT_FALSE(f.auth->isAuthenticated());
        EXPECT_FALSE(f.auth->isLoading());
        // No session may be stored after any failed sign-in.
        EXPECT_FALSE(f.secrets.values().contains(QStringLiteral("session")));
    }
}

// A refusal for too many attempts says what happened, keeps the server's words and tells when to try again: at once,
// a count of seconds while it is short, else minutes (hours from two on) and the local clock time, each rounded up so
// that trying at it is never too early. The clock is half an hour off UTC, so a time shown in UTC cannot pass.
TEST(AuthManager, ARateLimitSaysWhatHappenedAndWhenToTryAgain) {
    // In POSIX TZ syntax this zone runs five and a half hours ahead of UTC. Every expected clock
    // time therefore differs from UTC in its minutes, so a mix-up between zones shows.
    const ScopedEnv zone("TZ", "IST-5:30");
    const QDateTime now(QDate(2026, 1, 20), QTime(8, 31, 10), Qt::UTC); // 14:01:10 on the user's clock
    const QDateTime nowAndAHalf = now.addMSecs(500);
    const QString cause =
        QStringLiteral("The account server is turning attempts away for now (“Request rate limit reached”).");
    // Worked minutes cases. For 61 s, the minute count rounds up from 1.02 to 2, and 14:01:10 plus
    // 61 s is 14:02:11, which rounds up to 14:03. For 195 s, 3.25 minutes becomes 4, and 14:04:25
    // becomes 14:05. For 230 s the time lands exactly on 14:05:00 and is kept, but half a second
    // later it becomes 14:06. No value gives the vague advice, zero says now, and up to 60 s is
    // given in seconds.
    const struct {
        std::optional<qint64> retryAfter;
        QString then;
        QDateTime at;
    } cases[] = {
        {std::nullopt, QStringLiteral(" Wait a little, then try again."), now},
        {0, QStringLiteral(" You can try again now."), now},
        {1, QStringLiteral(" Try again in 1 second."), now},
        {60, QStringLiteral(" Try again in 60 seconds."), now},
        {61, QStringLiteral(" Try again in 2 minutes, at 14:03."), now},
        {195, QStringLiteral(" Try again in 4 minutes, at 14:05."), now},
        {230, QStringLiteral(" Try again in 4 minutes, at 14:05."), now},         // 14:05:00 exactly
        {230, QStringLiteral(" Try again in 4 minutes, at 14:06."), nowAndAHalf}, // half a second past 14:05
        {7140, QStringLiteral(" Try again in 119 minutes, at 16:01."), now},
        {7200, QStringLiteral(" Try again in 2 hours, at 16:02."), now},
        {7201, QStringLiteral(" Try again in 3 hours, at 16:02."), now}, // 121 minutes
        {24 * 3600, QStringLiteral(" Try again in 24 hours, at 14:02."), now},
    };
    // Worked hours cases. 7140 s is 119 minutes, still under two hours, so it is shown in minutes,
    // and 16:00:10 rounds up to 16:01. 7200 s is two hours, and 16:01:10 gives 16:02. 7201 s
    // rounds up to 3 hours while the time still rounds to 16:02. 24 hours lands on 14:01:10 the
    // next day and is shown as 14:02.
    for (const auto &c : cases)
        EXPECT_EQ(AuthManager::rateLimitMessage(QStringLiteral("Request rate limit reached"), c.retryAfter, c.at),
                  cause + c.then)
            << c.retryAfter.value_or(-1) << " s from " << c.at.toString(Qt::ISODateWithMs).toStdString();
}

// Whole seconds of any length (a count past any integer type waits the longest, never not at all), or an HTTP date.
TEST(AuthManager, RetryAfterIsReadAsSecondsOrAsADateAndRoundedUp) {
    // The current time carries half a second, so the date 07:28:00 below is 149.5 s away and
    // rounds up to 150.
    const QDateTime now(QDate(2026, 10, 21), QTime(7, 25, 30, 500), Qt::UTC);
    EXPECT_EQ(BackendClient::parseRetryAfter("195", now), 195);
    EXPECT_EQ(BackendClient::parseRetryAfter(" 0 ", now), 0);
    EXPECT_EQ(BackendClient::parseRetryAfter("Wed, 21 Oct 2026 07:28:00 GMT", now), 150);
    // A date already in the past gives zero, not a negative wait.
    EXPECT_EQ(BackendClient::parseRetryAfter("Wed, 21 Oct 2026 07:00:00 GMT", now), 0); // already past
    // Any count above a day is capped at 24 hours, including counts too large for 64 bits, so a
    // huge value never turns into no wait.
    EXPECT_EQ(BackendClient::parseRetryAfter("9999999", now), 24 * 3600);
    EXPECT_EQ(BackendClient::parseRetryAfter("99999999999999999999", now), 24 * 3600);
    EXPECT_EQ(BackendClient::parseRetryAfter("18446744073709551616", now), 24 * 3600); // 2^64
    // Leading zeros do not count toward overflow; the value is still 195.
    EXPECT_EQ(BackendClient::parseRetryAfter("00000000000000000195", now), 195);
    // Text that is neither a count nor an HTTP date, and a count with a sign, both give no value.
    EXPECT_EQ(BackendClient::parseRetryAfter("soon", now), std::nullopt);
    EXPECT_EQ(BackendClient::parseRetryAfter("-5", now), std::nullopt);
}

// The local account server's refusal as it comes, through sign-in, sign-up and the reset request alike.
TEST(AuthManager, TheServersRateLimitIsShownWithItsRetryAfter) {
    // Carries the same text under msg and message, plus a code. The Retry-After header is added
    // next.
    Response limited =
        Response::json(429, QJsonObject{{QStringLiteral("code"), QStringLiteral("over_request_rate_limit")},
                                        {QStringLiteral("msg"), QStringLiteral("Request rate limit reached")},
                                        {QStringLiteral("message"), QStringLiteral("Request rate limit reached")}});
    limited.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("195")));
    BackendFixture f;
    // The expected text comes from the same helper with the fixture clock. This checks that each
    // operation passes the header's 195 s through to the message, rather than checking the wording
    // again.
    const QString expected =
        AuthManager::rateLimitMessage(QStringLiteral("Request rate limit reached"), 195, f.clock.now());
    // Three operations run in turn on one fixture. Each one uses up a response, so the response is
    // enqueued again every round.
    const std::function<void(AuthManager::Done)> operations[] = {
        [&](AuthManager::Done done) { f.auth->signIn(QStringLiteral("a@b.c"), QStringLiteral("pw"), done); },
        [&](AuthManager::Done done) { f.auth->signUp(QStringLiteral("a@b.c"), QStringLiteral("pw1234"), done); },
        [&](AuthManager::Done done) { f.auth->resetPassword(QStringLiteral("a@b.c"), done); },
    };
    for (const auto &operation : operations) {
        f.server.enqueue(limited);
        f.run(operation);
        EXPECT_EQ(f.auth->errorMessage(), expected);
        EXPECT_FALSE(f.auth->isNotice());
        EXPECT_FALSE(f.auth->isLoading());
    }
}

TEST(AuthManager, SignUpWithASessionSignsInAndWithOnlyAUserAsksForConfirmation) {
    BackendFixture f;
    // A body with user fields but no tokens, which the manager treats as needing e-mail
    // confirmation.
    f.server.enqueue(Response::json(200, QJsonObject{{QStringLiteral("id"), userId},
                                                     {QStringLiteral("email"), QStringLiteral("new@example.org")}}));
    f.run([&](auto done) { f.auth->signUp(QStringLiteral("new@example.org"), QStringLiteral("secret1"), done); });
    EXPECT_EQ(f.server.requests().constLast().path, QStringLiteral("/auth/v1/signup"));
    EXPECT_EQ(f.auth->errorMessage(), QStringLiteral("Please check your email to confirm your account."));
    EXPECT_TRUE(f.auth->isNotice());
    EXPECT_FALSE(f.auth->isAuthenticated());
    EXPECT_FALSE(f.auth->isLoading());

    // A full session in answer to sign-up signs the user in directly.
    f.server.enqueue(Response::json(200, freshSession(f)));
    f.run([&](auto done) { f.auth->signUp(QStringLiteral("new@example.org"), QStringLiteral("secret1"), done); });
    EXPECT_FALSE(f.auth->errorMessage()); // cleared at the start of the operation
    EXPECT_TRUE(f.auth->isAuthenticated());
}

TEST(AuthManager, PasswordResetReportsTheMailAsANoticeOrTheFailure) {
    BackendFixture f;
    // A success with an empty body is enough for the reset request.
    f.server.enqueue(Response::json(200, {}));
    f.run([&](auto done) { f.auth->resetPassword(QStringLiteral("diver@example.org"), done); });
    EXPECT_EQ(f.server.requests().constLast().path, QStringLiteral("/auth/v1/recover"));
    EXPECT_EQ(f.server.requests().constLast().json().value(QStringLiteral("email")).toString(),
              QStringLiteral("diver@example.org"));
    // This peer listens on this machine, as the local account server does: no mail goes out, and the notice says
    // so and what to do instead.
    EXPECT_EQ(f.auth->errorMessage(), AuthManager::localResetNotice);
    EXPECT_TRUE(f.auth->isNotice());

    f.server.enqueue(Response::json(500, errorBody("msg", "Error sending recovery email")));
    f.run([&](auto done) { f.auth->resetPassword(QStringLiteral("diver@example.org"), done); });
    EXPECT_EQ(f.auth->errorMessage(), QStringLiteral("Error sending recovery email"));
    EXPECT_FALSE(f.auth->isNotice());
    EXPECT_FALSE(f.auth->isLoading());

    // Only the backend URL is set, so the notice is chosen from the address alone. A remote host
    // gets the mail-sent text, and the fixture's local server gets the local notice.
    BackendConfig hosted;
    hosted.backendURL = QUrl(QStringLiteral("https://project.supabase.co"));
    EXPECT_EQ(AuthManager::resetNotice(hosted), QStringLiteral("Password reset email sent. Check your inbox."));
    EXPECT_EQ(AuthManager::resetNotice(f.client->config()), AuthManager::localResetNotice);
    EXPECT_TRUE(AuthManager::localResetNotice.startsWith(QStringLiteral("No email was sent")));
}

// Sign-out

TEST(AuthManager, SignOutEndsEverySessionOnTheServerAndForgetsTheLocalOne) {
    // A session with an hour left, plus a 204 answer for the logout call.
    BackendFixture f(BackendFixture::withStoredSession(3600, {Response::text(204, {})}));
    ASSERT_TRUE(f.auth->isAuthenticated());
    f.run([&](auto done) { f.auth->signOut(done); });
    const auto &request = f.server.requests().constLast();
    EXPECT_EQ(request.path, QStringLiteral("/auth/v1/logout"));
    // Global scope asks the server to end the user's sessions everywhere. The bearer is the stored
    // access token.
    EXPECT_EQ(request.query, QStringLiteral("scope=global"));
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer stored-access"));
    EXPECT_FALSE(f.auth->isAuthenticated());
    EXPECT_FALSE(f.auth->currentUser());
    EXPECT_FALSE(f.auth->errorMessage());
    EXPECT_FALSE(f.secrets.values().contains(QStringLiteral("session")));
}

TEST(AuthManager, FailedSignOutStillSignsOutLocallyAndReportsTheServerFailure) {
    // A server error and a dropped connection must both lead to a local sign-out.
    for (const Response &failure : {Response::json(500, errorBody("msg", "Database unavailable")), Response::drop()}) {
        BackendFixture f(BackendFixture::withStoredSession(3600, {failure}));
        ASSERT_TRUE(f.auth->isAuthenticated());
        f.run([&](auto done) { f.auth->signOut(done); });
        EXPECT_FALSE(f.auth->isAuthenticated());
        EXPECT_FALSE(f.auth->currentUser());
        // Only the message's presence is checked, because its text differs between the two
        // failures.
        EXPECT_TRUE(f.auth->errorMessage());
        EXPECT_FALSE(f.secrets.values().contains(QStringLiteral("session")));

        // Nothing lingers: the next launch finds no session.
        f.run([&](auto done) { f.auth->checkSession(done); });
        EXPECT_FALSE(f.auth->isAuthenticated());
    }
}

TEST(AuthManager, SignOutWithAnExpiredSessionAndNoServerStillSignsOutAndSaysSo) {
    // Two drops are queued, and the first is used up by the start-up refresh of the expired
    // session.
    BackendFixture f(BackendFixture::withStoredSession(-5, {Response::drop(), Response::drop()}));
    EXPECT_FALSE(f.auth->isAuthenticated()); // the refresh at start-up could not reach the server
    f.run([&](auto done) { f.auth->signOut(done); });
    EXPECT_TRUE(f.auth->errorMessage());
    EXPECT_FALSE(f.secrets.values().contains(QStringLiteral("session")));
}

TEST(AuthManager, SignOutWithNothingLeftToEndSucceedsWithoutAMessageOrARequest) {
    // Nothing stored; and a stored session whose refresh the server turned down at start-up.
    const QList<BackendFixture::Options> starts = {
        BackendFixture::Options{},
        BackendFixture::withStoredSession(
            -5, {Response::json(400, QJsonObject{{QStringLiteral("code"), QStringLiteral("refresh_token_not_found")},
                                                 {QStringLiteral("message"),
                                                  QStringLiteral("Invalid Refresh Token: Refresh Token Not Found")}})}),
    };
    for (const BackendFixture::Options &start : starts) {
        BackendFixture f(start);
        const qsizetype requestsBefore = f.server.requests().size();
        ASSERT_FALSE(f.auth->isAuthenticated());
        f.run([&](auto done) { f.auth->signOut(done); });
        // value_or turns any unexpected message into readable text in the failure output.
        EXPECT_EQ(f.auth->errorMessage().value_or(QStringLiteral("(none)")).toStdString(), "(none)");
        EXPECT_FALSE(f.auth->isAuthenticated());
        // Comparing with the count taken before sign-out ignores the refresh request that the
        // second start made.
        EXPECT_EQ(f.server.requests().size(), requestsBefore);
    }
}

// Google sign-in

TEST(AuthManager, GoogleSignInOpensTheBrowserWithPkceAndCompletesFromTheCallback) {
    BackendFixture f;
    // Called without a done callback, the flow stays loading until a callback URL arrives.
    f.auth->signInWithGoogle();
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_TRUE(f.auth->isLoading());
    const QUrl opened = f.opened.constFirst();
    EXPECT_EQ(opened.path(), QStringLiteral("/auth/v1/authorize"));
    const QUrlQuery query(opened);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("provider")), QStringLiteral("google"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded),
              QStringLiteral("halvane://auth/callback"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("s256"));
    const QString state = openedItem(f, "state");
    const QString challenge = openedItem(f, "code_challenge");
    // A lower bound on the length of the generated state.
    EXPECT_GE(state.size(), 32);

    f.server.enqueue(Response::json(200, freshSession(f, "google-access", "google-refresh")));
    // The state must match the one sent to the browser. A foreign state is refused without a
    // request, as the next test shows.
    f.run([&](auto done) { f.auth->handleOAuthCallback(callback("code=the-code&state=" + state), done); });
    ASSERT_EQ(f.server.requests().size(), 1);
    const auto &exchange = f.server.requests().constFirst();
    EXPECT_EQ(exchange.query, QStringLiteral("grant_type=pkce"));
    EXPECT_EQ(exchange.json().value(QStringLiteral("auth_code")).toString(), QStringLiteral("the-code"));
    // Recomputes the challenge from the verifier sent in the exchange, using SHA-256 and then
    // base64url without padding. Equality shows that the token request carries the secret behind
    // the challenge the browser was given.
    const QByteArray verifier = exchange.json().value(QStringLiteral("code_verifier")).toString().toLatin1();
    EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)),
              challenge);

    // Loading may end after the done callback, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.auth->isLoading(); }));
    EXPECT_TRUE(f.auth->isAuthenticated());
    EXPECT_FALSE(f.auth->isLoading());
    // The log shows the callback address without its query, so the code and state stay out of it.
    EXPECT_TRUE(f.log.contains(QStringLiteral("🔗 Processing OAuth callback URL: halvane://auth/callback")));
    EXPECT_TRUE(f.log.contains(QStringLiteral("✅ OAuth session established: ") + userId));
}

TEST(AuthManager, CallbacksThisProcessDidNotStartAreRejectedWithoutARequest) {
    BackendFixture f;
    f.auth->signInWithGoogle();
    const QString state = openedItem(f, "state");
    // Each forged URL differs from a genuine callback in exactly one way.
    const QList<QUrl> forged = {
        callback(QStringLiteral("code=c")),                                    // no state
        callback(QStringLiteral("code=c&state=someone-elses-state")),          // foreign state
        QUrl(QStringLiteral("halvane://evil/callback?code=c&state=") + state), // not the callback address
        QUrl(QStringLiteral("halvane://auth/c?state=") + state),               // a code in the path
    };
    // What each logs: the callback address without its query, and no host or path but the redirect's own.
    const QStringList logged = {
        QStringLiteral("halvane://auth/callback"),
        QStringLiteral("halvane://auth/callback"),
        QStringLiteral("halvane://…"),
        QStringLiteral("halvane://auth/…"),
    };
    for (qsizetype i = 0; i < forged.size(); ++i) {
        const QUrl &url = forged.at(i);
        // Cleared each round so that the first logged line belongs to this callback.
        f.log.clear();
        f.run([&](auto done) { f.auth->handleOAuthCallback(url, done); });
        EXPECT_TRUE(f.auth->errorMessage()) << url.toString().toStdString();
        EXPECT_FALSE(f.auth->isAuthenticated());
        EXPECT_EQ(f.log.lines().value(0), QStringLiteral("🔗 Processing OAuth callback URL: ") + logged.at(i));
    }
    EXPECT_TRUE(f.server.requests().isEmpty());

    // The genuine callback still works once, and only once.
    f.server.enqueue(Response::json(200, freshSession(f)));
    // The first genuine callback exchanges the code. The replay with the same state sends nothing,
    // as the single request shows, because the state has been used up.
    f.run([&](auto done) { f.auth->handleOAuthCallback(callback("code=c&state=" + state), done); });
    EXPECT_TRUE(f.auth->isAuthenticated());
    f.run([&](auto done) { f.auth->handleOAuthCallback(callback("code=c&state=" + state), done); });
    EXPECT_EQ(f.server.requests().size(), 1);
}

TEST(AuthManager, RejectedCallbackKeepsAnEarlierMessageUntilItEnds) {
    BackendFixture f;
    // Starts a browser flow and leaves it pending while an e-mail sign-in fails.
    f.auth->signInWithGoogle();
    const QString state = openedItem(f, "state");
    f.server.enqueue(Response::json(400, errorBody("error_description", "Invalid login credentials")));
    f.run([&](auto done) { f.auth->signIn(QStringLiteral("a@b.c"), QStringLiteral("x"), done); });
    ASSERT_EQ(f.auth->errorMessage(), AuthManager::invalidCredentialsHelp);

    f.server.enqueue(Response::json(400, errorBody("error_description", "Code expired")));
    bool done = false;
    // Called directly rather than through f.run, so the loading state and message can be checked
    // while the exchange is in flight.
    f.auth->handleOAuthCallback(callback("code=c&state=" + state), [&] { done = true; });
    EXPECT_TRUE(f.auth->isLoading());
    // The earlier message stays visible during the exchange and is replaced only once the exchange
    // fails.
    EXPECT_EQ(f.auth->errorMessage(), AuthManager::invalidCredentialsHelp);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
    EXPECT_EQ(f.auth->errorMessage(), QStringLiteral("Code expired"));
    EXPECT_FALSE(f.auth->isLoading());
    EXPECT_FALSE(f.auth->isAuthenticated());
    EXPECT_TRUE(f.log.anyContains(QStringLiteral("❌ OAuth callback error: ")));
}

TEST(AuthManager, ProviderErrorIsShownButItsTextAndTheQueryStayOutOfTheLog) {
    BackendFixture f;
    f.auth->signInWithGoogle();
    const QString state = openedItem(f, "state");
    f.run([&](auto done) {
        // The provider's error and error_description arrive in the query. The fragment is added to
        // check that it also stays out of the log.
        f.auth->handleOAuthCallback(
            callback("error=access_denied&error_description=User%20said%20no%20secret-xyz&state=" + state + "#frag"),
            done);
    });
    EXPECT_EQ(f.auth->errorMessage(), QStringLiteral("User said no secret-xyz"));
    EXPECT_FALSE(f.auth->isLoading());
    EXPECT_FALSE(f.auth->isAuthenticated());
    // Every logged line is checked for the description, the error code, the state and the
    // fragment.
    for (const QString &line : f.log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret-xyz"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("access_denied"))) << line.toStdString();
        EXPECT_FALSE(line.contains(state)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("frag"))) << line.toStdString();
    }
}

TEST(AuthManager, GoogleSignInEndsWhenTheBrowserCannotOpenOrNeverComesBack) {
    {
        BackendFixture f;
        // When the browser cannot be opened, the flow ends at once with its own message.
        f.browserOpens = false;
        f.run([&](auto done) { f.auth->signInWithGoogle(done); });
        EXPECT_EQ(f.auth->errorMessage(), QStringLiteral("The web browser could not be opened."));
        EXPECT_FALSE(f.auth->isLoading());
    }
    {
        BackendFixture f;
        // Sets a deadline, then advances the manual scheduler by exactly that amount, so the
        // deadline passes without any real waiting.
        f.client->setBrowserSignInTimeout(300);
        f.auth->signInWithGoogle();
        const QString state = openedItem(f, "state");
        EXPECT_TRUE(f.auth->isLoading());
        f.scheduler.advance(300);
        EXPECT_FALSE(f.auth->isLoading());
        EXPECT_TRUE(f.auth->errorMessage());
        // A late callback for the abandoned flow is no longer accepted.
        f.run([&](auto done) { f.auth->handleOAuthCallback(callback("code=c&state=" + state), done); });
        EXPECT_FALSE(f.auth->isAuthenticated());
        EXPECT_TRUE(f.server.requests().isEmpty());
    }
}

// No secrets in the log

TEST(AuthManager, NoTokenPasswordOrCallbackQueryEverReachesTheLog) {
    // The session expired one second ago, so start-up refreshes it with the queued answer. Every
    // token, code and password here uses a prefix that the log scan below looks for.
    BackendFixture f(BackendFixture::withStoredSession(
        -1, {Response::json(
                200, sessionJson(QStringLiteral("tok-refreshed"), QStringLiteral("ref-refreshed"), 2000000000))}));
    f.server.enqueue(
        Response::json(200, sessionJson(QStringLiteral("tok-password"), QStringLiteral("ref-password"), 2000000000)));
    f.run([&](auto done) { f.auth->signIn(QStringLiteral("a@b.c"), QStringLiteral("pw-hunter2"), done); });
    f.auth->signInWithGoogle();
    const QString state = openedItem(f, "state");
    f.server.enqueue(
        Response::json(200, sessionJson(QStringLiteral("tok-google"), QStringLiteral("ref-google"), 2000000000)));
    f.run([&](auto done) { f.auth->handleOAuthCallback(callback("code=code-abc&state=" + state), done); });
    // A replay of the used state, to check that the refusal path does not log the code either.
    f.run([&](auto done) { f.auth->handleOAuthCallback(callback("code=code-def&state=" + state), done); });
    // A failing sign-out, so that error logging is covered too.
    f.server.enqueue(Response::json(500, errorBody("msg", "down")));
    f.run([&](auto done) { f.auth->signOut(done); });
    std::optional<QString> token;
    bool got = false;
    // Asked after sign-out, so the missing-session path also writes to the log.
    f.auth->getAccessToken([&](std::optional<QString> t) {
        token = t;
        got = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return got; }));

    ASSERT_FALSE(f.log.lines().isEmpty());
    // The state and anon key are scanned for along with the tokens, password and codes.
    for (const QString &secret : {QStringLiteral("tok-"), QStringLiteral("ref-"), QStringLiteral("stored-access"),
                                  QStringLiteral("stored-refresh"), QStringLiteral("hunter2"), QStringLiteral("code-"),
                                  state, QStringLiteral("anon-key")})
        EXPECT_FALSE(f.log.anyContains(secret)) << secret.toStdString();
}

// Without a backend

TEST(AuthManager, WithoutABackendNothingLeavesTheMachine) {
    // The fixture has no backend URL or key, so every operation must end locally.
    BackendFixture f(BackendFixture::withoutBackend());
    f.run([&](auto done) { f.auth->signIn(QStringLiteral("a@b.c"), QStringLiteral("pw"), done); });
    // Only the first message is checked. The other operations just must not send a request or open
    // the browser.
    EXPECT_EQ(f.auth->errorMessage(), QStringLiteral("No backend is configured."));
    f.run([&](auto done) { f.auth->signUp(QStringLiteral("a@b.c"), QStringLiteral("pw"), done); });
    f.run([&](auto done) { f.auth->resetPassword(QStringLiteral("a@b.c"), done); });
    f.run([&](auto done) { f.auth->signInWithGoogle(done); });
    f.run([&](auto done) { f.auth->signOut(done); });
    EXPECT_FALSE(f.auth->isAuthenticated());
    EXPECT_FALSE(f.auth->isLoading());
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_TRUE(f.server.requests().isEmpty());
}

// The dive record

TEST(FocusSessionRecord, WritesThirteenKeysWithoutAnAnchorAndZonedDates) {
    // Only some fields are set. The rest keep their defaults and still count toward the 13 keys.
    AuthManager::FocusSessionRecord record;
    record.id = QUuid::fromString(QStringLiteral("{6f1d2c3b-4a5e-4f60-8a9b-0c1d2e3f4a5b}"));
    record.user_id = QUuid::fromString(userId);
    record.ended_at = QDateTime(QDate(2026, 1, 31), QTime(9, 15, 0, 250), Qt::UTC);
    record.started_at = record.ended_at.addSecs(-1500);
    record.duration_seconds = 1500;
    record.blocked_apps = {QStringLiteral("Slack")};
    const QJsonObject json = record.toJson();
    EXPECT_EQ(json.size(), 13);
    EXPECT_FALSE(json.contains(QStringLiteral("anchor_text")));
    // Written in UTC with milliseconds and a Z suffix.
    EXPECT_EQ(json.value(QStringLiteral("ended_at")).toString(), QStringLiteral("2026-01-31T09:15:00.250Z"));
    // 1500 s before 09:15:00.250 is 08:50:00.250.
    EXPECT_EQ(json.value(QStringLiteral("started_at")).toString(), QStringLiteral("2026-01-31T08:50:00.250Z"));
    EXPECT_EQ(json.value(QStringLiteral("user_id")).toString(), userId);
    // A list that was never set is written as an empty array, not left out.
    EXPECT_EQ(json.value(QStringLiteral("blocked_sites")).toArray().size(), 0);

    // A local-time instant is written as the same moment in UTC.
    record.ended_at = QDateTime(QDate(2026, 1, 31), QTime(10, 15, 0, 250), QTimeZone(3600));
    record.anchor_text = QStringLiteral("Write the report");
    EXPECT_EQ(record.toJson().value(QStringLiteral("ended_at")).toString(), QStringLiteral("2026-01-31T09:15:00.250Z"));
    EXPECT_EQ(record.toJson().size(), 14);
}

TEST(FocusSessionRecord, InsertGoesOutAsTheSignedInUserAndReportsFailures) {
    BackendFixture f(BackendFixture::withStoredSession(3600));
    AuthManager::FocusSessionRecord record;
    record.id = QUuid::createUuid();
    record.user_id = f.auth->currentUser()->id;
    // Both times are the same instant, since only the request's shape is checked here.
    record.started_at = record.ended_at = f.clock.now();

    // A 201 with an empty body, matching the return=minimal preference.
    f.server.enqueue(Response::text(201, {}));
    std::optional<BackendDone> result;
    // The manager's client sends the insert with the signed-in session's access token.
    f.auth->supabase().insert(QStringLiteral("focus_sessions"), record.toJson(), [&](BackendDone r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(result->ok());
    const auto &request = f.server.requests().constLast();
    EXPECT_EQ(request.path, QStringLiteral("/rest/v1/focus_sessions"));
    EXPECT_EQ(request.header("prefer"), QByteArray("return=minimal"));
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer stored-access"));
    EXPECT_EQ(request.json(), record.toJson());

    result.reset();
    f.server.enqueue(Response::json(403, errorBody("message", "new row violates row-level security policy")));
    f.auth->supabase().insert(QStringLiteral("focus_sessions"), record.toJson(), [&](BackendDone r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(result->ok());
    EXPECT_EQ(result->error.description, QStringLiteral("new row violates row-level security policy"));
    // A failed insert is reported only through its callback.
    EXPECT_TRUE(f.auth->isAuthenticated()); // the manager's state is not touched

    result.reset();
    // A table name with a query part is refused locally, so the request count stays at two.
    f.auth->supabase().insert(QStringLiteral("focus_sessions?x=1"), {}, [&](BackendDone r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(result->ok());
    EXPECT_EQ(f.server.requests().size(), 2);
}

TEST(FocusSessionRecord, InsertWhileSignedOutSendsNothing) {
    BackendFixture f;
    std::optional<BackendDone> result;
    // While signed out, the insert fails through its callback and nothing reaches the server.
    f.auth->supabase().insert(QStringLiteral("focus_sessions"), {}, [&](BackendDone r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(result->ok());
    EXPECT_TRUE(f.server.requests().isEmpty());
}

namespace {

// A table name is a lower-case letter or underscore, then up to 62 of those or digits; any other is refused before
// anything is sent.
TEST(BackendClientTables, ATableNameOutsideTheAPIsIdentifiersIsRefusedBeforeAnythingIsSent) {
    // The 63- and 64-character names are checked after this table, because they are built at run
    // time.
    const struct {
        const char *name;
        bool valid;
    } cases[] = {
        {"focus_sessions", true},
        {"_private", true},
        {"a", true},
        {"t2", true},
        {"", false},
        {"2t", false},
        {"Focus_sessions", false},
        {"focus-sessions", false},
        {"focus sessions", false},
        {"focus_sessions;", false},
        {"ä", false},
        {"focus_sessions\n", false},
    };
    // A signed-in fixture, so that valid names reach the server. Each valid case enqueues a 201
    // for its one request.
    BackendFixture f(BackendFixture::withStoredSession(3600));
    const QString longest = QString(63, u'a');
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The difference in request counts shows whether anything was sent for this name.
        const qsizetype before = f.server.requests().size();
        if (c.valid)
            f.server.enqueue(Response::json(201, {}));
        std::optional<BackendDone> done;
        f.client->insert(QString::fromUtf8(c.name), QJsonObject{{"x", 1}}, [&](BackendDone result) { done = result; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 8000));
        EXPECT_EQ(f.server.requests().size() - before, c.valid ? 1 : 0);
        if (!c.valid) {
            EXPECT_EQ(done->error.description, "Invalid table name.");
        }
    }
    // One letter plus 62 more makes 63 characters, the longest allowed. One character more is
    // refused.
    for (const QString &name : {longest, longest + u'a'}) {
        std::optional<BackendDone> done;
        if (name.size() == 63)
            f.server.enqueue(Response::json(201, {}));
        f.client->insert(name, QJsonObject{{"x", 1}}, [&](BackendDone result) { done = result; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 8000));
        // The refusal text must appear only for the 64-character name.
        EXPECT_EQ(done->error.description == "Invalid table name.", name.size() == 64) << name.size();
    }
}

} // namespace
