/*
 * Checks how FocusPatternStorage keeps focus statistics in user defaults. It loads them under its
 * storage key, updates them as sessions and distractions are recorded, and writes each change
 * back. The tests cover streaks on local calendar days, the session list cap, milestones and their
 * order, whole-minute totals and their ceiling, and case folding of targets. They also cover
 * per-day and per-hour counts, the exact stored JSON form, and how an unreadable stored value is
 * kept aside under a ".corrupt" key while the store starts empty. Each open() builds a new store
 * over the same defaults, so it stands for a restart that reads back only what was written.
 */
#include "platform/stored_json.h"
#include "session/focus_pattern_storage.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace halvane;
using namespace halvane::test;

namespace {

const QTimeZone kNewYork("America/New_York");
const QTimeZone kBerlin("Europe/Berlin");

// Builds a wall-clock time in 2026 in the given zone, so a case can be written as a local date and
// hour.
QDateTime local(const QTimeZone &zone, int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), zone);
}

// Each call makes fresh random ids, so two dives built alike still compare unequal by id.
CompletedSession dive(double seconds, const QDateTime &date) {
    CompletedSession s;
    s.id = QUuid::createUuid();
    s.anchor = QStringLiteral("Write report");
    s.duration = seconds;
    s.date = date;
    s.modeId = QUuid::createUuid();
    s.modeName = QStringLiteral("Quick Dip");
    return s;
}

// A history of equal dives, the last of them at `last`.
FocusPatterns history(int sessions, qint64 streak, const QDateTime &last, qint64 minutes = 0) {
    // Every session is dated last, current and longest streak are both set to streak, and
    // lastSessionDate is left unset for an empty history.
    FocusPatterns p;
    for (int i = 0; i < sessions; ++i)
        p.completedSessions.append(dive(60, last));
    p.currentStreak = p.longestStreak = streak;
    if (sessions > 0)
        p.lastSessionDate = last;
    p.totalFocusMinutes = minutes;
    return p;
}

class FocusStatistics : public ::testing::Test {
protected:
    FocusPatternStorage &open() {
        // Replaces any earlier store, so a reference returned by a previous open() no longer
        // refers to a live store.
        store = std::make_unique<FocusPatternStorage>(defaults, clock);
        return *store;
    }
    void seed(const FocusPatterns &patterns) { seedBytes(stored::toBytes(patterns.toJson())); }
    void seedBytes(const QByteArray &bytes) { defaults.setValue(FocusPatternStorage::storageKey(), bytes); }
    QByteArray storedBytes() const { return defaults.dataValue(FocusPatternStorage::storageKey()).value; }
    std::optional<FocusPatterns> storedPatterns() const {
        // Parses whatever is stored now; unparsable or unreadable bytes give nullopt, which then
        // fails the equality checks against patterns().
        const std::optional<QJsonValue> json = stored::parse(storedBytes());
        return json ? FocusPatterns::fromJson(*json) : std::nullopt;
    }
    CompletedSession diveNow(double seconds) const { return dive(seconds, clock.now()); }

    InMemoryUserDefaults defaults;
    ManualClock clock;
    std::unique_ptr<FocusPatternStorage> store;
};

TEST_F(FocusStatistics, FirstDiveStartsTheStreakAndIsWrittenThrough) {
    FocusPatternStorage &s = open();
    QSignalSpy changed(&s, &FocusPatternStorage::patternsChanged);

    // 1500 s is exactly 25 whole minutes.
    s.recordSession(diveNow(1500));

    EXPECT_EQ(s.patterns().currentStreak, 1);
    EXPECT_EQ(s.patterns().longestStreak, 1);
    EXPECT_EQ(s.patterns().lastSessionDate, clock.now());
    EXPECT_EQ(s.patterns().totalFocusMinutes, 25);
    EXPECT_EQ(s.checkMilestone(), FocusMilestone::firstDive);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedPatterns(), s.patterns());
}

