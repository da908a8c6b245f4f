#include "sign_in_limiter.h"

#include "support/manual_clock.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

const QString address = QStringLiteral("127.0.0.1");
const QString ann = QStringLiteral("ann@example.org");

// A limit of 0 is no limit: failures past any count leave the attempt to be checked.
TEST(SignInLimiterTest, ALimitOfZeroIsNoLimit) {
    struct Case {
        SignInLimiter::Limits limits;
        qint64 expected; // seconds to wait after 50 failures of ann's
    };
    const Case cases[] = {
        {{60, 0, 0, 3}, 0},   // neither the account nor the address has a limit
        {{60, 0, 10, 0}, 0},  // the address is over its limit, which tightens nothing
        {{60, 0, 10, 3}, 60}, // ... which here leaves ann three guesses
        {{60, 10, 0, 3}, 60}, // ann's own limit alone
    };
    for (const Case &c : cases) {
        test::ManualClock clock;
        SignInLimiter limiter(c.limits, clock);
        for (int i = 0; i < 50; ++i)
            limiter.recordFailure(address, ann);
        EXPECT_EQ(limiter.retryAfter(address, ann), c.expected)
            << c.limits.perEmail << " " << c.limits.perAddress << " " << c.limits.perEmailWhileAddressOver;
    }
}

// Retry-After is whole seconds, rounded up: a client that waits as told is never refused again for the same
// failures.
TEST(SignInLimiterTest, TheWaitIsRoundedUpToWholeSeconds) {
    test::ManualClock clock;
    const QDateTime failedAt = clock.now();
    SignInLimiter limiter({60, 1, 0, 3}, clock);
    limiter.recordFailure(address, ann);
    const struct {
        qint64 afterMs;
        qint64 wait;
    } steps[] = {{0, 60}, {10700, 50}, {59001, 1}, {59999, 1}, {60000, 0}};
    for (const auto &step : steps) {
        clock.setNow(failedAt.addMSecs(step.afterMs));
        EXPECT_EQ(limiter.retryAfter(address, ann), step.wait) << step.afterMs;
    }
}

// Room comes back when enough failures have left the window for the count to drop below the limit: the wait is
// counted from the failure that made the count reach the limit, not from the oldest.
TEST(SignInLimiterTest, TheWaitRunsUntilTheCountDropsBelowTheLimit) {
    test::ManualClock clock;
    const QDateTime start = clock.now();
    SignInLimiter limiter({60, 3, 0, 3}, clock);
    for (int second : {0, 10, 20, 30}) {
        clock.setNow(start.addSecs(second));
        limiter.recordFailure(address, ann);
    }
    const struct {
        int atSecond;
        qint64 wait;
    } steps[] = {{30, 40}, {60, 10}, {69, 1}, {70, 0}};
    for (const auto &step : steps) {
        clock.setNow(start.addSecs(step.atSecond));
        EXPECT_EQ(limiter.retryAfter(address, ann), step.wait) << step.atSecond;
    }
}

} // namespace
