/*
 * Tests for the task history store and the always-allowed apps store, run against an in-memory or
 * JSON-file UserDefaults and checked both through the store's own state and through the raw stored
 * bytes. TaskHistoryManager keeps entries newest first, drops an older entry whose task matches
 * without regard to case, caps the list at maxHistoryItems and is expected to rewrite the whole
 * JSON array under its key after each add, remove or clear. Unreadable stored values load as
 * empty, log one line and are copied to a ".corrupt" key so the next save does not lose them.
 * Where logging is checked, LogCapture is built before the store so its load-time lines are
 * caught.
 */
#include "platform/linux/json_file_user_defaults.h"
#include "platform/stored_json.h"
#include "session/always_allowed_apps_storage.h"
#include "session/task_history_manager.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// A fixed instant keeps every timestamp the helpers make deterministic.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

// Each entry gets fresh random ids, so two entries with the same task still differ and the
// id-based tests can tell them apart; minutesAgo only moves the timestamp back from kNow.
TaskHistoryEntry entry(const QString &task, int minutesAgo = 0) {
    TaskHistoryEntry e;
    e.id = QUuid::createUuid();
    e.task = task;
    e.allowedBundleIDs = {QStringLiteral("com.microsoft.VSCode")};
    e.blockedBundleIDs = {QStringLiteral("com.hnc.Discord"), QStringLiteral("com.tinyspeck.slackmacgap")};
    e.blockedDomains = {QStringLiteral("reddit.com")};
    e.modeID = QUuid::createUuid();
    e.duration = 25;
    e.timestamp = kNow.addSecs(-60 * minutesAgo);
    return e;
}

QStringList tasks(const QList<TaskHistoryEntry> &history) {
    QStringList list;
    for (const TaskHistoryEntry &e : history)
        list.append(e.task);
    return list;
}

// Reads the raw bytes under the manager's key and parses them; EXPECT rather than ASSERT lets it
// return an empty array, so a missing or broken value fails the caller's size checks instead of
// stopping the test here.
QJsonArray storedArray(const UserDefaults &defaults) {
    const auto data = defaults.dataValue(TaskHistoryManager::userDefaultsKey());
    EXPECT_TRUE(data) << "no data stored under taskHistory";
    const std::optional<QJsonValue> json = stored::parse(data.value);
    EXPECT_TRUE(json && json->isArray());
    return json ? json->toArray() : QJsonArray{};
}

TEST(TaskHistory, AddingTheSameTaskInAnotherCaseReplacesTheOlderEntry) {
    InMemoryUserDefaults defaults;
    TaskHistoryManager manager(defaults);
    manager.addEntry(entry("Write report", 3));
    manager.addEntry(entry("Email", 2));
    manager.addEntry(entry("WRITE REPORT", 1));
    // "WRITE REPORT" goes to the front and the older "Write report" is removed, while "Email"
    // keeps its place.
    EXPECT_EQ(tasks(manager.history()), (QStringList{"WRITE REPORT", "Email"}));

    // Any other difference, a trailing space included, keeps both.
    manager.addEntry(entry("Email "));
    EXPECT_EQ(tasks(manager.history()), (QStringList{"Email ", "WRITE REPORT", "Email"}));

    // Only the first match goes; duplicates put there by a screen stay.
    manager.setHistory({entry("draft"), entry("Draft"), entry("other")});
    // setHistory stores the duplicates as given; the new "DRAFT" removes only the first
    // case-insensitive match, "draft", and "Draft" stays.
    manager.addEntry(entry("DRAFT"));
    EXPECT_EQ(tasks(manager.history()), (QStringList{"DRAFT", "Draft", "other"}));
    // A second manager on the same defaults must read back exactly the in-memory list, so every
    // change must already be stored.
    EXPECT_EQ(TaskHistoryManager(defaults).history(), manager.history());
}

TEST(TaskHistory, TwentyFirstTaskDropsTheOldestAndStoresTwentyNewestFirst) {
    InMemoryUserDefaults defaults;
    TaskHistoryManager manager(defaults);
    for (int i = 1; i <= 21; ++i)
        manager.addEntry(entry(QStringLiteral("task %1").arg(i)));
    // Twenty-one adds leave maxHistoryItems entries; "task 1", the oldest, is the one dropped.
    ASSERT_EQ(manager.history().size(), TaskHistoryManager::maxHistoryItems);
    EXPECT_EQ(manager.history().first().task, "task 21");
    EXPECT_EQ(manager.history().last().task, "task 2");

    const QJsonArray stored = storedArray(defaults);
    // The stored array holds the same twenty, in the same newest-first order.
    ASSERT_EQ(stored.size(), 20);
    EXPECT_EQ(stored.first().toObject().value("task").toString(), "task 21");
    EXPECT_EQ(stored.last().toObject().value("task").toString(), "task 2");
}

