/*
 * Checks how the drift detector turns attempts into a drift and back. It counts attempts per exact
 * target in a 300-second window, and three attempts to one target start a drift. While a drift
 * lasts, one repeating scheduler task drives the whole-second drift duration. A later attempt that
 * leaves no target at three ends the drift and empties the list. A manual clock and scheduler make
 * time move only when a test says so, and a log capture records the detector's output lines.
 */
#include "session/drift_detector.h"

#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QSignalSpy>

#include <cstddef>
#include <new>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

class DriftDetectorTest : public ::testing::Test {
protected:
    ManualClock clock;
    // Advancing this scheduler moves the shared clock and runs the tasks that fall due, so drift
    // time only passes inside advance().
    ManualScheduler scheduler{clock};
    LogCapture log;
    DriftDetector detector{clock, scheduler};
};

TEST_F(DriftDetectorTest, ThirdAttemptWithinTheWindowStartsADrift) {
    struct Case {
        double third;
        bool drifts;
    };
    // The window is closed at its old end: an attempt exactly 300 s old still counts.
    for (const Case c : {Case{300, true}, Case{301, false}, Case{120, true}}) {
        // Each case builds its own clock, scheduler, log and detector, which hide the fixture's,
        // so no attempt or log line carries over between cases.
        ManualClock clock;
        ManualScheduler scheduler(clock);
        LogCapture log;
        DriftDetector detector(clock, scheduler);
        detector.recordAttempt("x.com");
        scheduler.advance(100);
        detector.recordAttempt("x.com");
        // The third attempt lands c.third seconds after the first. At 300 the first attempt is
        // exactly on the window edge and still counts; at 301 it has aged out.
        scheduler.advance(c.third - 100);
        detector.recordAttempt("x.com");
        EXPECT_EQ(detector.isDrifting(), c.drifts) << "third attempt at " << c.third;
        EXPECT_EQ(detector.driftCount(), c.drifts ? 1 : 0);
        // Without a drift, the aged-out first attempt is pruned and two remain; with one, all
        // three are kept.
        EXPECT_EQ(detector.recentAttempts().size(), c.drifts ? 3 : 2);
        EXPECT_EQ(log.anyContains("DRIFTING"), c.drifts);
    }
}

TEST_F(DriftDetectorTest, DriftStartPublishesTargetCountLogAndTimer) {
    QSignalSpy drifting(&detector, &DriftDetector::isDriftingChanged);
    QSignalSpy count(&detector, &DriftDetector::driftCountChanged);
    detector.recordAttempt("Slack");
    detector.recordAttempt("Slack");
    EXPECT_FALSE(detector.isDrifting());
    const QDateTime start = clock.now();
    detector.recordAttempt("Slack");

    EXPECT_TRUE(detector.isDrifting());
    EXPECT_EQ(detector.driftTarget(), QString("Slack"));
    // The target must also be readable through the Qt property system by name, not only through
    // the getter.
    EXPECT_EQ(detector.property("driftTarget").toString(), "Slack");
    EXPECT_EQ(detector.driftStartTime(), start);
    EXPECT_EQ(detector.driftCount(), 1);
    EXPECT_EQ(drifting.count(), 1);
    EXPECT_EQ(count.count(), 1);
    // The DRIFTING line comes before the third "Recorded attempt" line, so the drift is decided
    // while the attempt is recorded, and the count logged afterwards already includes it.
    EXPECT_EQ(log.lines(), (QStringList{
                               "📊 DriftDetector: Recorded attempt to 'Slack' (1 recent attempts)",
                               "📊 DriftDetector: Recorded attempt to 'Slack' (2 recent attempts)",
                               "🌊 DriftDetector: User is DRIFTING (tried 'Slack' 3 times)",
                               "📊 DriftDetector: Recorded attempt to 'Slack' (3 recent attempts)",
                           }));

    EXPECT_EQ(detector.driftDuration(), 0);
    // Duration moves in whole seconds from the timer: 0.999 s leaves it at 0, and reaching 1.0 s
    // gives 1.
    scheduler.advance(0.999);
    EXPECT_EQ(detector.driftDuration(), 0);
    scheduler.advance(0.001);
    EXPECT_DOUBLE_EQ(detector.driftDuration(), 1.0);
    scheduler.advance(4);
    EXPECT_DOUBLE_EQ(detector.driftDuration(), 5.0);
    // The drift runs exactly one repeating task, not one per second.
    EXPECT_EQ(scheduler.pendingCount(), 1);
}

