#include "ui/common/seen_tick.h"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace halvane;

namespace {

// A view inside a window, as the dive screens sit; counts its refreshes.
struct Scene {
    Scene() : window(std::make_unique<QWidget>()) {
        auto *column = new QVBoxLayout(window.get());
        view = new QWidget;
        column->addWidget(view);
        tick = new SeenTick(view, [this] { ++refreshes; });
    }

    std::unique_ptr<QWidget> window;
    QWidget *view = nullptr;
    SeenTick *tick = nullptr;
    int refreshes = 0;
};

TEST(SeenTick, ATickWhileSeenRefreshesAndOneBeforeTheFirstShowWaitsForIt) {
    Scene scene;
    auto &[window, view, tick, refreshes] = scene;
    tick->tick();
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(tick->tickMissed());
    window->show();
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(tick->tickMissed());
    tick->tick();
    tick->tick();
    EXPECT_EQ(refreshes, 3);
    EXPECT_FALSE(tick->tickMissed());
}

// However the view leaves sight, the seconds pass unread and come back as exactly one refresh; coming back with no
// second missed reads nothing.
TEST(SeenTick, UnseenTicksBecomeOneRefreshAsTheViewIsSeenAgain) {
    struct Way {
        const char *name;
        void (*leave)(QWidget *window, QWidget *view);
        void (*back)(QWidget *window, QWidget *view);
    };
    const Way ways[] = {
        {"view hidden", [](QWidget *, QWidget *view) { view->hide(); }, [](QWidget *, QWidget *view) { view->show(); }},
        {"window closed", [](QWidget *window, QWidget *) { window->hide(); },
         [](QWidget *window, QWidget *) { window->show(); }},
        {"window minimised", [](QWidget *window, QWidget *) { window->setWindowState(Qt::WindowMinimized); },
         [](QWidget *window, QWidget *) { window->setWindowState(Qt::WindowNoState); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        Scene scene;
        auto &[window, view, tick, refreshes] = scene;
        window->show();
        ASSERT_TRUE(SeenTick::seen(view));

        way.leave(window.get(), view);
        EXPECT_FALSE(SeenTick::seen(view));
        tick->tick();
        tick->tick();
        tick->tick();
        EXPECT_EQ(refreshes, 0);
        way.back(window.get(), view);
        EXPECT_TRUE(SeenTick::seen(view));
        EXPECT_EQ(refreshes, 1);

        way.leave(window.get(), view);
        way.back(window.get(), view);
        EXPECT_EQ(refreshes, 1);
        tick->tick();
        EXPECT_EQ(refreshes, 2);
    }
}

// Shown while minimised is still unseen: the catch-up waits for the restore.
TEST(SeenTick, AWindowShownMinimisedCatchesUpOnlyWhenRestored) {
    Scene scene;
    auto &[window, view, tick, refreshes] = scene;
    tick->tick();
    window->showMinimized();
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(tick->tickMissed());
    window->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(refreshes, 1);
}

// Moved into another window, the view follows that window's minimising, and no longer the first's.
TEST(SeenTick, AViewMovedToAnotherWindowFollowsThatWindow) {
    Scene scene;
    auto &[window, view, tick, refreshes] = scene;
    window->show();
    auto other = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(other.get());
    column->addWidget(view);
    other->show();
    view->show();
    ASSERT_EQ(view->window(), other.get());

    other->setWindowState(Qt::WindowMinimized);
    tick->tick();
    EXPECT_EQ(refreshes, 0);
    window->setWindowState(Qt::WindowMinimized);
    window->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(refreshes, 0);
    other->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(refreshes, 1);
    other.reset(); // the view goes with it; the first window outlives the piece
    window->setWindowState(Qt::WindowMinimized);
    window->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(refreshes, 1);
}

} // namespace