// A history stored longer than the cap (by an older build, or by hand) comes down to the cap at the next task, newest
// first; an older entry for the same task goes whether it sits among those kept or past them.
TEST(TaskHistory, ALongStoredHistoryComesDownToTheCapAtTheNextTask) {
    struct Case {
        const char *added;
        QStringList kept; // after the new task
    };
    QList<TaskHistoryEntry> stored;
    QStringList storedTasks;
    for (int i = 0; i < 30; ++i) {
        stored.append(entry(QStringLiteral("old %1").arg(i)));
        storedTasks.append(QStringLiteral("old %1").arg(i));
    }
    // Index 0 is the newest stored entry, so the first nineteen are what fits beside one new entry
    // under a cap of twenty.
    const QStringList first19 = storedTasks.mid(0, 19);
    // "OLD 5" matches index 5 inside the kept range, so the twentieth stored entry survives in its
    // place: new plus old 0 to old 19 without old 5.
    QStringList without5 = storedTasks.mid(0, 20);
    without5.removeAt(5);
    // "old 19" matches the entry that would have been cut anyway, "Old 25" one past the cap, so
    // both give new plus old 0 to old 18; "old 0" removes the front entry, giving new plus old 1
    // to old 19.
    for (const Case &c : {Case{"new", first19}, Case{"OLD 5", without5}, Case{"old 19", first19},
                          Case{"Old 25", first19}, Case{"old 0", storedTasks.mid(1, 19)}}) {
        SCOPED_TRACE(c.added);
        InMemoryUserDefaults defaults;
        TaskHistoryManager manager(defaults);
        manager.setHistory(stored);
        manager.addEntry(entry(QString::fromUtf8(c.added)));
        EXPECT_EQ(tasks(manager.history()), QStringList{QString::fromUtf8(c.added)} + c.kept);
        // Whatever the case, the stored array comes down to exactly the cap.
        EXPECT_EQ(storedArray(defaults).size(), TaskHistoryManager::maxHistoryItems);
    }
}

TEST(TaskHistory, StoresEachEntryAsAnObjectNamedByItsFields) {
    InMemoryUserDefaults defaults;
    TaskHistoryManager manager(defaults);
    TaskHistoryEntry withMode = entry("Plan sprint");
    // Fixed ids let the expected object spell them out: they are stored upper case without braces.
    withMode.id = QUuid::fromString(QStringLiteral("{6f1c2a9e-0d3b-4c1e-9a57-1b2c3d4e5f60}"));
    withMode.modeID = QUuid::fromString(QStringLiteral("{0a0b0c0d-1111-4222-8333-abcdefabcdef}"));
    // The timestamp is stored as seconds from 2001-01-01 00:00 UTC: one day (86400) plus 1.5 s
    // gives 86401.5.
    withMode.timestamp = QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1, 500), Qt::UTC);
    TaskHistoryEntry withoutMode = entry("Read");
    withoutMode.modeID.reset();
    manager.addEntry(withMode);
    manager.addEntry(withoutMode);

    const QJsonArray stored = storedArray(defaults);
    ASSERT_EQ(stored.size(), 2);
    // Index 1 is withMode, since it was added first and the list is newest first.
    EXPECT_EQ(stored.at(1).toObject(),
              (QJsonObject{
                  {"id", "6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60"},
                  {"task", "Plan sprint"},
                  {"allowedBundleIDs", QJsonArray{"com.microsoft.VSCode"}},
                  {"blockedBundleIDs", QJsonArray{"com.hnc.Discord", "com.tinyspeck.slackmacgap"}},
                  {"blockedDomains", QJsonArray{"reddit.com"}},
                  {"modeID", "0A0B0C0D-1111-4222-8333-ABCDEFABCDEF"},
                  {"duration", 25},
                  {"timestamp", 86401.5},
              }));
    // An absent mode id leaves the key out rather than storing null.
    EXPECT_FALSE(stored.at(0).toObject().contains("modeID"));

    // A fresh store reads back exactly what was written, the absent mode id included.
    EXPECT_EQ(TaskHistoryManager(defaults).history(), manager.history());
}

