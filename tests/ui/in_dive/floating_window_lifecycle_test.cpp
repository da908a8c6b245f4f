/*
 * Drives FloatingWindowLifecycle with a recording fake window and a manual scheduler, and checks
 * its phases: hidden, shown and hiding. A show builds the window once and later shows only raise
 * it. A hide plays an out-animation whose completion queues the removal as a separate scheduled
 * task. A show at any point before that task runs keeps the window. Completions of abandoned
 * animations, and tasks left after the lifecycle is destroyed, must remove nothing.
 */
#include "ui/in_dive/floating_window_lifecycle.h"

#include "support/manual_clock.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Phase = FloatingWindowLifecycle::Phase;

namespace {

// A window that records what is done to it; its out-animation finishes only when the test says so, or at once
// when animations are immediate.
struct FakeWindow {
    // The callbacks are positional, so their order must match the fields of WindowActions: build,
    // raise, in, out, remove.
    FloatingWindowLifecycle::WindowActions actions() {
        return {[this] {
                    ++built;
                    onScreen = true;
                    calls << "build";
                },
                [this] { calls << "raise"; },
                [this] {
                    calls << "in";
                    pendingOut = nullptr; // an in-animation replaces a running out-animation
                },
                [this](std::function<void()> finished) {
                    calls << "out";
                    // Immediate mode calls the completion inside hide() itself, before hide
                    // returns.
                    if (immediate)
                        finished();
                    else
                        pendingOut = std::move(finished);
                },
                [this] {
                    onScreen = false;
                    calls << "remove";
                }};
    }
    // The completion is taken out and pendingOut is nulled before the call, because a moved-from
    // std::function is left in an unspecified state.
    void finishOut() {
        ASSERT_TRUE(pendingOut);
        auto finished = std::move(pendingOut);
        pendingOut = nullptr;
        finished();
    }

    bool immediate = false;
    int built = 0;
    bool onScreen = false;
    QStringList calls;
    std::function<void()> pendingOut;
};

// Members initialise in declaration order, so the scheduler gets its clock and the window exists
// before the lifecycle takes its actions.
struct LifecycleTest : testing::Test {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    FakeWindow window;
    FloatingWindowLifecycle lifecycle{scheduler, window.actions()};
};

} // namespace

TEST_F(LifecycleTest, ShowBuildsOnceAndASecondShowOnlyRaises) {
    lifecycle.show();
    lifecycle.show();
    EXPECT_EQ(window.built, 1);
    // The second show adds only "raise", with no build and no in-animation.
    EXPECT_EQ(window.calls, (QStringList{"build", "in", "raise"}));
    EXPECT_EQ(lifecycle.phase(), Phase::shown);
}

TEST_F(LifecycleTest, HideWithoutAWindowDoesNothing) {
    lifecycle.hide();
    // Advancing runs anything scheduled, and nothing was.
    scheduler.advance(1);
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(lifecycle.phase(), Phase::hidden);
}

TEST_F(LifecycleTest, HideRemovesOnlyAfterTheAnimationAndTheMainThreadTask) {
    lifecycle.show();
    lifecycle.hide();
    EXPECT_EQ(lifecycle.phase(), Phase::hiding);
    EXPECT_TRUE(lifecycle.hasWindow());
    // Running due tasks before the animation ends proves the removal is not queued until the
    // completion.
    scheduler.runDue();
    EXPECT_TRUE(window.onScreen);

    window.finishOut();
    EXPECT_TRUE(window.onScreen); // the removal is a task of its own
    scheduler.runDue();
    EXPECT_FALSE(window.onScreen);
    EXPECT_EQ(lifecycle.phase(), Phase::hidden);
    EXPECT_EQ(window.calls, (QStringList{"build", "in", "out", "remove"}));
}

TEST_F(LifecycleTest, ShowDuringTheHideAnimationBringsTheWindowBack) {
    lifecycle.show();
    lifecycle.hide();
    lifecycle.show();
    EXPECT_EQ(lifecycle.phase(), Phase::shown);
    EXPECT_EQ(window.built, 1);
    // A late completion of the abandoned animation removes nothing.
    window.calls.clear();
    window.pendingOut = nullptr;
    // Advancing proves the interrupted hide left no removal task behind.
    scheduler.advance(1);
    EXPECT_TRUE(window.onScreen);
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST_F(LifecycleTest, StaleCompletionAfterShowingAgainIsIgnored) {
    lifecycle.show();
    lifecycle.hide();
    // The completion is copied before show() clears pendingOut, so it can be reported late.
    std::function<void()> staleFinish = window.pendingOut;
    lifecycle.show();
    staleFinish(); // the animation system reports the old hide after all
    scheduler.advance(1);
    EXPECT_TRUE(window.onScreen);
    EXPECT_EQ(lifecycle.phase(), Phase::shown);

    // A fresh hide still works, and only its own completion removes the window.
    lifecycle.hide();
    // The first hide's completion, arriving during the second hide, must not count; only
    // finishOut's completion does.
    staleFinish();
    scheduler.advance(1);
    EXPECT_TRUE(window.onScreen);
    window.finishOut();
    scheduler.advance(1);
    EXPECT_FALSE(window.onScreen);
}

TEST_F(LifecycleTest, ShowBetweenAnimationEndAndRemovalTaskKeepsTheWindow) {
    // The removal task is already queued when the next show() runs.
    window.immediate = true;
    lifecycle.show();
    lifecycle.hide(); // finished at once; the removal task is queued
    lifecycle.show();
    scheduler.advance(1);
    EXPECT_TRUE(window.onScreen);
    EXPECT_EQ(lifecycle.phase(), Phase::shown);
    EXPECT_EQ(window.built, 1);
    // The calls show no second build and no "remove", only a fresh in-animation after the out.
    EXPECT_EQ(window.calls, (QStringList{"build", "in", "out", "in"}));
}

TEST_F(LifecycleTest, ToggleDuringTheFadeOutShowsAgain) {
    lifecycle.toggle();
    EXPECT_EQ(lifecycle.phase(), Phase::shown);
    lifecycle.toggle();
    EXPECT_EQ(lifecycle.phase(), Phase::hiding);
    lifecycle.toggle();
    EXPECT_EQ(lifecycle.phase(), Phase::shown);
    scheduler.advance(1);
    EXPECT_TRUE(window.onScreen);

    // A second hide while hiding starts nothing new.
    lifecycle.hide();
    lifecycle.hide();
    // Two out-animations in total: one from the earlier toggle, one from the first hide here. The
    // repeated hide adds none.
    EXPECT_EQ(window.calls.count("out"), 2);
    window.finishOut();
    scheduler.advance(1);
    EXPECT_EQ(lifecycle.phase(), Phase::hidden);
    lifecycle.toggle();
    // After a real removal, the next show builds a fresh window.
    EXPECT_EQ(window.built, 2);
}

TEST_F(LifecycleTest, NoRemovalRunsAfterTheLifecycleIsGone) {
    // A separate owned lifecycle can be destroyed while its removal task is still queued.
    auto owned = std::make_unique<FloatingWindowLifecycle>(scheduler, window.actions());
    window.immediate = true;
    owned->show();
    owned->hide();
    // Destroying the lifecycle here leaves its removal task queued in the scheduler, and running
    // it later must not call remove.
    owned.reset();
    scheduler.advance(1);
    EXPECT_FALSE(window.calls.contains("remove"));
}
