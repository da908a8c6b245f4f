#include "backend/focus_session_outbox.h"

#include "backend_fixture.h"
#include "platform/linux/json_file_user_defaults.h"
#include "platform/stored_json.h"
#include "support/files_not_to_read.h"
#include "support/in_memory_user_defaults.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <functional>

namespace halvane {

// A record in a failure message: its id and the start of its anchor.
void PrintTo(const AuthManager::FocusSessionRecord &r, std::ostream *os) {
    *os << r.id.toString(QUuid::WithoutBraces).toStdString() << " \""
        << r.anchor_text.value_or(QString()).left(24).toStdString() << "\"";
}

} // namespace halvane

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

QByteArray textOf(const Record &r) {
    return stored::toBytes(FocusSessionOutbox::encode(r));
}

QByteArray listOf(const QList<QByteArray> &elements) {
    return "[" + elements.join(',') + "]";
}

QList<QByteArray> textsOf(const QList<Record> &records) {
    QList<QByteArray> texts;
    for (const Record &r : records)
        texts << textOf(r);
    return texts;
}

// The same ten in every process, so a child's list can be checked here.
QList<Record> tenDives() {
    QList<Record> dives;
    for (int i = 0; i < 10; ++i) {
        dives << record(QStringLiteral("Good dive number %1 of ten, with an anchor long enough to be real").arg(i));
        dives.last().id = QUuid::createUuidV5(otherUser, QString::number(i));
    }
    return dives;
}

// What may sit among good records in a stored list: a record too large to keep, and records no JSON reader takes.
struct BadElement {
    const char *what;
    QByteArray text;
    bool oversized = false;
};

// The stored list of `good` with `bad` standing at `at`.
QByteArray listWith(const QList<Record> &good, const QByteArray &bad, qsizetype at) {
    QList<QByteArray> elements = textsOf(good);
    elements.insert(at, bad);
    return listOf(elements);
}

QList<BadElement> badElements() {
    const QByteArray marked = textOf(record(QStringLiteral("B#D")));
    return {
        {"a record over the byte cap",
         QByteArray(marked).replace("B#D", QByteArray(FocusSessionOutbox::maxStoredBytes, 'x')), true},
        {"a raw NUL byte", QByteArray(marked).replace("B#D", QByteArray("B\0D", 3))},
        {"invalid UTF-8", QByteArray(marked).replace("B#D", "B\xff\xfe")},
        {"nesting 10,000 deep", QByteArray(10000, '[') + QByteArray(10000, ']')},
    };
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
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return succeeds ? outbox.pendingCount() == 0 : outbox.isWaitingToRetry(); }, 5000));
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
                      QByteArray("[") + stored::toBytes(FocusSessionOutbox::encode(first)) +
                          R"(,{"id":"x"},"text",7,)" + stored::toBytes(FocusSessionOutbox::encode(second)) + "]");
    backend.server.enqueue(created());
    backend.server.enqueue(created());
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
    EXPECT_EQ(pendingIds(outbox), (QStringList{wireId(first), wireId(second)}));
    EXPECT_EQ(backend.log.lines().filter(QStringLiteral("could not be read")),
              QStringList{QStringLiteral("⚠️ 3 stored focus session(s) could not be read; kept aside as "
                                         "\"halvane.pendingFocusSessions.corrupt\"")});
    EXPECT_EQ(defaults.dataValue(FocusSessionOutbox::asideKey).value, QByteArray("{\"id\":\"x\"}\n\"text\"\n7"));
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

