/*
 * Exercises SessionTaskStorage, which keeps a current checklist bound to an optional session id
 * and name, plus an archive of past checklists stored as one JSON array under a fixed defaults
 * key, newest first and capped at ten. Depending on the ids involved, startSession keeps, adopts
 * or files away the current checklist; archiveCurrentSession, deleteArchivedSession and
 * mergeSession change the archive, write it back and repair the selected tab. Fixture tests run
 * the store over an InMemoryUserDefaults and a ManualClock, so writes can be counted and archive
 * dates are exact, and a second store built from the same defaults checks what was persisted.
 * Unreadable stored archives are copied aside under a second key and logged, and later saves leave
 * that copy alone.
 */
#include "platform/stored_json.h"
#include "session/session_task_storage.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/task_items.h"

#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// The archive's defaults key; the next key receives a copy of archive bytes the store cannot read.
const QString kKey = QStringLiteral("halvane.archivedSessions");
const QString kCorruptKey = QStringLiteral("halvane.archivedSessions.corrupt");

QUuid uuid(const char *text) {
    return QUuid::fromString(QLatin1String(text));
}

// Every seeded session gets the same fixed date, so expected values built with this helper compare
// equal to what the store holds.
ArchivedSession archived(const QUuid &id, QString name, QList<TaskItem> tasks) {
    return ArchivedSession{id, std::move(name), QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC), std::move(tasks)};
}

// Writes sessions in the store's own stored format, so a test can seed defaults exactly as the
// store would have saved them.
QByteArray encode(const QList<ArchivedSession> &sessions) {
    return stored::toBytes(stored::fromList(sessions, [](const ArchivedSession &s) { return s.toJson(); }));
}

// Reads the archive straight from defaults. An absent key means an empty archive; present bytes
// are expected to parse, because tests call this only after the store has saved.
QList<ArchivedSession> decodeStored(const UserDefaults &defaults) {
    const auto data = defaults.dataValue(kKey);
    if (!data)
        return {};
    return *stored::toList<ArchivedSession>(*stored::parse(data.value), &ArchivedSession::fromJson);
}

QList<QUuid> ids(const QList<ArchivedSession> &sessions) {
    QList<QUuid> result;
    for (const ArchivedSession &s : sessions)
        result.append(s.id);
    return result;
}

// The store sits in an optional so that each test can seed defaults first and construct the store
// afterwards.
class SessionTaskStorageTest : public testing::Test {
protected:
    // A store over an archive already holding `sessions`, newest first.
    SessionTaskStorage &storeWith(const QList<ArchivedSession> &sessions) {
        // Seeding must come before emplace because the store reads the archive when it is
        // constructed, which the fresh and reloaded stores below also rely on.
        defaults.setValue(kKey, encode(sessions));
        store.emplace(defaults, clock);
        return *store;
    }
    SessionTaskStorage &emptyStore() {
        store.emplace(defaults, clock);
        return *store;
    }

    InMemoryUserDefaults defaults;
    ManualClock clock;
    std::optional<SessionTaskStorage> store;
};

// A task with subtasks counts through its subtasks alone, and its own tick is ignored. A ticked
// task with 1 of 3 subtasks done gives 1 of 3, and an open task with both subtasks done gives 2 of
// 2. The mixed list adds 1 of 1, 0 of 1 and 1 of 3 into 2 of 5, and ArchivedSession's counts
// follow the same rule.
TEST(TaskCounts, SubtasksReplaceTheTaskInBothCounts) {
    struct Case {
        const char *what;
        QList<TaskItem> tasks;
        qint64 completed;
        qint64 total;
    };
    const QList<SubTask> oneOfThree{sub("a", true), sub("b", false), sub("c", false)};
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"open task", {task("t")}, 0, 1},
        {"ticked task", {task("t", true)}, 1, 1},
        {"ticked task, 1 of 3 subtasks", {task("t", true, oneOfThree)}, 1, 3},
        {"open task, 1 of 3 subtasks", {task("t", false, oneOfThree)}, 1, 3},
        {"open task, all subtasks done", {task("t", false, {sub("a", true), sub("b", true)})}, 2, 2},
        {"mixed", {task("x", true), task("y"), task("z", false, oneOfThree)}, 2, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(completedCount(c.tasks), c.completed);
        EXPECT_EQ(totalCount(c.tasks), c.total);
        const ArchivedSession session = archived(QUuid::createUuid(), "s", c.tasks);
        EXPECT_EQ(session.completedCount(), c.completed);
        EXPECT_EQ(session.totalCount(), c.total);
    }
}