TEST_F(FocusStatistics, StreakFollowsLocalCalendarDays) {
    struct Case {
        const char *name;
        QDateTime last;
        QDateTime now;
        qint64 current, longest;
        qint64 expectedCurrent, expectedLongest;
    };
    // New York: 23:50 and 00:10 fall on the same UTC day; 2026-03-08 is the 23-hour day of the spring change.
    const Case cases[] = {
        {"same day", local(kNewYork, 3, 10, 8), local(kNewYork, 3, 10, 21), 3, 5, 3, 5},
        {"just after midnight", local(kNewYork, 3, 10, 23, 50), local(kNewYork, 3, 11, 0, 10), 3, 5, 4, 5},
        {"day after the clocks changed", local(kNewYork, 3, 8, 12), local(kNewYork, 3, 9, 0, 30), 3, 5, 4, 5},
        {"two days later", local(kNewYork, 3, 8, 12), local(kNewYork, 3, 10, 12), 3, 5, 1, 5},
        {"new longest", local(kNewYork, 3, 9, 12), local(kNewYork, 3, 10, 12), 5, 5, 6, 6},
        {"last dive after today", local(kNewYork, 3, 12, 10), local(kNewYork, 3, 10, 10), 3, 5, 1, 5},
    };
    // The clock's zone decides which calendar day a time falls on, and so decides the streak.
    clock.setTimeZone(kNewYork);
    for (const Case &c : cases) {
        // The seeded history holds one session at c.last. Longest is then set on its own, so the
        // current and longest streaks can differ.
        FocusPatterns seeded = history(1, c.current, c.last);
        seeded.longestStreak = c.longest;
        seed(seeded);
        clock.setNow(c.now);

        FocusPatternStorage &s = open();
        s.recordSession(diveNow(600));

        EXPECT_EQ(s.patterns().currentStreak, c.expectedCurrent) << c.name;
        EXPECT_EQ(s.patterns().longestStreak, c.expectedLongest) << c.name;
        EXPECT_EQ(s.patterns().lastSessionDate, c.now) << c.name;
    }
}

TEST_F(FocusStatistics, OnlyTheDiveThatFillsTheListReachesHundredSessions) {
    // Ninety-nine dives an hour ago, so the next one makes exactly 100 and stays on the same day.
    const FocusPatterns seeded = history(99, 1, clock.now().addSecs(-3600));
    seed(seeded);
    FocusPatternStorage &s = open();

    s.recordSession(diveNow(60));
    EXPECT_EQ(s.patterns().completedSessions.size(), 100);
    EXPECT_EQ(s.checkMilestone(), FocusMilestone::hundredSessions);

    const CompletedSession last = diveNow(60);
    s.recordSession(last);
    ASSERT_EQ(s.patterns().completedSessions.size(), 100);
    // The 101st dive drops the oldest entry, so the list now starts with the second seeded session
    // and ends with the new one.
    EXPECT_EQ(s.patterns().completedSessions.first().id, seeded.completedSessions[1].id);
    EXPECT_EQ(s.patterns().completedSessions.last(), last);
    // The seeded total was 0; each 60 s dive adds one minute, so two dives give 2.
    EXPECT_EQ(s.patterns().totalFocusMinutes, 2);
    // The list is still at 100, yet this dive reaches no milestone.
    EXPECT_EQ(s.checkMilestone(), std::nullopt);
    EXPECT_EQ(storedPatterns(), s.patterns());
}

TEST_F(FocusStatistics, StreakStillCountsAfterTheListIsFull) {
    // The last dive was yesterday with a six-day streak, so today's dive makes seven.
    seed(history(100, 6, clock.now().addDays(-1)));
    FocusPatternStorage &s = open();

    s.recordSession(diveNow(60));
    EXPECT_EQ(s.patterns().completedSessions.size(), 100);
    EXPECT_EQ(s.checkMilestone(), FocusMilestone::weekStreak);
}