// A stored list that breaks off: the records before the break go, and the broken record's bytes are kept aside.
TEST_F(OutboxTest, ADamagedStoredListIsKeptAsideAndTheRecordsBeforeTheBreakKept) {
    const Record first = record(QStringLiteral("first"));
    const QByteArray damaged = "[" + stored::toBytes(FocusSessionOutbox::encode(first)) + R"(,{"id":"9A4B)";
    defaults.setValue(FocusSessionOutbox::userDefaultsKey, damaged);
    backend.server.enqueue(created());
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
    EXPECT_EQ(pendingIds(outbox), QStringList{wireId(first)});
    EXPECT_EQ(defaults.dataValue(FocusSessionOutbox::userDefaultsKey + QStringLiteral(".corrupt")).value,
              R"({"id":"9A4B)");
    EXPECT_TRUE(backend.log.contains(QStringLiteral(
        "⚠️ The stored focus sessions are damaged; 11 bytes that could not be read are kept aside as "
        "\"halvane.pendingFocusSessions.corrupt\", every whole record before and after them is kept")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.pendingCount() == 0; }, 5000));
}

// Ten good records and one bad one, in the middle or as the newest: the bad one alone is set aside, and the records
// after it are read as well as those before.
TEST(OutboxStoredList, ABadRecordAnywhereCostsOnlyItselfAndIsSetAside) {
    const QList<Record> good = tenDives();
    for (const BadElement &bad : badElements()) {
        for (const qsizetype at : {5, 10}) {
            SCOPED_TRACE(testing::Message() << bad.what << " at " << at);
            const FocusSessionOutbox::StoredList list = FocusSessionOutbox::readStored(listWith(good, bad.text, at));
            EXPECT_EQ(list.records, good);
            EXPECT_EQ(list.oversized, bad.oversized ? 1 : 0);
            EXPECT_EQ(list.unreadable, bad.oversized ? 0 : 1);
            EXPECT_EQ(list.beyondCaps, 0);
            EXPECT_FALSE(list.damaged);
            EXPECT_EQ(list.setAside, bad.text);
        }
    }
}

// Ways a stored list breaks, each around the elements of ten good records. `at` is where the damage stands.
struct Damage {
    const char *what;
    std::function<QByteArray(QList<QByteArray> elements, qsizetype at)> make;
    QByteArray aside; // exactly what is set aside
};

QList<Damage> damages() {
    const QByteArray marked = textOf(record(QStringLiteral("B#D")));
    const qsizetype anchor = marked.indexOf("B#D");
    const auto inserted = [](const QByteArray &bad) {
        return [bad](QList<QByteArray> elements, qsizetype at) {
            elements.insert(at, bad);
            return listOf(elements);
        };
    };
    const auto before = [](const QByteArray &bad) {
        return [bad](QList<QByteArray> elements, qsizetype at) {
            elements[at].prepend(bad);
            return listOf(elements);
        };
    };
    const QByteArray noBrace = marked.chopped(1);
    const QByteArray openText = QByteArray(marked).replace("B#D\"", "B#D");
    const QByteArray cutInText = marked.left(anchor + 2);
    const QByteArray cutAfterKey = marked.left(marked.indexOf(':') + 1);
    const QByteArray cutInNumber = marked.left(marked.indexOf("\"duration_seconds\":") + 20);
    const QByteArray quoteTooMany = QByteArray(marked).replace("B#D", "B\"#D");
    const QByteArray noBracket = QByteArray(marked).replace("[\"Slack\"]", "[\"Slack\"");
    return {
        {"a record missing its closing brace", inserted(noBrace), noBrace},
        {"a text missing its closing quote", inserted(openText), openText},
        {"a record cut off inside a text", inserted(cutInText), cutInText},
        {"a record cut off after a key", inserted(cutAfterKey), cutAfterKey},
        {"a record cut off inside a number", inserted(cutInNumber), cutInNumber},
        {"a quote too many inside a text", inserted(quoteTooMany), quoteTooMany},
        {"a record missing a closing bracket", inserted(noBracket), noBracket},
        {"a stray quote as an element", inserted("\""), "\""},
        {"a stray quote before a record", before("\""), "\""},
        {"a stray opening bracket before a record", before("["), "["},
        {"a stray opening brace", inserted("{"), "{"},
        {"a stray closing bracket", inserted("]"), "]"},
        {"a stray closing brace", inserted("}"), "}"},
        {"two commas", inserted(""), ""},
        {"bytes of no JSON at all", inserted(QByteArray("\x01\xff{{ \\", 6)), QByteArray("\x01\xff{{ \\", 6)},
        {"no comma between two records",
         [](QList<QByteArray> elements, qsizetype at) {
             const qsizetype second = std::max<qsizetype>(at, 1);
             elements[second - 1] += elements.takeAt(second);
             return listOf(elements);
         },
         ""},
    };
}

