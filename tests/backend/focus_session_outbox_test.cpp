#include "backend/focus_session_outbox.h"

#include "backend_fixture.h"
#include "platform/stored_json.h"
#include "support/in_memory_user_defaults.h"
#include "support/qt_printers.h"

#include <QJsonArray>

using namespace halvane;
using namespace halvane::test;

namespace {

using Record = FocusSessionOutbox::Record;
using Response = ScriptedHttpServer::Response;

const QUuid otherUser = QUuid::fromString(QStringLiteral("0b6e2f1a-93c4-4d7e-8a2b-5c1d9e7f3a40"));

Record record(const QString &anchor, const QUuid &user = QUuid::fromString(userId)) {
    Record r;
    r.id = QUuid::createUuid();
    r.user_id = user;
    r.ended_at = QDateTime(QDate(2026, 3, 10), QTime(9, 25), Qt::UTC);
    r.started_at = r.ended_at.addSecs(-1500);
    r.duration_seconds = 1500;
    if (!anchor.isEmpty())
        r.anchor_text = anchor;
    r.blocked_apps = {QStringLiteral("Slack")};
    return r;
}

Response created() {
    return Response::text(201, {});
}

Response unavailable() {
    return Response::json(503, {{"message", "upstream unavailable"}});
}

QStringList insertedIds(const ScriptedHttpServer &server) {
    QStringList ids;
    for (const auto &request : server.requests())
        if (request.path == QLatin1String("/rest/v1/focus_sessions"))
            ids << request.json().value(QStringLiteral("id")).toString();
    return ids;
}

QString wireId(const Record &r) {
    return r.id.toString(QUuid::WithoutBraces);
}

QStringList pendingIds(const FocusSessionOutbox &outbox) {
    QStringList ids;
    for (const Record &r : outbox.pending())
        ids << wireId(r);
    return ids;
}

struct OutboxTest : testing::Test {
    BackendFixture backend{BackendFixture::withStoredSession(3600)};
    InMemoryUserDefaults defaults;

    void settle() { QTest::qWait(50); }
};

TEST_F(OutboxTest, AFailedRecordWaitsAndGoesInOrderWhenTheBackendAnswersAgain) {
    ASSERT_TRUE(backend.auth->isAuthenticated());
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
    const Record first = record(QStringLiteral("Write the report"));
    const Record second = record(QString());

    backend.server.enqueue(unavailable());
    outbox.add(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.isWaitingToRetry(); }, 5000));
    EXPECT_TRUE(backend.log.anyContains(QStringLiteral("❌ Failed to sync focus session: ")));
    EXPECT_TRUE(backend.log.contains(QStringLiteral("📮 Kept to sync later: 1 focus session(s) waiting")));
    // On disk before anything else, under the stored rules.
    const QJsonArray stored = stored::parse(defaults.dataValue(FocusSessionOutbox::userDefaultsKey).value)->toArray();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().toObject().value("id").toString(), stored::fromUuid(first.id));

    // The next dive finds the backend still away: the older record goes first, and the failure is said once more.
    backend.server.enqueue(unavailable());
    outbox.add(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.isWaitingToRetry(); }, 5000));
    EXPECT_EQ(insertedIds(backend.server), (QStringList{wireId(first), wireId(first)}));
    EXPECT_EQ(backend.log.lines().filter(QStringLiteral("❌ Failed to sync focus session: ")).size(), 2);
    // Tries on the timer fail quietly.
    backend.server.enqueue(unavailable());
    backend.scheduler.advance(FocusSessionOutbox::longestRetrySeconds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.isWaitingToRetry(); }, 5000));
    EXPECT_EQ(backend.log.lines().filter(QStringLiteral("❌ Failed to sync focus session: ")).size(), 2);
    EXPECT_EQ(pendingIds(outbox), (QStringList{wireId(first), wireId(second)}));

    // Any answer of the backend, here to another request, ends the wait: both records go, oldest first.
    backend.server.enqueue(Response::json(200, {}));
    backend.server.enqueue(created());
    backend.server.enqueue(created());
    backend.client->send(backend.client->request(QStringLiteral("/rest/v1/other")), "{}", [](const HttpReply &) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.pendingCount() == 0; }, 5000));
    EXPECT_EQ(insertedIds(backend.server),
              (QStringList{wireId(first), wireId(first), wireId(first), wireId(first), wireId(second)}));
    EXPECT_EQ(backend.server.requests().constLast().json(), second.toJson());
    EXPECT_EQ(backend.log.lines().filter(QStringLiteral("✅ Focus session synced to ")).size(), 2);
    EXPECT_FALSE(outbox.isWaitingToRetry());
    EXPECT_FALSE(defaults.contains(FocusSessionOutbox::userDefaultsKey));
}

