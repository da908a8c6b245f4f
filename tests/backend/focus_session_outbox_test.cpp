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

// A refused token (401) or a server error (500) is no verdict on the record: it is kept, and it goes once the session
// is good again, after the next refresh or the next sign-in.
TEST(OutboxRetry, A401OrA500KeepsTheRecordAndItGoesAfterTheNextRefreshOrSignIn) {
    for (const int status : {401, 500}) {
        for (const bool signIn : {false, true}) {
            SCOPED_TRACE(testing::Message() << status << (signIn ? " then a sign-in" : " then a refresh"));
            BackendFixture backend{BackendFixture::withStoredSession(3600)};
            InMemoryUserDefaults defaults;
            FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
            const Record dive = record(QStringLiteral("kept"));
            backend.server.enqueue(Response::json(status, {{"message", "no"}}));
            outbox.add(dive);
            ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.isWaitingToRetry(); }, 5000));
            EXPECT_EQ(pendingIds(outbox), QStringList{wireId(dive)});
            EXPECT_TRUE(defaults.contains(FocusSessionOutbox::userDefaultsKey));

            // The session runs out; the next try must refresh it first.
            backend.clock.advance(3600);
            const Response fresh = Response::json(
                200, sessionJson(QStringLiteral("new-access"), QStringLiteral("new-refresh"), backend.now() + 3600));
            if (signIn) {
                // The refresh is refused: the session is gone (the account shows signed out at its next check), and
                // the record waits for the user to sign in.
                const int asked = static_cast<int>(backend.server.requests().size());
                backend.server.enqueue(Response::json(400, {{"error", "invalid_grant"}}));
                backend.scheduler.advance(FocusSessionOutbox::firstRetrySeconds);
                ASSERT_TRUE(backend.server.waitForRequests(asked + 1));
                backend.run([&](auto done) { backend.auth->checkSession(done); });
                ASSERT_FALSE(backend.auth->isAuthenticated());
                QTest::qWait(50); // the failed try has reached the outbox
                EXPECT_EQ(pendingIds(outbox), QStringList{wireId(dive)});
                EXPECT_FALSE(outbox.isWaitingToRetry());
                backend.server.enqueue(fresh);
                backend.server.enqueue(created());
                backend.run([&](auto done) { backend.auth->signIn("diver@example.org", "correct horse", done); });
            } else {
                backend.server.enqueue(fresh);
                backend.server.enqueue(created());
                backend.scheduler.advance(FocusSessionOutbox::firstRetrySeconds);
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.pendingCount() == 0; }, 5000));
            const auto requests = backend.server.requests();
            ASSERT_GE(requests.size(), 2);
            EXPECT_EQ(requests.at(requests.size() - 2).query,
                      signIn ? QStringLiteral("grant_type=password") : QStringLiteral("grant_type=refresh_token"));
            EXPECT_EQ(insertedIds(backend.server), (QStringList{wireId(dive), wireId(dive)}));
            EXPECT_FALSE(defaults.contains(FocusSessionOutbox::userDefaultsKey));
        }
    }
}

// While the backend is away the list keeps the newest hundred: the oldest gives way, with the warning.
TEST_F(OutboxTest, AHundredAndOneRecordsWhileTheBackendIsAwayLeaveTheNewestHundred) {
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler); // every insert answers 500
    QStringList ids;
    for (int i = 0; i < FocusSessionOutbox::maxRecords + 1; ++i) {
        const Record r = record(QStringLiteral("dive %1").arg(i));
        ids << wireId(r);
        outbox.add(r);
    }
    EXPECT_EQ(pendingIds(outbox), ids.mid(1));
    EXPECT_EQ(backend.log.lines().count(
                  QStringLiteral("⚠️ Too many focus sessions wait to be synced; the oldest one is dropped")),
              1);
    const QJsonArray stored = stored::parse(defaults.dataValue(FocusSessionOutbox::userDefaultsKey).value)->toArray();
    ASSERT_EQ(stored.size(), FocusSessionOutbox::maxRecords);
    EXPECT_EQ(stored.first().toObject().value("id").toString(), stored::fromUuid(QUuid::fromString(ids.at(1))));
    EXPECT_EQ(stored.last().toObject().value("id").toString(), stored::fromUuid(QUuid::fromString(ids.last())));
}

// The waits between tries double from 15 s up to 600 s, and start again at 15 s after a success.
TEST_F(OutboxTest, TheRetryGapsDoubleToTenMinutesAndStartAgainAfterASuccess) {
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler); // unscripted inserts answer 500
    outbox.add(record(QStringLiteral("one")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.isWaitingToRetry(); }, 5000));
    // The next try comes exactly `gap` seconds after the last failure, not a second sooner.
    const auto nextTryAfter = [&](double gap, bool succeeds = false) {
        const qsizetype tries = insertedIds(backend.server).size();
        backend.scheduler.advance(gap - 1);
        QTest::qWait(20);
        EXPECT_EQ(insertedIds(backend.server).size(), tries) << "tried before " << gap << " s";
        if (succeeds)
            backend.server.enqueue(created());
        backend.scheduler.advance(1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return insertedIds(backend.server).size() == tries + 1; }, 5000))
            << "no try at " << gap << " s";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return succeeds ? outbox.pendingCount() == 0 : outbox.isWaitingToRetry(); }, 5000));
    };
    for (const double gap : {15.0, 30.0, 60.0, 120.0, 240.0, 480.0, 600.0, 600.0})
        nextTryAfter(gap);
    nextTryAfter(600, true);
    EXPECT_FALSE(outbox.isWaitingToRetry());

    outbox.add(record(QStringLiteral("two")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.isWaitingToRetry(); }, 5000));
    nextTryAfter(15);
    nextTryAfter(30);
}