// Pins the byte-exact stored form: keys in alphabetical order, UUIDs as upper-case text without
// braces, and the date as seconds since stored::referenceDate, so 86400500 ms after it is written
// as 86400.5.
TEST(TaskItemJson, StoredFormIsExactAndRoundTrips) {
    TaskItem t{uuid("6f1c2a9e-0d3b-4c1e-9a57-1b2c3d4e5f60"),
               "Write intro",
               true,
               {SubTask{uuid("0a0b0c0d-1111-2222-3333-444455556666"), "Outline", false}},
               true};
    const ArchivedSession session{
        uuid("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"), "Essay", stored::referenceDate().addMSecs(86400500), {t}};

    EXPECT_EQ(encode({session}),
              R"([{"date":86400.5,"id":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","name":"Essay","tasks":[)"
              R"({"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60","isCompleted":true,"isExpanded":true,)"
              R"("subtasks":[{"id":"0A0B0C0D-1111-2222-3333-444455556666","isCompleted":false,"title":"Outline"}],)"
              R"("title":"Write intro"}]}])");
    // Reading the stored JSON back yields a session equal to the original.
    EXPECT_EQ(ArchivedSession::fromJson(session.toJson()), session);

    // Extra keys are ignored; lower-case UUID text still reads.
    const auto withExtra = SubTask::fromJson(
        *stored::parse(R"({"id":"0a0b0c0d-1111-2222-3333-444455556666","title":"x","isCompleted":true,"note":1})"));
    ASSERT_TRUE(withExtra);
    EXPECT_EQ(withExtra->id, uuid("0a0b0c0d-1111-2222-3333-444455556666"));
}

// Builds the same session through the store's own calls and compares parsed JSON values rather
// than bytes.
TEST_F(SessionTaskStorageTest, TheSavedArchiveIsTheStoredFormOfItsSessions) {
    SessionTaskStorage &s = emptyStore();
    s.startSession(uuid("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"), QStringLiteral("Essay"));
    s.setTasks({TaskItem{uuid("6f1c2a9e-0d3b-4c1e-9a57-1b2c3d4e5f60"),
                         "Write intro",
                         true,
                         {SubTask{uuid("0a0b0c0d-1111-2222-3333-444455556666"), "Outline", false}},
                         true}});
    s.archiveCurrentSession();

    // The same JSON as the stored form above, whatever the order of the keys.
    const std::optional<QJsonValue> saved = stored::parse(defaults.dataValue(kKey).value);
    ASSERT_TRUE(saved);
    // The expected date is the clock's instant at archiving, printed with 17 significant digits so
    // the double survives the trip through text unchanged.
    const std::optional<QJsonValue> expected =
        stored::parse(QStringLiteral(R"([{"date":%1,"id":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","name":"Essay",)"
                                     R"("tasks":[{"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60","isCompleted":true,)"
                                     R"("isExpanded":true,"subtasks":[{"id":"0A0B0C0D-1111-2222-3333-444455556666",)"
                                     R"("isCompleted":false,"title":"Outline"}],"title":"Write intro"}]}])")
                          .arg(stored::fromInstant(clock.now()), 0, 'g', 17)
                          .toUtf8());
    ASSERT_TRUE(expected);
    EXPECT_EQ(*saved, *expected);
    // And a new store reads it back whole.
    SessionTaskStorage fresh(defaults, clock);
    // A second store over the same defaults reads back an equal archive.
    EXPECT_EQ(fresh.archivedSessions(), s.archivedSessions());
}

// Default-constructed tasks and subtasks each get a new non-null id and start open, collapsed and
// without subtasks.
TEST(TaskItemJson, NewItemsAreFreshAndOpen) {
    const TaskItem a, b;
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.id.isNull());
    EXPECT_FALSE(a.isCompleted || a.isExpanded);
    EXPECT_TRUE(a.subtasks.isEmpty());
    EXPECT_NE(SubTask{}.id, SubTask{}.id);
}