TEST_F(FocusStatistics, MilestonesAreTriedInTheirOrder) {
    struct Case {
        int sessions;
        qint64 streak, minutes;
        std::optional<FocusMilestone> expected;
    };
    // Session counts win over streaks, and streaks over hours. A month streak wins over
    // hundredHours. Hours count only when the whole hours of the minute total are exactly 10 or
    // 100: 600 to 659 minutes is 10 hours, 660 is 11, and 6060 is 101, so none of those three
    // gives a milestone.
    const Case cases[] = {
        {0, 0, 0, std::nullopt},
        {1, 1, 0, FocusMilestone::firstDive},
        {10, 7, 600, FocusMilestone::tenSessions},
        {50, 30, 0, FocusMilestone::fiftySessions},
        {100, 7, 600, FocusMilestone::hundredSessions},
        {11, 7, 600, FocusMilestone::weekStreak},
        {11, 30, 6000, FocusMilestone::monthStreak},
        {11, 8, 600, FocusMilestone::tenHours},
        {11, 8, 659, FocusMilestone::tenHours},
        {11, 8, 599, std::nullopt},
        {11, 8, 660, std::nullopt},
        {11, 8, 6000, FocusMilestone::hundredHours},
        {11, 8, 6060, std::nullopt},
    };
    for (const Case &c : cases) {
        seed(history(c.sessions, c.streak, clock.now(), c.minutes));
        // Each case opens a new store over freshly seeded defaults, so the milestone comes from
        // loaded data alone.
        EXPECT_EQ(open().checkMilestone(), c.expected) << c.sessions << " " << c.streak << " " << c.minutes;
    }
}

TEST(FocusMilestoneText, RawTextsInDeclaredOrder) {
    const QStringList expected{"First Dive!",   "10 Sessions Complete", "50 Sessions Complete", "100 Sessions Complete",
                               "7-Day Streak!", "30-Day Streak!",       "10 Hours of Focus",    "100 Hours of Focus"};
    QStringList texts;
    for (FocusMilestone m : allFocusMilestones()) {
        texts.append(rawValue(m));
        EXPECT_EQ(focusMilestoneFromRawValue(rawValue(m)), m);
    }
    EXPECT_EQ(texts, expected);
    // Lookup by raw text is exact, so another letter case or empty text finds nothing.
    EXPECT_EQ(focusMilestoneFromRawValue("first dive!"), std::nullopt);
    EXPECT_EQ(focusMilestoneFromRawValue(""), std::nullopt);
}

TEST_F(FocusStatistics, OnlyWholeMinutesOfSaneDurationsCount) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        qint64 minutes;
    } cases[] = {{59, 0}, {119.9, 1}, {3600, 60}, {-120, 0}, {std::nan(""), 0}, {inf, 0}, {-inf, 0}};
    for (const auto &c : cases) {
        LogCapture log;
        // Clearing the key makes each case start from an empty history.
        defaults.remove(FocusPatternStorage::storageKey());
        FocusPatternStorage &s = open();
        s.recordSession(diveNow(c.seconds));
        EXPECT_EQ(s.patterns().totalFocusMinutes, c.minutes) << c.seconds;
        // What was written must read back, or the next start would lose everything.
        EXPECT_EQ(storedPatterns(), s.patterns()) << c.seconds;
        // Only non-finite durations log a line; a negative finite one is dropped silently.
        EXPECT_EQ(log.lines().size(), std::isfinite(c.seconds) ? 0 : 1) << c.seconds;
    }

    // Far beyond any real total, it stops where the stored number still reads back exactly.
    const qint64 ceiling = qint64(1) << 53;
    FocusPatterns seeded;
    seeded.totalFocusMinutes = ceiling - 1;
    // The distraction count under "slack" starts at the same ceiling the minute total will reach.
    seeded.distractionAttempts.insert("slack", ceiling);
    seed(seeded);
    LogCapture log;
    FocusPatternStorage &s = open();
    // The minutes from 1e300 seconds clamp at the ceiling. The next two minutes cannot pass it,
    // and "Slack" folds onto the "slack" count, which is already at the ceiling.
    s.recordSession(diveNow(1e300));
    s.recordSession(diveNow(120));
    s.recordDistraction("Slack", "");
    EXPECT_EQ(s.patterns().totalFocusMinutes, ceiling);
    EXPECT_EQ(s.patterns().distractionAttempts.value("slack"), ceiling);
    EXPECT_EQ(storedPatterns(), s.patterns());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(FocusStatistics, TargetsFoldCaseButAnchorsDoNot) {
    FocusPatternStorage &s = open();
    QSignalSpy changed(&s, &FocusPatternStorage::patternsChanged);
    s.recordDistraction("Slack", "Write report");
    s.recordDistraction("SLACK", "write report");
    s.recordDistraction("slack", "Write report");
    s.recordDistraction("ÉCOLE.fr", "");

    const FocusPatterns &p = s.patterns();
    // Target keys are lower-cased, including non-ASCII letters such as É.
    EXPECT_EQ(p.distractionAttempts, (QMap<QString, qint64>{{"slack", 3}, {"école.fr", 1}}));
    // Anchors keep their case, and repeating an anchor already listed for a target does not add it
    // again.
    EXPECT_EQ(p.avoidedTasks.value("slack"), (QStringList{"Write report", "write report"}));
    EXPECT_EQ(p.avoidedTasks.value("école.fr"), QStringList{""});
    // Daily counts are keyed by the start of the local day, and hourly counts by the local hour.
    EXPECT_EQ(p.dailyAttempts.value("slack"), (QMap<QDateTime, qint64>{{clock.startOfToday(), 3}}));
    EXPECT_EQ(p.hourlyAttempts, (QMap<qint64, qint64>{{clock.hour(clock.now()), 4}}));
    // The argument is folded the same way, so any spelling finds the "slack" count.
    EXPECT_EQ(s.todayAttempts("sLaCk"), 3);
    // Each recordDistraction emits one change and writes through.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(storedPatterns(), p);
}