// Damage costs only the damaged bytes: past each break, reading goes on at the next place a whole record begins, so
// every good record before and after it is read, and only what could not be read is set aside.
TEST(OutboxStoredList, EveryWholeRecordAroundDamageIsReadAndOnlyTheDamagedBytesAreSetAside) {
    const QList<Record> good = tenDives();
    for (const Damage &damage : damages()) {
        for (const qsizetype at : {0, 5, 9}) {
            SCOPED_TRACE(testing::Message() << damage.what << " at " << at);
            const QByteArray text = damage.make(textsOf(good), at);
            ASSERT_NE(text, listOf(textsOf(good)));
            const FocusSessionOutbox::StoredList list = FocusSessionOutbox::readStored(text);
            EXPECT_EQ(list.records, good);
            EXPECT_EQ(list.setAside, damage.aside);
            EXPECT_TRUE(list.damaged);
            EXPECT_EQ(list.damagedBytes, damage.aside.size());
            EXPECT_EQ(list.unreadable, 0);
            EXPECT_EQ(list.oversized, 0);
            EXPECT_EQ(list.beyondCaps, 0);
        }
    }

    // Two breaks, a bad record between them and damage at both ends: each costs only itself.
    QList<QByteArray> elements = textsOf(good);
    elements.insert(8, "{\"id\":\"x\"}");
    elements.insert(3, "{\"anchor_text\":\"cut");
    const QByteArray text = "\"]" + listOf(elements).replace(textOf(good.at(6)), textOf(good.at(6)).chopped(1)) + "]x";
    const FocusSessionOutbox::StoredList list = FocusSessionOutbox::readStored(text);
    QList<Record> read = good;
    read.removeAt(6);
    EXPECT_EQ(list.records, read);
    EXPECT_EQ(list.setAside,
              "\"][\n{\"anchor_text\":\"cut\n" + textOf(good.at(6)).chopped(1) + "\n{\"id\":\"x\"}\n]]x");
    EXPECT_EQ(list.unreadable, 1);
}

// As when it is read back: a dive whose record is too large to keep is set aside with a line, after what was set
// aside before, and neither queued nor sent.
TEST_F(OutboxTest, ARecordTooLargeToKeepIsSetAsideWhenItIsAdded) {
    defaults.setValue(FocusSessionOutbox::asideKey, QByteArray("set aside before"));
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
    const Record big = record(QString(FocusSessionOutbox::maxStoredBytes, u'x'));
    outbox.add(big);
    EXPECT_EQ(outbox.pendingCount(), 0);
    EXPECT_FALSE(defaults.contains(FocusSessionOutbox::userDefaultsKey));
    EXPECT_EQ(defaults.dataValue(FocusSessionOutbox::asideKey).value, "set aside before\n" + textOf(big));
    EXPECT_TRUE(
        backend.log.contains(QStringLiteral("⚠️ The focus session is larger than 4194304 bytes, too large to "
                                            "sync; kept aside as \"halvane.pendingFocusSessions.corrupt\"")));

    // The next one goes as usual.
    const Record small = record(QStringLiteral("small"));
    backend.server.enqueue(created());
    outbox.add(small);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.pendingCount() == 0; }, 5000));
    EXPECT_EQ(insertedIds(backend.server), QStringList{wireId(small)});
}

// The outbox over the real settings store, its list in a file of its own as the store keeps it today.
struct OutboxFiles : testing::Test {
    BackendFixture backend; // signed out: the records stay queued
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const QString listFile = listFileIn(dir);