// Archiving an empty checklist writes nothing, creates no key, emits no change and leaves the
// session bound.
TEST_F(SessionTaskStorageTest, ArchiveWithoutTasksDoesNothing) {
    SessionTaskStorage &s = emptyStore();
    const QUuid dive = QUuid::createUuid();
    s.startSession(dive, QStringLiteral("Taxes"));
    const int writes = defaults.writeCount();
    QSignalSpy archiveSpy(&s, &SessionTaskStorage::archivedSessionsChanged);

    s.archiveCurrentSession();

    EXPECT_TRUE(s.archivedSessions().isEmpty());
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_FALSE(defaults.contains(kKey));
    EXPECT_EQ(s.currentSessionId(), dive);
    EXPECT_EQ(archiveSpy.count(), 0);
}

TEST_F(SessionTaskStorageTest, ArchiveFilesTheChecklistAndUnbindsIt) {
    SessionTaskStorage &s = emptyStore();
    const QUuid dive = QUuid::createUuid();
    s.startSession(dive, QStringLiteral("Taxes"));
    const QList<TaskItem> tasks{task("Receipts", true), task("Forms", false, {sub("A", true), sub("B", false)})};
    s.setTasks(tasks);
    QSignalSpy tasksSpy(&s, &SessionTaskStorage::tasksChanged);
    QSignalSpy archiveSpy(&s, &SessionTaskStorage::archivedSessionsChanged);
    // Advancing the clock after setting the tasks shows that the archive date is the moment of
    // archiving, not the session start.
    clock.advance(90);

    s.archiveCurrentSession();

    // The entry carries the session's id and name, the archiving instant and the tasks unchanged.
    const ArchivedSession expected{dive, "Taxes", clock.now(), tasks};
    ASSERT_EQ(s.archivedSessions(), QList<ArchivedSession>{expected});
    EXPECT_EQ(decodeStored(defaults), QList<ArchivedSession>{expected});
    EXPECT_FALSE(s.currentSessionId());
    EXPECT_TRUE(s.tasks().isEmpty());
    EXPECT_EQ(s.totalCount(), 0);
    // Clearing the checklist emits tasksChanged once, and the archive signal also fires once.
    EXPECT_EQ(tasksSpy.count(), 1);
    EXPECT_EQ(archiveSpy.count(), 1);

    // Unbound checklist: a fresh id, and the default name rather than the archived dive's, so tasks typed after
    // the dive are never filed under its name.
    EXPECT_EQ(s.currentSessionName(), "Focus Session");
    // Archiving this unbound list files it under a new non-null id and the default name, placed
    // first, ahead of "Taxes".
    s.setTasks({task("Loose end")});
    s.archiveCurrentSession();
    ASSERT_EQ(s.archivedSessions().size(), 2);
    EXPECT_NE(s.archivedSessions().first().id, dive);
    EXPECT_FALSE(s.archivedSessions().first().id.isNull());
    EXPECT_EQ(s.archivedSessions().first().name, "Focus Session");
    EXPECT_EQ(s.archivedSessions().last().name, "Taxes");

    // A store freshly built from defaults also starts unbound with the default name.
    SessionTaskStorage fresh(defaults, clock);
    fresh.setTasks({task("Loose end")});
    fresh.archiveCurrentSession();
    EXPECT_EQ(fresh.archivedSessions().first().name, "Focus Session");
}

// An id already in the archive blocks archiving entirely: the earlier entry keeps its name, the
// new tasks stay current, the session stays bound and defaults see no write.
TEST_F(SessionTaskStorageTest, ArchivingAnIdAlreadyArchivedChangesNothing) {
    const QUuid dive = QUuid::createUuid();
    SessionTaskStorage &s = storeWith({archived(dive, "Earlier", {task("old")})});
    s.startSession(dive, QStringLiteral("Again"));
    s.setTasks({task("new")});
    const int writes = defaults.writeCount();

    s.archiveCurrentSession();

    EXPECT_EQ(s.archivedSessions().size(), 1);
    EXPECT_EQ(s.archivedSessions().first().name, "Earlier");
    EXPECT_EQ(s.tasks().size(), 1);
    EXPECT_EQ(s.currentSessionId(), dive);
    EXPECT_EQ(defaults.writeCount(), writes);
}