TEST_F(FocusStatistics, TodayAttemptsRestartAtLocalMidnight) {
    // 23:30 and 00:10 in Berlin are both on 2026-03-10 in UTC.
    clock.setTimeZone(kBerlin);
    clock.setNow(local(kBerlin, 3, 10, 23, 30));
    FocusPatternStorage &s = open();
    s.recordDistraction("reddit.com", "Taxes");
    EXPECT_EQ(s.todayAttempts("Reddit.com"), 1);

    // Only the clock moves. The stored count for the earlier day stays, while today's count reads
    // 0.
    clock.setNow(local(kBerlin, 3, 11, 0, 10));
    EXPECT_EQ(s.todayAttempts("reddit.com"), 0);
    s.recordDistraction("reddit.com", "Taxes");
    EXPECT_EQ(s.todayAttempts("reddit.com"), 1);
    EXPECT_EQ(s.todayAttempts("never.example"), 0);

    const QMap<QDateTime, qint64> expectedDays{{local(kBerlin, 3, 10, 0), 1}, {local(kBerlin, 3, 11, 0), 1}};
    EXPECT_EQ(s.patterns().dailyAttempts.value("reddit.com"), expectedDays);
    // The two attempts land under local hours 23 and 0, not under the UTC hours.
    EXPECT_EQ(s.patterns().hourlyAttempts, (QMap<qint64, qint64>{{0, 1}, {23, 1}}));
    EXPECT_EQ(s.patterns().distractionAttempts.value("reddit.com"), 2);
}

// Every key of the stored form, with the forms the stored data uses.
const char *const kStoredText = R"({
  "distractionAttempts": {"slack": 3, "reddit.com": 1},
  "dailyAttempts": {"slack": [795139200, 2, 795225600, 1], "reddit.com": [795225600, 1]},
  "hourlyAttempts": {"9": 3, "14": 1},
  "avoidedTasks": {"slack": ["Write report", "write report"], "reddit.com": [""]},
  "completedSessions": [{
    "id": "6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60", "anchor": "Write report", "duration": 1500.5,
    "distractionAttempts": 4, "blockedApps": ["Slack"], "blockedSites": ["reddit.com"], "date": 795274215.25,
    "modeId": "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "modeName": "Quick Dip"}],
  "currentStreak": 2,
  "longestStreak": 5,
  "lastSessionDate": 795274215.25,
  "totalFocusMinutes": 25
})";

QJsonObject storedObject() {
    // Dereferences without a check, so it relies on kStoredText parsing.
    return stored::parse(QByteArray(kStoredText))->toObject();
}