    static QString listFileIn(const QTemporaryDir &folder) {
        return folder.filePath(QStringLiteral("defaults.d/") +
                               JsonFileUserDefaults::fileNameForKey(FocusSessionOutbox::userDefaultsKey));
    }

    static void writeFile(const QString &file, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray readFile(const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The main file names the list's own file; `make` puts something there.
    void storeList(const std::function<void(const QString &)> &make) {
        writeFile(path, JsonFileUserDefaults::encode({}, {FocusSessionOutbox::userDefaultsKey}));
        make(listFile);
    }
    void storeList(const QByteArray &text) {
        storeList([&](const QString &file) { writeFile(file, text); });
    }

    struct Start {
        QList<Record> pending;
        QByteArray aside;
        QStringList log;
    };
    // One run of the app: the store and the outbox read what is on disk, `then` acts, and all is written at the end.
    Start start(const std::function<void(FocusSessionOutbox &)> &then = {}) { return startAt(path, then); }
    Start startAt(const QString &settings, const std::function<void(FocusSessionOutbox &)> &then = {}) {
        backend.log.clear();
        JsonFileUserDefaults defaults(settings);
        FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
        if (then)
            then(outbox);
        return {outbox.pending(), defaults.dataValue(FocusSessionOutbox::asideKey).value, backend.log.lines()};
    }
};

TEST_F(OutboxFiles, AListStoredTodayLoadsUnchanged) {
    const QList<Record> good = tenDives();
    const QByteArray text = listOf(textsOf(good));
    storeList(text);
    const Start run = start();
    EXPECT_EQ(run.pending, good);
    EXPECT_EQ(run.log, QStringList{QStringLiteral("📮 10 focus session(s) wait to be synced")});
    EXPECT_EQ(readFile(listFile), text);
}

// One bad record among ten good ones: it alone is set aside, with one line, every good one stays queued, and the list
// is written again at once, so the next start finds nothing to say.
TEST_F(OutboxFiles, ABadRecordIsSetAsideAndEveryGoodOneStaysQueued) {
    const QList<Record> good = tenDives();
    for (const BadElement &bad : badElements()) {
        for (const qsizetype at : {5, 10}) {
            SCOPED_TRACE(testing::Message() << bad.what << " at " << at);
            storeList(listWith(good, bad.text, at)); // naming no value set aside before

            const Start first = start();
            EXPECT_EQ(first.pending, good);
            EXPECT_EQ(first.aside, bad.text);
            const QString said =
                bad.oversized
                    ? QStringLiteral("⚠️ 1 stored focus session(s) are larger than 4194304 bytes, too large "
                                     "to sync; kept aside as \"halvane.pendingFocusSessions.corrupt\"")
                    : QStringLiteral("⚠️ 1 stored focus session(s) could not be read; kept aside as "
                                     "\"halvane.pendingFocusSessions.corrupt\"");
            EXPECT_EQ(first.log, (QStringList{said, QStringLiteral("📮 10 focus session(s) wait to be synced")}));
            EXPECT_EQ(readFile(listFile), listOf(textsOf(good)));

            const Start second = start();
            EXPECT_EQ(second.pending, good);
            EXPECT_EQ(second.aside, bad.text);
            EXPECT_EQ(second.log, QStringList{QStringLiteral("📮 10 focus session(s) wait to be synced")});
        }
    }
}

// Where the list's file should be, something that is no small regular file: it is not read at all (no hang, no
// growing memory), it is moved aside with one line, and the outbox starts empty and keeps the next dive.
TEST_F(OutboxFiles, AListFileThatIsNoSmallRegularFileIsMovedAsideUnread) {
    for (const FileNotToRead &c : filesNotToRead(JsonFileUserDefaults::maxFileBytes)) {
        SCOPED_TRACE(c.what);
        QDir(dir.filePath(QStringLiteral("defaults.d"))).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("defaults.d")));
        storeList(c.make);
        const QFileInfo before(listFile);
        const bool wasLink = before.isSymLink();
        const bool wasFolder = before.isDir();
        const qint64 size = before.size();
        const Record next = record(QStringLiteral("the next dive"));

        const Start first = start([&](FocusSessionOutbox &outbox) { outbox.add(next); });
        EXPECT_EQ(first.pending, QList<Record>{next});
        const QStringList aside = QDir(dir.filePath(QStringLiteral("defaults.d")))
                                      .entryList({QFileInfo(listFile).fileName() + QStringLiteral(".corrupt-*")},
                                                 QDir::AllEntries | QDir::System | QDir::Hidden);
        ASSERT_EQ(aside.size(), 1);
        const QFileInfo kept(dir.filePath(QStringLiteral("defaults.d/") + aside.first()));
        EXPECT_EQ(kept.isSymLink(), wasLink);
        EXPECT_EQ(kept.isDir(), wasFolder);
        EXPECT_EQ(kept.size(), size);
        EXPECT_EQ(first.log, QStringList{QStringLiteral("⚠️ Settings file %1 was not read (%2); it was moved to %3")
                                             .arg(listFile, c.problem, kept.filePath())});

        const Start second = start();
        EXPECT_EQ(second.pending, QList<Record>{next});
        EXPECT_EQ(second.log, QStringList{QStringLiteral("📮 1 focus session(s) wait to be synced")});
    }
}