// The id decides: a record whose earlier try reached the backend but whose answer was lost is taken as stored.
TEST_F(OutboxTest, ARecordTheBackendAlreadyHoldsIsTakenAsSyncedAndOtherRefusalsAreDropped) {
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
    backend.server.enqueue(
        Response::json(409, {{"code", "23505"},
                             {"message", "duplicate key value violates unique constraint \"focus_sessions_pkey\""}}));
    backend.server.enqueue(Response::json(400, {{"code", "PGRST204"}, {"message", "Could not find the column"}}));
    backend.server.enqueue(created());
    outbox.add(record(QStringLiteral("a")));
    outbox.add(record(QStringLiteral("b")));
    outbox.add(record(QStringLiteral("c")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.pendingCount() == 0; }, 5000));
    EXPECT_EQ(insertedIds(backend.server).size(), 3);
    EXPECT_EQ(backend.log.lines().filter(QStringLiteral("✅ Focus session synced to ")).size(), 2);
    EXPECT_TRUE(backend.log.contains(QStringLiteral("❌ Failed to sync focus session: Could not find the column")));
    EXPECT_TRUE(
        backend.log.contains(QStringLiteral("🗑️ The backend refused the focus session; it is not sent again")));
    EXPECT_FALSE(outbox.isWaitingToRetry());
}

// Records belong to the account that made them: another account's wait, and a sign-out drops the account's own,
// even one whose request is about to go.
TEST_F(OutboxTest, RecordsGoOnlyAsTheirAccountAndASignOutDropsThem) {
    const Record mine = record(QStringLiteral("mine"));
    const Record theirs = record(QStringLiteral("theirs"), otherUser);
    stored::save(defaults, FocusSessionOutbox::userDefaultsKey,
                 QJsonArray{FocusSessionOutbox::encode(theirs), FocusSessionOutbox::encode(mine)});
    backend.server.enqueue(created());
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
    EXPECT_TRUE(backend.log.contains(QStringLiteral("📮 2 focus session(s) wait to be synced")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.pendingCount() == 1; }, 5000));
    EXPECT_EQ(insertedIds(backend.server), QStringList{wireId(mine)});
    EXPECT_EQ(pendingIds(outbox), QStringList{wireId(theirs)});

    // Two dives wait while the backend is away; the session is about to expire, so the next try refreshes first.
    backend.server.enqueue(unavailable());
    outbox.add(record(QStringLiteral("one")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.isWaitingToRetry(); }, 5000));
    backend.server.enqueue(unavailable());
    outbox.add(record(QStringLiteral("two")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return backend.server.requests().size() == 3 && outbox.isWaitingToRetry(); }, 5000));
    backend.clock.advance(3600);
    const int before = backend.server.requests().size();
    Response refresh = Response::json(
        200, sessionJson(QStringLiteral("new-access"), QStringLiteral("new-refresh"), backend.now() + 3600));
    refresh.delayMs = 300;
    backend.server.enqueue(refresh);
    backend.server.enqueue(Response::text(204, {})); // the sign-out
    backend.scheduler.advance(FocusSessionOutbox::longestRetrySeconds);
    ASSERT_TRUE(backend.server.waitForRequests(before + 1));
    EXPECT_EQ(backend.server.requests().constLast().query, QStringLiteral("grant_type=refresh_token"));
    backend.run([&](auto done) { backend.auth->signOut(done); });
    EXPECT_FALSE(backend.auth->isAuthenticated());
    settle();
    EXPECT_TRUE(backend.log.contains(
        QStringLiteral("🗑️ Signed out: 2 focus session(s) of the account that had not been synced are dropped")));
    EXPECT_EQ(pendingIds(outbox), QStringList{wireId(theirs)});
    EXPECT_EQ(insertedIds(backend.server).size(), 3); // the record waiting for the refresh never went
    EXPECT_FALSE(outbox.isWaitingToRetry());
}

TEST(FocusSessionOutboxCodec, TheStoredFormFollowsTheStoredRulesAndReadsBack) {
    Record r = record(QString());
    r.id = QUuid::fromString(QStringLiteral("9a4b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d"));
    r.ended_at = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 0, 250), Qt::UTC);
    r.started_at = r.ended_at.addSecs(-60);
    r.blocked_sites = {QStringLiteral("reddit.com")};
    r.distractions_blocked = 4;
    const QJsonObject json = FocusSessionOutbox::encode(r);
    EXPECT_EQ(json.value("id").toString(), QStringLiteral("9A4B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D"));
    EXPECT_EQ(json.value("ended_at").toDouble(), 60.25);
    EXPECT_EQ(json.value("started_at").toDouble(), 0.25);
    EXPECT_FALSE(json.contains("anchor_text"));
    EXPECT_EQ(FocusSessionOutbox::decode(json), r);
    r.anchor_text = QStringLiteral("Deep work");
    EXPECT_EQ(FocusSessionOutbox::decode(FocusSessionOutbox::encode(r)), r);
    QJsonObject noUser = json;
    noUser.remove("user_id");
    EXPECT_EQ(FocusSessionOutbox::decode(noUser), std::nullopt);
}

} // namespace