// Eleven dives are archived a minute apart. Prepending each id keeps dives newest first, so after
// the loop it holds Dive 10 down to Dive 0, and the archive keeps the first ten and drops Dive 0.
TEST_F(SessionTaskStorageTest, ArchiveKeepsTheTenNewestFirst) {
    SessionTaskStorage &s = emptyStore();
    QList<QUuid> dives;
    for (int i = 0; i < 11; ++i) {
        dives.prepend(QUuid::createUuid());
        s.startSession(dives.first(), QStringLiteral("Dive %1").arg(i));
        s.setTasks({task("t")});
        s.archiveCurrentSession();
        clock.advance(60);
    }
    const QList<QUuid> newestTen = dives.mid(0, 10);
    EXPECT_EQ(ids(s.archivedSessions()), newestTen);
    EXPECT_EQ(ids(decodeStored(defaults)), newestTen);
    EXPECT_EQ(s.archivedSessions().first().name, "Dive 10");

    // Trimming away the selected checklist drops the selection back to the current one.
    const QUuid oldest = dives.at(9);
    s.startSession(QUuid::createUuid(), QStringLiteral("Dive 11"));
    s.setTasks({task("t")});
    s.setSelectedTabId(oldest);
    s.archiveCurrentSession();
    EXPECT_FALSE(ids(s.archivedSessions()).contains(oldest));
    EXPECT_EQ(s.selectedTabId(), std::nullopt);
    // A selection that survives the trim stays.
    s.startSession(QUuid::createUuid(), QStringLiteral("Dive 12"));
    s.setTasks({task("t")});
    // dives.at(0) is Dive 10, which stays inside the ten after Dive 12 pushes out Dive 2, so this
    // selection survives.
    s.setSelectedTabId(dives.at(0));
    s.archiveCurrentSession();
    EXPECT_EQ(s.selectedTabId(), dives.at(0));

    // A fresh store reads the same archive back in stored order.
    SessionTaskStorage reloaded(defaults, clock);
    // A reloaded store sees the same ten entries in the same order.
    EXPECT_EQ(reloaded.archivedSessions(), s.archivedSessions());
}

// Restarting with the id already bound changes nothing: the tasks and selection stay, and the
// earlier name wins over the new one.
TEST_F(SessionTaskStorageTest, StartSessionWithTheCurrentIdKeepsTheChecklist) {
    SessionTaskStorage &s = emptyStore();
    const QUuid dive = QUuid::createUuid();
    s.startSession(dive, QStringLiteral("Taxes"));
    s.setTasks({task("Receipts")});
    s.setSelectedTabId(QUuid::createUuid());

    s.startSession(dive, QStringLiteral("Other name"));
    EXPECT_EQ(s.tasks().size(), 1);
    EXPECT_EQ(s.currentSessionName(), "Taxes");
    EXPECT_TRUE(s.selectedTabId());
    EXPECT_TRUE(s.archivedSessions().isEmpty());

    // Both none counts as the same session too.
    SessionTaskStorage fresh(defaults, clock);
    fresh.setTasks({task("x")});
    // An unbound checklist started again with no id is likewise kept.
    fresh.startSession(std::nullopt, std::nullopt);
    EXPECT_EQ(fresh.tasks().size(), 1);
}

// Leaving a bound dive for no dive files its checklist under the dive's id and name. It leaves an
// empty, unbound list with the default name and clears the selection with exactly one signal.
TEST_F(SessionTaskStorageTest, StartSessionWithoutIdArchivesTheBoundChecklist) {
    SessionTaskStorage &s = emptyStore();
    const QUuid dive = QUuid::createUuid();
    s.startSession(dive, QStringLiteral("Taxes"));
    s.setTasks({task("Receipts")});
    const QUuid archivedTab = QUuid::createUuid();
    s.setSelectedTabId(archivedTab);
    QSignalSpy selectionSpy(&s, &SessionTaskStorage::selectedTabIdChanged);

    s.startSession(std::nullopt, std::nullopt);

    ASSERT_EQ(s.archivedSessions().size(), 1);
    EXPECT_EQ(s.archivedSessions().first().id, dive);
    EXPECT_EQ(s.archivedSessions().first().name, "Taxes");
    EXPECT_TRUE(s.tasks().isEmpty());
    EXPECT_FALSE(s.currentSessionId());
    EXPECT_EQ(s.currentSessionName(), "Focus Session");
    EXPECT_FALSE(s.selectedTabId());
    EXPECT_EQ(selectionSpy.count(), 1);
}