// Killed at any moment while the list without its bad record is written: every start after finds a readable list
// holding every good record, in order. Twenty runs, each over a folder of its own, side by side.
TEST_F(OutboxFiles, KilledWhileWritingTheTrimmedListLosesNoGoodRecord) {
    const QList<Record> good = tenDives();
    const QList<BadElement> bad = badElements();
    const QByteArray childPath = qgetenv("HALVANE_OUTBOX_WRITER");
    if (!childPath.isEmpty()) {
        const int round = qEnvironmentVariableIntValue("HALVANE_OUTBOX_ROUND");
        const QByteArray untrimmed = listWith(good, bad.at(round % bad.size()).text, round % 2 ? 10 : 5);
        JsonFileUserDefaults defaults(QString::fromUtf8(childPath));
        for (int n = 1;; ++n) {
            // The list as a start finds it, then the start that sets its bad record aside.
            defaults.remove(FocusSessionOutbox::asideKey);
            defaults.setValue(FocusSessionOutbox::userDefaultsKey, untrimmed);
            defaults.flush();
            FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
            defaults.flush();
            std::printf("trimmed %d\n", n), std::fflush(stdout);
        }
    }
    struct Run {
        QTemporaryDir dir;
        QProcess child;
    };
    std::array<Run, 20> runs;
    for (std::size_t round = 0; round < runs.size(); ++round) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HALVANE_OUTBOX_WRITER"), runs[round].dir.filePath(QStringLiteral("defaults.json")));
        env.insert(QStringLiteral("HALVANE_OUTBOX_ROUND"), QString::number(round));
        runs[round].child.setProcessEnvironment(env);
        runs[round].child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=OutboxFiles.KilledWhileWritingTheTrimmedListLosesNoGoodRecord")});
    }
    for (std::size_t round = 0; round < runs.size(); ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << bad.at(round % bad.size()).what);
        QProcess &child = runs[round].child;
        // Once a whole round is on disk, the next kill falls anywhere in a round.
        QByteArray output;
        while (!output.contains("trimmed") && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("trimmed"));
        QThread::msleep(QRandomGenerator::global()->bounded(0, 40));
        child.kill();
        child.waitForFinished();

        const Start after = startAt(runs[round].dir.filePath(QStringLiteral("defaults.json")));
        EXPECT_EQ(after.pending, good);
        for (const QString &line : after.log)
            EXPECT_FALSE(line.startsWith(QStringLiteral("⚠️ Settings file")) ||
                         line.contains(QStringLiteral("could not be read whole")))
                << line.toStdString();
        EXPECT_EQ(readFile(listFileIn(runs[round].dir)), listOf(textsOf(good)));
    }
}