TEST_F(DriftDetectorTest, DifferentTargetsAndLetterCaseDoNotAddUp) {
    // Three distinct hosts, three spellings of one name, and two spellings twice each: no exact
    // target ever reaches three.
    for (const QStringList &targets : {QStringList{"a.com", "b.com", "c.com"}, QStringList{"Slack", "slack", "SLACK"},
                                       QStringList{"Slack", "slack", "Slack", "slack"}}) {
        LogCapture log;
        DriftDetector fresh(clock, scheduler);
        for (const QString &t : targets)
            fresh.recordAttempt(t);
        EXPECT_FALSE(fresh.isDrifting()) << targets.join(",").toStdString();
        EXPECT_FALSE(log.anyContains("DRIFTING"));
        // With no drift, the detector has scheduled no timer on the shared scheduler.
        EXPECT_EQ(scheduler.pendingCount(), 0);
    }
}

TEST_F(DriftDetectorTest, DriftKeepsItsFirstTargetWhileAnotherTargetReachesThree) {
    for (int i = 0; i < 3; ++i)
        detector.recordAttempt("x");
    // x is recorded at 0 s and y at 10 s. Advancing 295 s more brings the clock to 305 s, so x's
    // attempts are 305 s old and y's are 295 s old.
    scheduler.advance(10);
    for (int i = 0; i < 3; ++i)
        detector.recordAttempt("y");
    EXPECT_TRUE(detector.isDrifting());
    EXPECT_EQ(detector.driftTarget(), QString("x"));
    EXPECT_EQ(detector.driftCount(), 1);
    // A second target reaching three during a drift neither counts a new drift nor logs again.
    EXPECT_EQ(log.lines().filter("DRIFTING").size(), 1);

    // x's attempts age out but y still holds three: the drift, and its target, stay.
    scheduler.advance(295);
    detector.recordAttempt("z");
    EXPECT_TRUE(detector.isDrifting());
    EXPECT_EQ(detector.driftTarget(), QString("x"));
}

TEST_F(DriftDetectorTest, AnAttemptThatLeavesNoTargetAtThreeEndsTheDriftAndEmptiesTheList) {
    for (int i = 0; i < 3; ++i)
        detector.recordAttempt("x");
    scheduler.advance(200);
    const double durationBefore = detector.driftDuration();
    EXPECT_DOUBLE_EQ(durationBefore, 200.0);
    // Time alone does not end a drift.
    EXPECT_TRUE(detector.isDrifting());
    // At 301 s the first three attempts are outside the window, yet the detector still reports a
    // drift until an attempt is recorded.
    scheduler.advance(101);
    EXPECT_TRUE(detector.isDrifting());
    log.clear();

    // After x ages out, y alone is below three, so the drift ends. The log shows the whole list
    // emptied, including y itself.
    detector.recordAttempt("y");
    EXPECT_FALSE(detector.isDrifting());
    EXPECT_EQ(detector.driftTarget(), std::nullopt);
    EXPECT_EQ(detector.driftStartTime(), std::nullopt);
    EXPECT_EQ(detector.driftDuration(), 0);
    EXPECT_TRUE(detector.recentAttempts().isEmpty());
    // Ending a drift does not lower the count of drifts started.
    EXPECT_EQ(detector.driftCount(), 1);
    EXPECT_EQ(log.lines(), (QStringList{"✅ DriftDetector: Drift cleared",
                                        "📊 DriftDetector: Recorded attempt to 'y' (0 recent attempts)"}));
    // The drift timer is cancelled, so further time leaves the duration at zero.
    EXPECT_EQ(scheduler.pendingCount(), 0);
    scheduler.advance(5);
    EXPECT_EQ(detector.driftDuration(), 0);
}