// A checklist typed while unbound is adopted by the next dive: the tasks stay, the dive's id and
// name are taken, and the selection clears. Nothing is written, because the archive is untouched.
TEST_F(SessionTaskStorageTest, ChecklistPlannedWithoutADiveBecomesTheNextDivesChecklist) {
    SessionTaskStorage &s = emptyStore();
    const QList<TaskItem> planned{task("Outline"), task("Sources", true)};
    s.setTasks(planned);
    s.setSelectedTabId(QUuid::createUuid());
    const int writes = defaults.writeCount();

    const QUuid next = QUuid::createUuid();
    s.startSession(next, QStringLiteral("Essay"));
    EXPECT_EQ(s.tasks(), planned);
    EXPECT_EQ(s.currentSessionId(), next);
    EXPECT_EQ(s.currentSessionName(), "Essay");
    EXPECT_FALSE(s.selectedTabId());
    EXPECT_TRUE(s.archivedSessions().isEmpty());
    EXPECT_EQ(defaults.writeCount(), writes);

    // Once bound, another dive's list files it away under this dive's id and name.
    s.startSession(QUuid::createUuid(), QStringLiteral("Later"));
    // Starting a different dive archives the adopted list under the first dive's id and name, with
    // the planned tasks intact.
    ASSERT_EQ(s.archivedSessions().size(), 1);
    EXPECT_EQ(s.archivedSessions().first().id, next);
    EXPECT_EQ(s.archivedSessions().first().name, "Essay");
    EXPECT_EQ(s.archivedSessions().first().tasks, planned);
    EXPECT_TRUE(s.tasks().isEmpty());
}

// The archive is seeded as a, b, c. Deleting b leaves the selection on c, and deleting the
// selected c clears it.
TEST_F(SessionTaskStorageTest, DeleteRemovesSavesAndDropsAMatchingSelection) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    SessionTaskStorage &s =
        storeWith({archived(a, "A", {task("1")}), archived(b, "B", {task("2")}), archived(c, "C", {task("3")})});
    s.setSelectedTabId(c);

    s.deleteArchivedSession(b);
    EXPECT_EQ(ids(s.archivedSessions()), (QList<QUuid>{a, c}));
    EXPECT_EQ(ids(decodeStored(defaults)), (QList<QUuid>{a, c}));
    EXPECT_EQ(s.selectedTabId(), c);

    s.deleteArchivedSession(c);
    EXPECT_EQ(ids(s.archivedSessions()), QList<QUuid>{a});
    EXPECT_FALSE(s.selectedTabId());

    // Deleting an unknown id still writes the archive once, unlike the merge and archive calls
    // that change nothing.
    const int writes = defaults.writeCount();
    s.deleteArchivedSession(QUuid::createUuid());
    EXPECT_EQ(ids(s.archivedSessions()), QList<QUuid>{a});
    EXPECT_EQ(defaults.writeCount(), writes + 1); // saved even when nothing went
}

// With no target, the source is merged into the current checklist. Its tasks are appended after
// the existing one as copies with new ids for tasks and subtasks alike, keeping titles, ticks and
// expansion. The source leaves the archive both in memory and in defaults, and a selection on it
// clears.
TEST_F(SessionTaskStorageTest, MergeIntoCurrentAppendsFreshCopies) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    TaskItem expanded = task("Draft", true, {sub("Intro", true), sub("Body", false)});
    expanded.isExpanded = true;
    const QList<TaskItem> sourceTasks{expanded, task("Proofread")};
    SessionTaskStorage &s = storeWith({archived(a, "A", sourceTasks), archived(b, "B", {task("keep")})});
    const TaskItem existing = task("Current");
    s.setTasks({existing});
    s.setSelectedTabId(a);

    s.mergeSession(a, std::nullopt);

    ASSERT_EQ(s.tasks().size(), 3);
    EXPECT_EQ(s.tasks().first(), existing);
    QSet<QUuid> seen;
    for (qsizetype i = 0; i < sourceTasks.size(); ++i) {
        const TaskItem &copy = s.tasks().at(i + 1);
        const TaskItem &original = sourceTasks.at(i);
        EXPECT_NE(copy.id, original.id);
        seen.insert(copy.id);
        EXPECT_EQ(copy.title, original.title);
        EXPECT_EQ(copy.isCompleted, original.isCompleted);
        EXPECT_EQ(copy.isExpanded, original.isExpanded);
        ASSERT_EQ(copy.subtasks.size(), original.subtasks.size());
        for (qsizetype j = 0; j < copy.subtasks.size(); ++j) {
            EXPECT_NE(copy.subtasks.at(j).id, original.subtasks.at(j).id);
            seen.insert(copy.subtasks.at(j).id);
            EXPECT_EQ(copy.subtasks.at(j).title, original.subtasks.at(j).title);
            EXPECT_EQ(copy.subtasks.at(j).isCompleted, original.subtasks.at(j).isCompleted);
        }
    }
    // Two tasks and two subtasks gave four distinct new ids.
    EXPECT_EQ(seen.size(), 4);
    EXPECT_EQ(ids(s.archivedSessions()), QList<QUuid>{b});
    EXPECT_EQ(ids(decodeStored(defaults)), QList<QUuid>{b});
    EXPECT_FALSE(s.selectedTabId());
}