// Damage in the stored list on disk: the first start keeps every good record queued, sets aside only the damaged
// bytes with one line and writes the list again whole; the next start finds nothing to say.
TEST_F(OutboxFiles, DamageInTheStoredListCostsOnlyTheDamagedBytes) {
    const QList<Record> good = tenDives();
    for (const Damage &damage : damages()) {
        SCOPED_TRACE(damage.what);
        storeList(damage.make(textsOf(good), 5)); // naming no value set aside before

        const Start first = start();
        EXPECT_EQ(first.pending, good);
        EXPECT_EQ(first.aside, damage.aside);
        const QString said =
            damage.aside.isEmpty()
                ? QStringLiteral(
                      "⚠️ The stored focus sessions were not stored whole; every whole record in them is kept")
                : QStringLiteral(
                      "⚠️ The stored focus sessions are damaged; %1 bytes that could not be read are kept "
                      "aside as \"halvane.pendingFocusSessions.corrupt\", every whole record before and "
                      "after them is kept")
                      .arg(damage.aside.size());
        EXPECT_EQ(first.log, (QStringList{said, QStringLiteral("📮 10 focus session(s) wait to be synced")}));
        EXPECT_EQ(readFile(listFile), listOf(textsOf(good)));

        const Start second = start();
        EXPECT_EQ(second.pending, good);
        EXPECT_EQ(second.aside, damage.aside);
        EXPECT_EQ(second.log, QStringList{QStringLiteral("📮 10 focus session(s) wait to be synced")});
    }
}

// The first named forms of damage, in the middle of the list at start: every good record goes to the backend, in
// order, however the damage broke the list's structure.
TEST(OutboxUpload, EveryGoodRecordAroundDamageIsUploaded) {
    const QList<Record> good = tenDives();
    QStringList ids;
    for (const Record &r : good)
        ids << wireId(r);
    for (const Damage &damage : damages().mid(0, 3)) {
        SCOPED_TRACE(damage.what);
        BackendFixture backend{BackendFixture::withStoredSession(3600)};
        InMemoryUserDefaults defaults;
        defaults.setValue(FocusSessionOutbox::userDefaultsKey, damage.make(textsOf(good), 5));
        for (qsizetype i = 0; i < good.size(); ++i)
            backend.server.enqueue(created());
        FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
        ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.pendingCount() == 0; }, 10000));
        EXPECT_EQ(insertedIds(backend.server), ids);
        EXPECT_EQ(defaults.dataValue(FocusSessionOutbox::asideKey).value, damage.aside);
    }
}