TEST_F(FocusStatistics, StoredFormatRoundTrips) {
    const QDateTime mar14(QDate(2026, 3, 14), QTime(0, 0), Qt::UTC);
    const QDateTime mar15 = mar14.addDays(1);
    // The fractional part of the stored date comes back as 250 milliseconds.
    const QDateTime recorded(QDate(2026, 3, 15), QTime(13, 30, 15, 250), Qt::UTC);

    seedBytes(kStoredText);
    const FocusPatterns &p = open().patterns();
    EXPECT_EQ(p.distractionAttempts, (QMap<QString, qint64>{{"slack", 3}, {"reddit.com", 1}}));
    EXPECT_EQ(p.dailyAttempts.value("slack"), (QMap<QDateTime, qint64>{{mar14, 2}, {mar15, 1}}));
    EXPECT_EQ(p.hourlyAttempts, (QMap<qint64, qint64>{{9, 3}, {14, 1}}));
    EXPECT_EQ(p.avoidedTasks.value("slack"), (QStringList{"Write report", "write report"}));
    ASSERT_EQ(p.completedSessions.size(), 1);
    const CompletedSession &session = p.completedSessions.first();
    // The stored id is upper case; QUuid compares the values, so the lower-case form matches.
    EXPECT_EQ(session.id, QUuid::fromString(QStringLiteral("6f1c2a9e-0d3b-4c1e-9a57-1b2c3d4e5f60")));
    EXPECT_EQ(session.duration, 1500.5);
    EXPECT_EQ(session.date, recorded);
    EXPECT_EQ(session.blockedSites, QStringList{"reddit.com"});
    EXPECT_EQ(session.modeName, "Quick Dip");
    EXPECT_EQ(p.currentStreak, 2);
    EXPECT_EQ(p.longestStreak, 5);
    EXPECT_EQ(p.lastSessionDate, recorded);
    EXPECT_EQ(p.totalFocusMinutes, 25);

    // Writing must reproduce the stored object exactly: same keys, id text and date numbers, not
    // only equal values after reading.
    EXPECT_EQ(p.toJson(), storedObject());
    EXPECT_EQ(stored::parse(stored::toBytes(p.toJson()))->toObject(), storedObject());
}

TEST_F(FocusStatistics, MissingOrNullLastSessionDateLoadsAsNone) {
    // Undefined stands for removing the key; Null puts the key back with a JSON null.
    for (const QJsonValue &absent : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null)}) {
        QJsonObject json = storedObject();
        json.remove("lastSessionDate");
        if (absent.isNull())
            json.insert("lastSessionDate", absent);
        LogCapture log;
        seedBytes(stored::toBytes(json));

        const FocusPatterns &p = open().patterns();
        EXPECT_EQ(p.lastSessionDate, std::nullopt);
        EXPECT_EQ(p.totalFocusMinutes, 25);
        // When there is no date, the key is left out of the JSON rather than written as null.
        EXPECT_FALSE(p.toJson().contains("lastSessionDate"));
        EXPECT_TRUE(log.lines().isEmpty());
    }
}

TEST_F(FocusStatistics, UnreadableStoredValueIsKeptAsideAndStartsEmpty) {
    const auto edited = [](auto edit) {
        QJsonObject json = storedObject();
        edit(json);
        return stored::toBytes(json);
    };
    const QByteArray cases[] = {
        edited([](QJsonObject &j) {
            // Hour keys must read as numbers.
            j.insert("hourlyAttempts", QJsonObject{{"9am", 1}});
        }),
        edited([](QJsonObject &j) { j.remove("totalFocusMinutes"); }),
        edited([](QJsonObject &j) {
            QJsonArray sessions = j["completedSessions"].toArray();
            QJsonObject first = sessions[0].toObject();
            // A session without modeName makes the whole value unreadable.
            first.remove("modeName");
            sessions[0] = first;
            j.insert("completedSessions", sessions);
        }),
        edited([](QJsonObject &j) {
            // A day with no count after it leaves the alternating array one short.
            j.insert("dailyAttempts", QJsonObject{{"slack", QJsonArray{795139200}}});
        }),
        QByteArray(R"({"distractionAttempts": {"slack": 3)"),
    };
    const QString asideKey = FocusPatternStorage::storageKey() + ".corrupt";
    for (const QByteArray &bytes : cases) {
        // Clearing the aside key first lets each case see its own copy appear.
        defaults.remove(asideKey);
        seedBytes(bytes);
        LogCapture log;

        FocusPatternStorage &s = open();
        EXPECT_EQ(s.patterns(), FocusPatterns{}) << bytes.constData();
        // The original bytes are copied aside unchanged, and one line is logged.
        EXPECT_EQ(defaults.dataValue(asideKey).value, bytes);
        EXPECT_EQ(log.lines().size(), 1);

        s.recordDistraction("Slack", "Write report");
        EXPECT_EQ(storedPatterns(), s.patterns());
        // Later writes go to the main key only; the aside copy keeps the unreadable bytes.
        EXPECT_EQ(defaults.dataValue(asideKey).value, bytes);
    }
}