TEST_F(DriftDetectorTest, SecondDriftCountsTwoAndTheEndOfDiveResetsToZero) {
    for (int i = 0; i < 3; ++i)
        detector.recordAttempt("x");
    scheduler.advance(301);
    // This attempt prunes the three x's and ends the first drift, and the list is emptied with it.
    // The next three x's then start a fresh drift.
    detector.recordAttempt("x"); // ends the first drift
    for (int i = 0; i < 3; ++i)
        detector.recordAttempt("x");
    EXPECT_TRUE(detector.isDrifting());
    EXPECT_EQ(detector.driftCount(), 2);

    detector.resetForNextDive();
    EXPECT_FALSE(detector.isDrifting());
    EXPECT_EQ(detector.driftCount(), 0);
    EXPECT_TRUE(detector.recentAttempts().isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(DriftDetectorTest, ClearDriftWhileNotDriftingChangesNothing) {
    detector.recordAttempt("x");
    detector.recordAttempt("x");
    log.clear();
    QSignalSpy drifting(&detector, &DriftDetector::isDriftingChanged);
    // Calling clearDrift without a drift leaves the pending attempts in place, logs nothing and
    // emits no signal.
    detector.clearDrift();
    EXPECT_EQ(detector.recentAttempts().size(), 2);
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(drifting.count(), 0);
}

// Hands every repeating work to the manual scheduler and keeps a copy of it, so a test can run a firing that was
// already on its way when its timer was stopped.
class KeepingScheduler final : public Scheduler {
public:
    explicit KeepingScheduler(ManualScheduler &inner) : m_inner(inner) {}
    TaskId after(double seconds, std::function<void()> work) override { return m_inner.after(seconds, work); }
    TaskId every(double seconds, std::function<void()> work) override {
        // The copy is appended before work is moved into the inner scheduler; the other order
        // would keep a moved-from function.
        kept.append(work);
        return m_inner.every(seconds, std::move(work));
    }
    void cancel(TaskId id) override { m_inner.cancel(id); }
    QList<std::function<void()>> kept;

private:
    ManualScheduler &m_inner;
};

TEST(DriftDetectorLifetime, TimerFiringAfterTheDetectorIsGoneDoesNothing) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    KeepingScheduler keeping(scheduler);
    LogCapture log;
    // Both detectors live in the same storage, so a firing that still reached the old one would land on the new.
    alignas(DriftDetector) std::byte storage[sizeof(DriftDetector)];
    // Placement new puts the detector into the raw storage, so its destructor must be called
    // explicitly.
    auto *gone = new (storage) DriftDetector(clock, keeping);
    for (int i = 0; i < 3; ++i)
        gone->recordAttempt("x");
    // The drift started exactly one repeating task, and that is the copy the test will later fire
    // by hand.
    ASSERT_EQ(keeping.kept.size(), 1);
    EXPECT_EQ(scheduler.pendingCount(), 1);
    gone->~DriftDetector();
    EXPECT_EQ(scheduler.pendingCount(), 0); // its timer stops with it
    // Advancing past the old interval runs nothing, because the cancelled task is gone from the
    // scheduler.
    scheduler.advance(3);

    ManualScheduler quiet(clock); // the new detector's own timer never runs
    auto *next = new (storage) DriftDetector(clock, quiet);
    for (int i = 0; i < 3; ++i)
        next->recordAttempt("y");
    QSignalSpy duration(next, &DriftDetector::driftDurationChanged);
    // Moving only the clock gives the new drift 5 s of age without running any task. A stray
    // duration update would then read as 5 instead of 0.
    clock.advance(5);
    keeping.kept.constFirst()(); // the old detector's late firing
    EXPECT_EQ(next->driftDuration(), 0);
    EXPECT_EQ(duration.count(), 0);
    // The detector was built with placement new, so it is destroyed by hand and the storage itself
    // is not freed.
    next->~DriftDetector();
}

} // namespace