// What is set aside is held to its cap, the newest kept: whole pieces from the first line break on, or the newest
// bytes of a piece larger than the cap alone, with a line saying how much went.
TEST(OutboxAside, WhatIsSetAsideIsHeldToItsCapAndTheNewestIsKept) {
    const qsizetype cap = FocusSessionOutbox::maxAsideBytes;
    const Record big = record(QString(FocusSessionOutbox::maxStoredBytes, u'x'));
    const Record huge = record(QString(cap, u'y'));
    const QByteArray bigText = textOf(big);
    const QByteArray hugeText = textOf(huge);
    const QByteArray oldest(1000, 'a');
    const QByteArray older(cap - bigText.size() - 500, 'b');
    const QByteArray filling(cap - bigText.size() - 1, 'c');
    const QByteArray overfilling(cap - bigText.size() + 100, 'd');
    const struct {
        const char *what;
        QByteArray earlier;
        const Record &added;
        QByteArray kept;
    } cases[] = {
        {"below the cap: everything", "earlier", big, "earlier\n" + bigText},
        {"exactly at the cap: everything", filling, big, filling + '\n' + bigText},
        {"the cut in the oldest piece: that piece goes whole", oldest + '\n' + older, big, older + '\n' + bigText},
        {"the cut in a later piece: it goes whole too", "a\n" + overfilling, big, bigText},
        {"the newest alone over the cap: its newest bytes", "earlier", huge, hugeText.right(cap)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BackendFixture backend;
        InMemoryUserDefaults defaults;
        defaults.setValue(FocusSessionOutbox::asideKey, c.earlier);
        FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
        outbox.add(c.added);
        const QByteArray kept = defaults.dataValue(FocusSessionOutbox::asideKey).value;
        EXPECT_EQ(kept.size(), c.kept.size());
        EXPECT_TRUE(kept == c.kept);
        const qsizetype dropped = c.earlier.size() + 1 + textOf(c.added).size() - c.kept.size();
        const QStringList said = backend.log.lines().filter(QStringLiteral("is held to"));
        if (dropped == 0)
            EXPECT_EQ(said, QStringList());
        else
            EXPECT_EQ(said, QStringList{
                                QStringLiteral("⚠️ What is kept aside as \"halvane.pendingFocusSessions.corrupt\" "
                                               "is held to 16777216 bytes; its oldest %1 bytes were dropped")
                                    .arg(dropped)});
        EXPECT_EQ(outbox.pendingCount(), 0);
    }

    // At start as well: damage set aside after a full copy, which has no line break to cut at, leaves the damage.
    BackendFixture backend;
    InMemoryUserDefaults defaults;
    defaults.setValue(FocusSessionOutbox::asideKey, QByteArray(cap, 'z'));
    const Record first = record(QStringLiteral("first"));
    defaults.setValue(FocusSessionOutbox::userDefaultsKey, "[" + textOf(first) + ",{");
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
    EXPECT_EQ(outbox.pending(), QList<Record>{first});
    EXPECT_EQ(defaults.dataValue(FocusSessionOutbox::asideKey).value, "{");
    EXPECT_TRUE(
        backend.log.contains(QStringLiteral("⚠️ What is kept aside as \"halvane.pendingFocusSessions.corrupt\" "
                                            "is held to 16777216 bytes; its oldest %1 bytes were dropped")
                                 .arg(cap + 1)));
}

// Texts holding what the list is made of (escaped quotes, brackets, braces, commas, backslashes) read back as they
// were and stay queued, among other records, in every field that holds text.
TEST(OutboxStoredList, TextsHoldingQuotesBracketsAndBracesReadBackAndStayQueued) {
    const QStringList texts = {
        QStringLiteral(R"(say "done"])"),    QStringLiteral(R"(a "}" b)"),   QStringLiteral(R"("]},{"id":")"),
        QStringLiteral(R"(back\slash\"]})"), QStringLiteral(R"(ends in \)"), QStringLiteral(R"({"anchor_text":"x"})"),
        QStringLiteral(R"(\"],[{}],")"),     QStringLiteral("\"}\n\t]"),
    };
    const QList<Record> good = tenDives();
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        Record tricky = record(text);
        tricky.blocked_apps = {text, QStringLiteral("Slack")};
        tricky.blocked_sites = {text};
        const QList<Record> all = good.mid(0, 5) + QList<Record>{tricky} + good.mid(5);
        const FocusSessionOutbox::StoredList list = FocusSessionOutbox::readStored(listOf(textsOf(all)));
        EXPECT_EQ(list.records, all);
        EXPECT_FALSE(list.damaged);
        EXPECT_EQ(list.setAside, QByteArray());
        EXPECT_EQ(list.unreadable, 0);
    }
}

