#include "platform/log_budget.h"

#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// A window's end says how many were dropped, and only when some were: a window within its budget ends without a
// word, and each window counts afresh.
TEST(LogBudgetTest, AWindowEndsWithTheCountOfWhatItDroppedAndOnlyThen) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    LogCapture log;
    LogBudget budget(scheduler, QStringLiteral("pokes"), 2, 10.0);

    EXPECT_TRUE(budget.log(QStringLiteral("poke 1")));
    EXPECT_TRUE(budget.log(QStringLiteral("poke 2")));
    scheduler.advance(10);
    EXPECT_EQ(log.lines(), (QStringList{"poke 1", "poke 2"}));

    log.clear();
    EXPECT_TRUE(budget.spend());
    EXPECT_TRUE(budget.spend());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(budget.log(QStringLiteral("dropped")));
    EXPECT_EQ(log.lines(), QStringList{"⚠️ Too many pokes; ignoring more for 10 s"});
    scheduler.advance(10);
    EXPECT_EQ(log.lines(), (QStringList{"⚠️ Too many pokes; ignoring more for 10 s", "⚠️ Ignored 3 pokes"}));

    log.clear();
    EXPECT_TRUE(budget.log(QStringLiteral("poke 3")));
    scheduler.advance(10);
    scheduler.advance(10); // no window open: nothing to end
    EXPECT_EQ(log.lines(), QStringList{"poke 3"});
}

} // namespace