// A stored list is read record by record: a bad one is skipped with one line, the good ones are kept and sent, and
// only the newest within the caps are read at all.
TEST_F(OutboxTest, ABadStoredRecordCostsOnlyItselfAndTheCapsHoldAtStart) {
    const Record first = record(QStringLiteral("first"));
    const Record second = record(QStringLiteral("second"));
    defaults.setValue(FocusSessionOutbox::userDefaultsKey,
                      QByteArray("[") + stored::toBytes(FocusSessionOutbox::encode(first)) + R"(,{"id":"x"},"text",7,)" +
                          stored::toBytes(FocusSessionOutbox::encode(second)) + "]");
    backend.server.enqueue(created());
    backend.server.enqueue(created());
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
    EXPECT_EQ(pendingIds(outbox), (QStringList{wireId(first), wireId(second)}));
    EXPECT_EQ(backend.log.lines().filter(QStringLiteral("could not be read")),
              QStringList{QStringLiteral("⚠️ 3 stored focus session(s) could not be read and were skipped")});
    EXPECT_FALSE(defaults.contains(FocusSessionOutbox::userDefaultsKey + QStringLiteral(".corrupt")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.pendingCount() == 0; }, 5000));
    EXPECT_EQ(insertedIds(backend.server), (QStringList{wireId(first), wireId(second)}));
}

TEST(OutboxStoredList, OnlyTheNewestWithinTheCapsAreKeptAndADamagedEndKeepsWhatCameBefore) {
    const auto text = [](const QList<Record> &records, const QByteArray &tail = "]") {
        QByteArray bytes = "[";
        for (const Record &r : records)
            bytes += (bytes.size() > 1 ? "," : "") + stored::toBytes(FocusSessionOutbox::encode(r));
        return bytes + tail;
    };
    QList<Record> many;
    for (int i = 0; i < 250; ++i)
        many << record(QStringLiteral("dive %1").arg(i));
    FocusSessionOutbox::StoredList list = FocusSessionOutbox::readStored(text(many));
    EXPECT_EQ(list.records, many.mid(150));
    EXPECT_EQ(list.beyondCaps, 150);
    EXPECT_EQ(list.unreadable, 0);
    EXPECT_FALSE(list.damaged);

    // Bytes: a few records with long anchors fill the budget before the count does.
    QList<Record> large;
    for (int i = 0; i < 5; ++i)
        large << record(QString(FocusSessionOutbox::maxStoredBytes / 4, QChar(u'a' + i)));
    list = FocusSessionOutbox::readStored(text(large));
    EXPECT_EQ(list.records, large.mid(2));
    EXPECT_EQ(list.beyondCaps, 2);

    // A list that breaks off keeps the whole records before the break.
    list = FocusSessionOutbox::readStored(text(many.mid(0, 2), R"(,{"id":)"));
    EXPECT_EQ(list.records, many.mid(0, 2));
    EXPECT_TRUE(list.damaged);
    for (const QByteArray &notAList : {QByteArray("{}"), QByteArray(""), QByteArray("nul")}) {
        list = FocusSessionOutbox::readStored(notAList);
        EXPECT_TRUE(list.records.isEmpty());
        EXPECT_TRUE(list.damaged) << notAList.toStdString();
    }
}

// A stored list that breaks off: the records before the break go, and the whole text is kept aside unread.
TEST_F(OutboxTest, ADamagedStoredListIsKeptAsideAndTheRecordsBeforeTheBreakKept) {
    const Record first = record(QStringLiteral("first"));
    const QByteArray damaged = "[" + stored::toBytes(FocusSessionOutbox::encode(first)) + R"(,{"id":"9A4B)";
    defaults.setValue(FocusSessionOutbox::userDefaultsKey, damaged);
    backend.server.enqueue(created());
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
    EXPECT_EQ(pendingIds(outbox), QStringList{wireId(first)});
    EXPECT_EQ(defaults.dataValue(FocusSessionOutbox::userDefaultsKey + QStringLiteral(".corrupt")).value, damaged);
    EXPECT_TRUE(backend.log.contains(
        QStringLiteral("⚠️ The stored focus sessions could not be read whole; kept aside as "
                       "\"halvane.pendingFocusSessions.corrupt\", 1 read before the damage are kept")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.pendingCount() == 0; }, 5000));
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