// A long history is decoded beside the start-up; what the store shows and keeps is the same as for a short one.
TEST_F(FocusStatistics, ALongHistoryLoadsTheSameAndAnUnreadableOneIsStillKeptAside) {
    FocusPatterns p = history(100, 3, clock.now());
    for (int t = 0; t < 60; ++t) {
        for (int d = 0; d < 365; ++d)
            p.dailyAttempts[QStringLiteral("target %1").arg(t)].insert(clock.addDays(clock.startOfToday(), -d), d);
    }
    const QByteArray good = *p.toBytes();
    // Sixty targets with 365 days each must pass 256 KiB, so the load takes the long-history path.
    ASSERT_GT(good.size(), 256 * 1024);
    seedBytes(good);
    EXPECT_EQ(open().patterns(), p);

    // Dropping the last ten bytes leaves the long value unreadable.
    const QByteArray cut = good.left(good.size() - 10);
    seedBytes(cut);
    LogCapture log;
    FocusPatternStorage &s = open();
    // The attempt is recorded right after opening. The store must then hold just this attempt, so
    // nothing from the cut history is loaded in.
    s.recordDistraction("Slack", "Write report");
    EXPECT_EQ(s.patterns().distractionAttempts, (QMap<QString, qint64>{{"slack", 1}}));
    EXPECT_EQ(s.patterns().completedSessions.size(), 0);
    EXPECT_EQ(defaults.dataValue(FocusPatternStorage::storageKey() + ".corrupt").value, cut);
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_EQ(storedPatterns(), s.patterns());
}

TEST_F(FocusStatistics, StoredTextReadsBackWhole) {
    clock.setTimeZone(kBerlin);
    FocusPatterns p;
    const QString name = QStringLiteral("école.fr \"quoted\"");
    // The lone high surrogate is not valid text by itself, so it checks how the stored text
    // handles broken strings.
    const QString target = name + QChar(0xd800) + QLatin1Char('x');
    for (int d = 0; d < 400; ++d)
        p.dailyAttempts[target].insert(clock.addDays(clock.startOfToday(), -d), d + 1);
    // The count sits at the ceiling where a stored number still reads back exactly.
    p.distractionAttempts.insert(target, qint64(1) << 53);
    p.hourlyAttempts = {{0, 1}, {9, 2}, {23, 3}};
    p.avoidedTasks.insert(target, {"Write\nreport", ""});
    // A 0.001 s duration and a date 7 ms back check that small fractions and milliseconds survive
    // the round trip.
    p.completedSessions = {dive(1500.25, clock.now()), dive(0.001, clock.now().addMSecs(-7))};
    p.lastSessionDate = clock.now().addMSecs(123);
    p.totalFocusMinutes = 25;
    // A lone surrogate reads back as the replacement character, and what follows it is kept.
    FocusPatterns expected = p;
    const QString readBack = name + QChar(0xfffd) + QLatin1Char('x');
    // take() moves each entry from the broken key to the key the loader will produce, so expected
    // differs from p only in that key.
    expected.dailyAttempts.insert(readBack, expected.dailyAttempts.take(target));
    expected.distractionAttempts.insert(readBack, expected.distractionAttempts.take(target));
    expected.avoidedTasks.insert(readBack, expected.avoidedTasks.take(target));

    const std::optional<QByteArray> bytes = p.toBytes();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(FocusPatterns::fromBytes(*bytes), expected);
    // Reading from bytes and reading from parsed JSON must agree.
    EXPECT_EQ(FocusPatterns::fromJson(*stored::parse(*bytes)), expected);

    p.completedSessions[1].duration = std::nan("");
    // A NaN duration makes toBytes give no bytes at all rather than a partial text.
    EXPECT_EQ(p.toBytes(), std::nullopt);
}

} // namespace