// A value of another type under the list's key is no list: it is kept aside after what was there, never lost, and
// the next dive is queued as usual.
TEST(OutboxStoredValue, AValueOfAnotherTypeIsKeptAsideNotLost) {
    const QByteArray list = listOf(textsOf(tenDives()));
    const struct {
        const char *what;
        UserDefaults::Value value;
        QByteArray aside;
    } cases[] = {
        {"a whole number", qint64(7), "7"},
        {"a real number", 2.5, "2.5"},
        {"a yes or no", true, "true"},
        {"a text", QStringLiteral("tâche"),
         "t\xc3\xa2"
         "che"},
        {"a text holding a list", QString::fromUtf8(list), list},
        {"a list of texts", QStringList{QStringLiteral("a"), QStringLiteral("b\"")}, R"(["a","b\""])"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BackendFixture backend;
        InMemoryUserDefaults defaults;
        defaults.setValue(FocusSessionOutbox::asideKey, QByteArray("set aside before"));
        defaults.setValue(FocusSessionOutbox::userDefaultsKey, c.value);
        FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
        EXPECT_EQ(outbox.pendingCount(), 0);
        EXPECT_EQ(defaults.dataValue(FocusSessionOutbox::asideKey).value, "set aside before\n" + c.aside);
        EXPECT_EQ(backend.log.lines(),
                  QStringList{QStringLiteral("⚠️ The stored focus sessions are no list; kept "
                                             "aside as \"halvane.pendingFocusSessions.corrupt\"")});
        const Record next = record(QStringLiteral("next"));
        outbox.add(next);
        EXPECT_EQ(outbox.pending(), QList<Record>{next});
        EXPECT_EQ(defaults.dataValue(FocusSessionOutbox::userDefaultsKey).value, listOf({textOf(next)}));
    }
}

// A record too large to keep is neither queued nor counted, and makes no other record give way: over the cap by a
// byte or by far. One exactly at the cap is kept (the others then give way to it).
TEST(OutboxAdd, ARecordOverTheByteCapIsNotQueuedAndChangesNoCount) {
    const qsizetype fixed = textOf(record(QStringLiteral("x"))).size() - 1;
    const auto sized = [&](qsizetype bytes) { return record(QString(bytes - fixed, u'x')); };
    ASSERT_EQ(textOf(sized(FocusSessionOutbox::maxStoredBytes)).size(), FocusSessionOutbox::maxStoredBytes);
    for (const qsizetype bytes : {FocusSessionOutbox::maxStoredBytes + 1, 2 * FocusSessionOutbox::maxStoredBytes}) {
        SCOPED_TRACE(bytes);
        BackendFixture backend; // signed out: the records stay queued
        InMemoryUserDefaults defaults;
        FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
        const QList<Record> queued = tenDives().mid(0, 3);
        for (const Record &r : queued)
            outbox.add(r);
        const QByteArray stored = defaults.dataValue(FocusSessionOutbox::userDefaultsKey).value;
        backend.log.clear();
        QSignalSpy changed(&outbox, &FocusSessionOutbox::pendingCountChanged);
        const Record big = sized(bytes);
        outbox.add(big);
        EXPECT_EQ(outbox.pending(), queued);
        EXPECT_EQ(outbox.pendingCount(), 3);
        EXPECT_EQ(outbox.pendingCountFor(big.user_id), 3);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(defaults.dataValue(FocusSessionOutbox::userDefaultsKey).value, stored);
        EXPECT_EQ(defaults.dataValue(FocusSessionOutbox::asideKey).value, textOf(big));
        EXPECT_EQ(backend.log.lines(),
                  QStringList{QStringLiteral("⚠️ The focus session is larger than 4194304 bytes, "
                                             "too large to sync; kept aside as "
                                             "\"halvane.pendingFocusSessions.corrupt\"")});
    }

    BackendFixture backend;
    InMemoryUserDefaults defaults;
    FocusSessionOutbox outbox(*backend.auth, defaults, backend.scheduler);
    outbox.add(record(QStringLiteral("older")));
    const Record atTheCap = sized(FocusSessionOutbox::maxStoredBytes);
    outbox.add(atTheCap);
    EXPECT_EQ(outbox.pending(), QList<Record>{atTheCap});
    EXPECT_FALSE(defaults.contains(FocusSessionOutbox::asideKey));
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