// Merging a into archived b appends a's tasks after b's and keeps b's name, date and position. It
// also removes a and moves the selection from a to b.
TEST_F(SessionTaskStorageTest, MergeIntoArchivedKeepsTheTargetAndItsPlace) {
    const QUuid newer = QUuid::createUuid(), a = QUuid::createUuid(), b = QUuid::createUuid();
    const QList<TaskItem> aTasks{task("a1"), task("a2", true)};
    const QList<TaskItem> bTasks{task("b1")};
    const ArchivedSession bBefore{b, "B", QDateTime(QDate(2025, 12, 1), QTime(7, 30), Qt::UTC), bTasks};
    SessionTaskStorage &s = storeWith({archived(newer, "N", {task("n")}), archived(a, "A", aTasks), bBefore});
    s.setSelectedTabId(a);

    s.mergeSession(a, b);

    const ArchivedSession bAfter{b, "B", bBefore.date, bTasks + aTasks};
    // The newest entry's tasks are taken from the store itself, so this line checks that entry's
    // id, name and place, while b must match exactly.
    EXPECT_EQ(s.archivedSessions(),
              (QList<ArchivedSession>{archived(newer, "N", s.archivedSessions().first().tasks), bAfter}));
    EXPECT_EQ(decodeStored(defaults), s.archivedSessions());
    EXPECT_EQ(s.selectedTabId(), b);
}

// An unknown source, an unknown target, or a session merged into itself all leave the archive,
// checklist and defaults as they were and emit nothing.
TEST_F(SessionTaskStorageTest, MergeWithUnknownOrSameIdsChangesNothing) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    const QList<ArchivedSession> before{archived(a, "A", {task("1")}), archived(b, "B", {task("2")})};
    SessionTaskStorage &s = storeWith(before);
    s.setTasks({task("current")});
    const QList<TaskItem> tasksBefore = s.tasks();
    const int writes = defaults.writeCount();
    QSignalSpy archiveSpy(&s, &SessionTaskStorage::archivedSessionsChanged);

    s.mergeSession(QUuid::createUuid(), std::nullopt);
    s.mergeSession(QUuid::createUuid(), b);
    s.mergeSession(a, QUuid::createUuid());
    s.mergeSession(a, a); // would otherwise double the list and then drop it

    EXPECT_EQ(s.archivedSessions(), before);
    EXPECT_EQ(s.tasks(), tasksBefore);
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_EQ(archiveSpy.count(), 0);
}

