/*
 * Tests cover three pieces of timing: ManualClock's calendar arithmetic in a chosen zone,
 * ManualScheduler running one-shot and repeating work as advance() moves the shared clock, and the
 * Qt timer kind QtScheduler picks for a period. Callbacks read clock.now() while they run, so the
 * recorded offsets show each item firing with the clock at its due time.
 */
#include "platform/scheduler.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Builds an exact UTC instant, so expected results read the same whatever zone the test machine
// uses.
QDateTime utc(int y, int m, int d, int h, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

TEST(ClockCalendar, DayStartAndHourFollowTheZone) {
    ManualClock clock(utc(2026, 3, 10, 2, 30), QTimeZone("America/New_York"));
    // 02:30 UTC is 22:30 the evening before in New York.
    EXPECT_EQ(clock.hour(clock.now()), 22);
    EXPECT_EQ(clock.startOfToday(), utc(2026, 3, 9, 4)); // EDT starts 8 March: midnight is 04:00 UTC
}

TEST(ClockCalendar, AddingDaysUsesTheCalendarAcrossDaylightSaving) {
    ManualClock clock(utc(2026, 3, 9, 12), QTimeZone("Europe/Berlin"));
    const QDateTime saturday = clock.startOfDay(utc(2026, 3, 28, 12));
    // Berlin moves to summer time early on Sunday 29 March 2026, so addDays must keep local
    // midnight rather than add 86400 seconds.
    const QDateTime sunday = clock.addDays(saturday, 1); // 23-hour day
    const QDateTime monday = clock.addDays(saturday, 2);
    EXPECT_EQ(saturday.secsTo(sunday), 24 * 3600);
    EXPECT_EQ(sunday.secsTo(monday), 23 * 3600);
    EXPECT_EQ(clock.addDays(monday, -2), saturday);
}

TEST(ManualSchedulerTest, RunsDueWorkInTimeOrderAndMovesTheClock) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    const QDateTime start = clock.now();
    QStringList order;
    QList<qint64> at;
    scheduler.after(2.0, [&] {
        order << "b";
        at << start.msecsTo(clock.now());
    });
    scheduler.after(1.0, [&] {
        order << "a";
        at << start.msecsTo(clock.now());
    });
    const auto repeating = scheduler.every(1.5, [&] {
        order << "r";
        at << start.msecsTo(clock.now());
    });
    const auto cancelled = scheduler.after(0.5, [&] { order << "x"; });
    scheduler.cancel(cancelled);

    // Trace: a at 1.0 s, the repeat at 1.5 s, b at 2.0 s, the repeat again at 3.0 s; the item
    // cancelled at 0.5 s never runs, and the repeat's next run at 4.5 s stays pending.
    scheduler.advance(3.0);
    EXPECT_EQ(order, (QStringList{"a", "r", "b", "r"}));
    EXPECT_EQ(at, (QList<qint64>{1000, 1500, 2000, 3000}));
    EXPECT_EQ(start.msecsTo(clock.now()), 3000);
    EXPECT_TRUE(scheduler.isPending(repeating));
    scheduler.cancel(repeating);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST(ManualSchedulerTest, WorkScheduledFromWorkRunsWhenDueWithinTheSameAdvance) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    int runs = 0;
    scheduler.after(1.0, [&] {
        ++runs;
        scheduler.after(1.0, [&] { ++runs; });
    });
    // The inner item is queued at 1.0 s for 2.0 s, so advancing to 1.5 s runs only the outer one
    // and the next 0.5 s runs the inner.
    scheduler.advance(1.5);
    EXPECT_EQ(runs, 1);
    scheduler.advance(0.5);
    EXPECT_EQ(runs, 2);
}

// Ticks of whole seconds keep to the whole seconds of the clock, so a dive's tick, the polls and the launch watch
// started at different moments still wake the app once a second between them; other periods keep within 5 %.
TEST(QtSchedulerTest, WholeSecondRepeatsShareTheWholeSecondGrid) {
    struct Case {
        double seconds;
        bool repeat;
        Qt::TimerType type;
    };
    // Repeats of 1, 2 and 3 s get the coarsest timer; 2.5, 0.25 and 1.5 s and an infinite period
    // get a coarse one; one-shots get a precise one, even at 1 s.
    const Case cases[] = {
        {1.0, true, Qt::VeryCoarseTimer}, {2.0, true, Qt::VeryCoarseTimer}, {3.0, true, Qt::VeryCoarseTimer},
        {2.5, true, Qt::VeryCoarseTimer}, {0.25, true, Qt::CoarseTimer},    {1.5, true, Qt::CoarseTimer},
        {1.0, false, Qt::PreciseTimer},   {0.002, false, Qt::PreciseTimer}, {qInf(), true, Qt::CoarseTimer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << (c.repeat ? " s, repeating" : " s, once"));
        EXPECT_EQ(QtScheduler::timerTypeFor(c.seconds, c.repeat), c.type);
    }
}

} // namespace