TEST(TaskHistory, ModeIdMayBeMissingOrNullWhenRead) {
    InMemoryUserDefaults defaults;
    // The first entry has a null modeID and an unknown "extra" key, the second has no modeID at
    // all; both must load without a log line.
    defaults.setValue("taskHistory", QByteArray(R"([
        {"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60","task":"a","allowedBundleIDs":[],"blockedBundleIDs":[],
         "blockedDomains":[],"modeID":null,"duration":0,"timestamp":0,"extra":"ignored"},
        {"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F61","task":"b","allowedBundleIDs":[],"blockedBundleIDs":[],
         "blockedDomains":["x.com"],"duration":90,"timestamp":-12.25}])"));
    LogCapture log;
    TaskHistoryManager manager(defaults);
    ASSERT_EQ(manager.history().size(), 2);
    EXPECT_FALSE(manager.history().at(0).modeID);
    EXPECT_FALSE(manager.history().at(1).modeID);
    EXPECT_EQ(manager.history().at(1).duration, 90);
    // -12.25 s from the 2001-01-01 UTC reference is 2000-12-31 23:59:47.750.
    EXPECT_EQ(manager.history().at(1).timestamp, QDateTime(QDate(2000, 12, 31), QTime(23, 59, 47, 750), Qt::UTC));
    EXPECT_TRUE(log.lines().isEmpty());
}

// One bad entry, or a value that is not an array of entries, loads nothing; the bytes stay readable under
// "taskHistory.corrupt" even after the next save overwrites "taskHistory".
TEST(TaskHistory, UnreadableStoredHistoryLoadsEmptyAndIsKeptAside) {
    const char *good = R"({"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60","task":"a","allowedBundleIDs":[],)"
                       R"("blockedBundleIDs":[],"blockedDomains":[],"duration":5,"timestamp":10})";
    // In order: a good entry beside one without a timestamp, a fractional duration, a number among
    // the bundle ids, a numeric modeID, an object in place of the array, and text that is not
    // JSON.
    const QList<QByteArray> cases{
        QByteArray("[") + good +
            R"(,{"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F61","task":"no time",)"
            R"("allowedBundleIDs":[],"blockedBundleIDs":[],"blockedDomains":[],"duration":5}])",
        QByteArray(R"([{"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60","task":"a","allowedBundleIDs":[],)"
                   R"("blockedBundleIDs":[],"blockedDomains":[],"duration":2.5,"timestamp":10}])"),
        QByteArray(R"([{"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60","task":"a","allowedBundleIDs":[1],)"
                   R"("blockedBundleIDs":[],"blockedDomains":[],"duration":2,"timestamp":10}])"),
        QByteArray(R"([{"id":"6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60","task":"a","allowedBundleIDs":[],)"
                   R"("blockedBundleIDs":[],"blockedDomains":[],"duration":2,"timestamp":10,"modeID":7}])"),
        QByteArray("{") + QByteArray(good).mid(1),
        QByteArray("not json"),
    };
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.constData());
        InMemoryUserDefaults defaults;
        defaults.setValue("taskHistory", bytes);
        LogCapture log;
        TaskHistoryManager manager(defaults);
        EXPECT_TRUE(manager.history().isEmpty());
        // Exactly one log line per unreadable value.
        EXPECT_EQ(log.lines().size(), 1);
        manager.addEntry(entry("new"));
        // The next save keeps the original bytes under ".corrupt" while "taskHistory" now holds
        // only the new entry.
        EXPECT_EQ(defaults.dataValue("taskHistory.corrupt").value, bytes);
        EXPECT_EQ(storedArray(defaults).size(), 1);
    }
}