TEST_F(SessionTaskStorageTest, UnreadableArchiveIsKeptAsideNotOverwritten) {
    const QUuid id = QUuid::createUuid();
    QJsonObject good = archived(id, "A", {task("t", false, {sub("s", true)})}).toJson();
    // Copies the good session, applies one edit and wraps the result as a one-entry array.
    // QJsonObject and QJsonArray hand out copies, so the task and subtask edits below must write
    // each changed level back into its parent.
    auto without = [&](const std::function<void(QJsonObject &)> &edit) {
        QJsonObject copy = good;
        edit(copy);
        return stored::toBytes(QJsonArray{copy});
    };
    auto editTask = [](const QString &key) {
        return [key](QJsonObject &session) {
            QJsonArray tasks = session["tasks"].toArray();
            QJsonObject t = tasks[0].toObject();
            t.remove(key);
            tasks[0] = t;
            session["tasks"] = tasks;
        };
    };
    auto editSubtask = [](const QString &key) {
        return [key](QJsonObject &session) {
            QJsonArray tasks = session["tasks"].toArray();
            QJsonObject t = tasks[0].toObject();
            QJsonArray subs = t["subtasks"].toArray();
            QJsonObject st = subs[0].toObject();
            st.remove(key);
            subs[0] = st;
            t["subtasks"] = subs;
            tasks[0] = t;
            session["tasks"] = tasks;
        };
    };
    // The cases cover text that is not JSON, an object instead of an array, one bad entry after a
    // good one, a missing or non-numeric date, a bad id, and single required fields removed from a
    // task or subtask.
    const QList<QByteArray> corrupt{
        "not json",
        "{}",
        stored::toBytes(QJsonArray{good, QJsonObject{}}),
        without([](QJsonObject &s) { s.remove("date"); }),
        without([](QJsonObject &s) { s["date"] = "yesterday"; }),
        without([](QJsonObject &s) { s["id"] = "nope"; }),
        without(editTask("isExpanded")),
        without(editTask("subtasks")),
        without(editSubtask("isCompleted")),
        without(editSubtask("id")),
    };
    for (const QByteArray &bytes : corrupt) {
        SCOPED_TRACE(bytes.constData());
        InMemoryUserDefaults local;
        local.setValue(kKey, bytes);
        // Captures log output so the test can require exactly one line for each refused archive.
        LogCapture log;

        SessionTaskStorage s(local, clock);
        EXPECT_TRUE(s.archivedSessions().isEmpty());
        // The refused bytes stay under the archive key and are copied to the corrupt key, while
        // the store starts empty.
        EXPECT_EQ(local.dataValue(kKey).value, bytes);
        EXPECT_EQ(local.dataValue(kCorruptKey).value, bytes);
        EXPECT_EQ(log.lines().size(), 1);

        // Saving a new archive replaces the main key with one readable entry, while the corrupt
        // copy keeps the original bytes.
        s.setTasks({task("new")});
        s.archiveCurrentSession();
        EXPECT_EQ(decodeStored(local).size(), 1);
        EXPECT_EQ(local.dataValue(kCorruptKey).value, bytes);
    }

    // The untouched object reads fine, so the cases above fail only for what they change.
    InMemoryUserDefaults local;
    // Untouched, the same object loads as one session and no corrupt copy is made.
    local.setValue(kKey, stored::toBytes(QJsonArray{good}));
    EXPECT_EQ(SessionTaskStorage(local, clock).archivedSessions().size(), 1);
    EXPECT_FALSE(local.contains(kCorruptKey));
}

// The Qt property system reaches the same state: setting "tasks" through setProperty succeeds and
// announces once, and setting an equal list again emits nothing.
TEST_F(SessionTaskStorageTest, PublishedStateReadsThroughProperties) {
    SessionTaskStorage &s = emptyStore();
    QSignalSpy tasksSpy(&s, &SessionTaskStorage::tasksChanged);
    const QList<TaskItem> tasks{task("a", true), task("b", false, {sub("x", true), sub("y", false)})};

    EXPECT_TRUE(s.setProperty("tasks", QVariant::fromValue(tasks)));
    s.setTasks(tasks); // same value: no announcement
    EXPECT_EQ(tasksSpy.count(), 1);
    // completedCount is 2 (ticked a plus subtask x) and totalCount is 3 (a, x and y), since b
    // counts only through its subtasks.
    EXPECT_EQ(s.property("completedCount").toLongLong(), 2);
    EXPECT_EQ(s.property("totalCount").toLongLong(), 3);
    EXPECT_EQ(s.property("tasks").value<QList<TaskItem>>(), tasks);

    const QUuid tab = QUuid::createUuid();
    // The selectedTabId property takes an optional QUuid wrapped in a QVariant.
    EXPECT_TRUE(s.setProperty("selectedTabId", QVariant::fromValue(std::optional<QUuid>(tab))));
    EXPECT_EQ(s.selectedTabId(), tab);
}

} // namespace
