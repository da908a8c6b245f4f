#include "platform/scheduler.h"
#include "platform/second_beat.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// The beats at which work of each period runs, counted from the beat it was added after.
TEST(SecondBeatTest, WorkRunsAtEveryNthBeatInTheOrderItWasAdded) {
    struct Case {
        int period;
        int addedAfterBeat;
        QList<int> runs; // within beats 1..7
    };
    const Case cases[] = {
        {1, 0, {1, 2, 3, 4, 5, 6, 7}},
        {2, 0, {2, 4, 6}},
        {3, 0, {3, 6}},
        {2, 1, {3, 5, 7}},
        {0, 0, {1, 2, 3, 4, 5, 6, 7}}, // at least every beat
        {3, 5, {}},
    };
    SecondBeat beat;
    QList<QList<int>> runs(std::size(cases));
    QList<QPair<int, int>> order; // (beat, case) in the order work ran
    int number = 0;               // the beat that runs
    for (int after = 0; after <= 7; ++after) {
        for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
            if (cases[i].addedAfterBeat != after)
                continue;
            beat.add(static_cast<SecondBeat::TaskId>(i + 1), cases[i].period, [&, i] {
                runs[i].append(number);
                order.append({number, i});
            });
        }
        if (after < 7) {
            number = after + 1;
            beat.beat();
        }
    }
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(testing::Message() << "every " << cases[i].period << " after beat " << cases[i].addedAfterBeat);
        EXPECT_EQ(runs[i], cases[i].runs);
    }
    // Within a beat, work runs in the order it was added.
    for (qsizetype i = 1; i < order.size(); ++i) {
        if (order[i].first == order[i - 1].first) {
            EXPECT_LT(order[i - 1].second, order[i].second);
        }
    }
}

TEST(SecondBeatTest, WorkMayRemoveAndAddTasksWhileTheBeatRuns) {
    SecondBeat beat;
    QStringList ran;
    beat.add(1, 1, [&] {
        ran << QStringLiteral("first");
        beat.remove(1); // itself
        beat.remove(2); // a task still due in this beat
        beat.add(4, 1, [&] { ran << QStringLiteral("added"); });
    });
    beat.add(2, 1, [&] { ran << QStringLiteral("second"); });
    beat.add(3, 1, [&] { ran << QStringLiteral("third"); });
    beat.beat();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("third")}));
    EXPECT_FALSE(beat.contains(1));
    EXPECT_FALSE(beat.contains(2));
    ran.clear();
    beat.beat();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("third"), QStringLiteral("added")}));
    EXPECT_TRUE(beat.remove(3));
    EXPECT_TRUE(beat.remove(4));
    EXPECT_FALSE(beat.remove(4));
    EXPECT_TRUE(beat.isEmpty());
}

TEST(SecondBeatTest, WorkForOnceRunsAtItsBeatAndIsGone) {
    SecondBeat beat;
    QList<int> runs;
    int number = 0;
    beat.add(
        1, 3, [&] { runs.append(number); }, true);
    for (number = 1; number <= 6; ++number)
        beat.beat();
    EXPECT_EQ(runs, QList<int>{3});
    EXPECT_FALSE(beat.contains(1));
    EXPECT_TRUE(beat.isEmpty());
}

TEST(SecondBeatTest, TellsTheBeatUnderWayOnlyToItsWork) {
    SecondBeat beat;
    QList<quint64> seen;
    beat.add(1, 1, [&] { seen.append(beat.beatUnderWay()); });
    beat.add(2, 1, [&] {
        seen.append(beat.beatUnderWay());
        // A nested event loop may run the next beat from inside this one's work.
        if (seen.size() == 2) {
            beat.beat();
            seen.append(beat.beatUnderWay());
        }
    });
    EXPECT_EQ(beat.beatUnderWay(), 0u);
    beat.beat();
    EXPECT_EQ(beat.beatUnderWay(), 0u);
    // Beat 1 runs both; the second's nested beat 2 runs both again; back in beat 1's work the number is the latest.
    EXPECT_EQ(seen, (QList<quint64>{1, 1, 2, 2, 2}));
}

// Whole-second repeats share one Qt timer; shorter or uneven periods and one-shot delays keep timers of their own.
TEST(QtSchedulerTest, WholeSecondRepeatsShareOneTimer) {
    struct Case {
        double seconds;
        bool repeat;
        int beats;
    };
    const Case cases[] = {
        {1.0, true, 1}, {2.0, true, 2},  {3.0, true, 3},  {2.5, true, 3},    {0.25, true, 0},
        {1.5, true, 0}, {1.0, false, 0}, {5.0, false, 0}, {qInf(), true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << (c.repeat ? " s, repeating" : " s, once"));
        EXPECT_EQ(QtScheduler::beatsFor(c.seconds, c.repeat), c.beats);
    }

    QtScheduler scheduler;
    const auto tick = scheduler.every(1.0, [] {});
    const auto poll = scheduler.every(2.0, [] {});
    const auto sweep = scheduler.every(3.0, [] {});
    EXPECT_EQ(scheduler.timerCount(), 1);
    const auto quick = scheduler.every(0.25, [] {});
    const auto once = scheduler.after(1.0, [] {});
    EXPECT_EQ(scheduler.timerCount(), 3);
    scheduler.cancel(tick);
    scheduler.cancel(poll);
    EXPECT_EQ(scheduler.timerCount(), 3);
    scheduler.cancel(sweep); // the last whole-second repeat: the beat stops
    EXPECT_EQ(scheduler.timerCount(), 2);
    scheduler.cancel(quick);
    scheduler.cancel(once);
    EXPECT_EQ(scheduler.timerCount(), 0);
}

// Delays that may slip by a second go on the beat too: the end of a log window costs no wake-up of its own.
TEST(QtSchedulerTest, LooseDelaysOfASecondOrMoreGoOnTheBeat) {
    QtScheduler scheduler;
    const auto window = scheduler.afterAbout(10.0, [] {});
    EXPECT_EQ(scheduler.timerCount(), 1);
    scheduler.every(1.0, [] {});
    EXPECT_EQ(scheduler.timerCount(), 1);
    scheduler.afterAbout(0.2, [] {}); // too short to wait for a beat
    EXPECT_EQ(scheduler.timerCount(), 2);
    scheduler.cancel(window);
    EXPECT_EQ(scheduler.timerCount(), 2);

    int runs = 0;
    QtScheduler alone;
    alone.afterAbout(1.0, [&] { ++runs; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 5000));
    EXPECT_EQ(alone.timerCount(), 0); // once, and the beat stopped with it
    QTest::qWait(1200);
    EXPECT_EQ(runs, 1);
}

TEST(QtSchedulerTest, TheBeatRunsItsWorkWithItsNumber) {
    QtScheduler scheduler;
    QList<quint64> seen;
    scheduler.every(1.0, [&] { seen.append(scheduler.beatUnderWay()); });
    scheduler.every(1.0, [&] { seen.append(scheduler.beatUnderWay()); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 2; }, 5000));
    EXPECT_NE(seen[0], 0u);
    EXPECT_EQ(seen[1], seen[0]); // one beat
    EXPECT_EQ(scheduler.beatUnderWay(), 0u);
}

} // namespace