TEST(TaskHistory, RemoveAndClearAlwaysRewriteTheStoredValue) {
    InMemoryUserDefaults defaults;
    TaskHistoryManager manager(defaults);
    const TaskHistoryEntry kept = entry("keep");
    manager.addEntry(kept);
    int changes = 0;
    QObject::connect(&manager, &TaskHistoryManager::historyChanged, [&changes] { ++changes; });

    const int writes = defaults.writeCount();
    const QByteArray before = defaults.dataValue("taskHistory").value;
    // Removing an id that no entry has still writes once, with the same bytes as before, and still
    // counts as a change.
    manager.removeEntry(QUuid::createUuid());
    EXPECT_EQ(defaults.writeCount(), writes + 1);
    EXPECT_EQ(defaults.dataValue("taskHistory").value, before);
    EXPECT_EQ(manager.history(), QList<TaskHistoryEntry>{kept});

    // Every entry with the id goes, the others keep their order.
    TaskHistoryEntry twin = entry("twin");
    twin.id = kept.id;
    // setHistory counts as a change too; both entries with kept's id go in the next remove.
    manager.setHistory({kept, entry("a"), twin, entry("b")});
    manager.removeEntry(kept.id);
    EXPECT_EQ(tasks(manager.history()), (QStringList{"a", "b"}));

    manager.clearHistory();
    EXPECT_TRUE(manager.history().isEmpty());
    // An empty history is stored as the two bytes "[]" rather than removed.
    EXPECT_EQ(defaults.dataValue("taskHistory").value, QByteArray("[]"));
    // Four changes: the no-op remove, setHistory, the remove of both twins and the clear.
    EXPECT_EQ(changes, 4);
}

TEST(AlwaysAllowedApps, SavesTheSetAsAStringListAndLogsTheCount) {
    InMemoryUserDefaults defaults;
    LogCapture log;
    AlwaysAllowedAppsStorage storage(defaults);
    // Building the store when nothing is stored logs nothing.
    EXPECT_TRUE(log.lines().isEmpty()); // nothing stored yet: silent

    storage.saveAllowedApps();
    // Saving an empty set still stores a present, empty string list.
    EXPECT_EQ(defaults.stringListValue("alwaysAllowedBundleIDs").status, UserDefaults::Status::Present);
    EXPECT_TRUE(defaults.stringListValue("alwaysAllowedBundleIDs").value.isEmpty());
    EXPECT_EQ(log.lines(), QStringList{"💾 Saved 0 always-allowed apps"});

    storage.setAlwaysAllowedBundleIDs({"com.spotify.client", "com.apple.Notes"});
    storage.saveAllowedApps();
    EXPECT_EQ(log.lines().last(), "💾 Saved 2 always-allowed apps");
    QStringList stored = defaults.stringListValue("alwaysAllowedBundleIDs").value;
    // The saved order of a set is not fixed, so the list is sorted before comparing.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"com.apple.Notes", "com.spotify.client"}));

    defaults.setValue("alwaysAllowedBundleIDs", QStringList{"a", "b", "a"});
    log.clear();
    AlwaysAllowedAppsStorage reloaded(defaults);
    // The duplicate "a" collapses into the set, so three stored strings load as two and the log
    // counts two.
    EXPECT_EQ(reloaded.alwaysAllowedBundleIDs(), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(log.lines(), QStringList{"📱 Loaded 2 always-allowed apps"});
}

TEST(AlwaysAllowedApps, ArrayHoldingANumberLoadsEmptyWithoutTheLoadedLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A value marked as strings but holding a number is what JsonFileUserDefaults reads from this
    // file.
    file.write(R"({"format":1,"values":{"alwaysAllowedBundleIDs":{"type":"strings","value":["com.a",7]}}})");
    file.close();

    LogCapture log;
    JsonFileUserDefaults defaults(path);
    AlwaysAllowedAppsStorage storage(defaults);
    // The whole list loads empty, not just the good "com.a", and without the Loaded line.
    EXPECT_TRUE(storage.alwaysAllowedBundleIDs().isEmpty());
    EXPECT_FALSE(log.anyContains("📱"));
}

TEST(AlwaysAllowedApps, ValueOfAnotherTypeLoadsEmptyAndIsKeptAside) {
    InMemoryUserDefaults defaults;
    // A single string where a string list is expected.
    defaults.setValue("alwaysAllowedBundleIDs", QStringLiteral("com.a,com.b"));
    LogCapture log;
    AlwaysAllowedAppsStorage storage(defaults);
    EXPECT_TRUE(storage.alwaysAllowedBundleIDs().isEmpty());
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_FALSE(log.anyContains("📱"));
    storage.saveAllowedApps();
    // After the save, the original string is still readable under the ".corrupt" key.
    EXPECT_EQ(defaults.stringValue("alwaysAllowedBundleIDs.corrupt").value, "com.a,com.b");
}

} // namespace
