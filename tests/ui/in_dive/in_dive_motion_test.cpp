#include "support/dive_engine_fixture.h"
#include "support/played_motion.h"
#include "ui/common/floating_window.h"
#include "ui/common/motion.h"
#include "ui/common/window_covering.h"
#include "ui/in_dive/floating_timer_view.h"
#include "ui/main_window/main_window_active_dive_view.h"
#include "ui/popover/active_dive_view.h"
#include "ui/popover/popover_window.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using namespace halvane;
using namespace halvane::test;

namespace {

// The windows a running dive shows, each with what moves in it: while one can be seen its loops run, and every way
// out of sight stops all of them (the once-a-second tick goes on; it is not a loop).
struct Window {
    const char *name;
    std::function<std::unique_ptr<QWidget>(DiveManager &)> open;
    int loops; // running while shown during a pomodoro work period
};

void PrintTo(const Window &window, std::ostream *out) {
    *out << window.name;
}

std::unique_ptr<QWidget> floatingTimer(DiveManager &engine) {
    auto window = std::make_unique<FloatingWindow>(theme::Material::inDive, 14);
    new FloatingTimerView(engine, {}, window.get());
    window->setFixedSize(FloatingTimerView::panelSize);
    return window;
}

std::unique_ptr<QWidget> popover(DiveManager &engine) {
    return std::make_unique<PopoverWindow>(new ActiveDiveView(engine, {}));
}

std::unique_ptr<QWidget> mainWindow(DiveManager &engine) {
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new MainWindowActiveDiveView(engine, {}));
    return window;
}

struct InDiveMotionTest : testing::TestWithParam<Window> {
    InDiveMotionTest() {
        f.start(DiveMode::quickDip(), QStringLiteral("Write the report"), PomodoroConfig{25, 5, 15, 4, true});
        f.advance(DiveManager::submergeDelay + 1);
    }

    void settle() { QCoreApplication::processEvents(); } // the platform's expose and window state

    test::PlayedMotion motion;
    DiveEngineFixture f;
};

TEST_P(InDiveMotionTest, EveryLoopStopsWhenItsWindowGoesOutOfSight) {
    const Window &w = GetParam();
    std::unique_ptr<QWidget> window = w.open(*f.engine);
    EXPECT_EQ(Motion::runningLoops(), 0); // built, never shown
    window->show();
    settle();
    ASSERT_EQ(Motion::runningLoops(), w.loops);
    f.advance(5); // ticks leave the loops alone
    EXPECT_EQ(Motion::runningLoops(), w.loops);

    window->hide();
    EXPECT_EQ(Motion::runningLoops(), 0);
    f.advance(2); // a tick while hidden starts nothing
    EXPECT_EQ(Motion::runningLoops(), 0);
    window->show();
    settle();
    EXPECT_EQ(Motion::runningLoops(), w.loops);

    window->showMinimized();
    settle();
    EXPECT_EQ(Motion::runningLoops(), 0);
    f.advance(2);
    EXPECT_EQ(Motion::runningLoops(), 0);
    window->showNormal();
    settle();
    EXPECT_EQ(Motion::runningLoops(), w.loops);

    const quintptr id = window->windowHandle()->winId();
    WindowCovering::instance().setCovered(id, true);
    EXPECT_EQ(Motion::runningLoops(), 0);
    f.advance(2);
    EXPECT_EQ(Motion::runningLoops(), 0);
    WindowCovering::instance().setCovered(id, false);
    EXPECT_EQ(Motion::runningLoops(), w.loops);

    window.reset();
    EXPECT_EQ(Motion::runningLoops(), 0);
}

// The floating timer: the tank's bubbles. The popover: its tank's bubbles and the breathing anchor. The main window:
// the tank's bubbles and the breathing anchor.
INSTANTIATE_TEST_SUITE_P(Windows, InDiveMotionTest,
                         testing::Values(Window{"floatingTimer", floatingTimer, 1}, Window{"popover", popover, 2},
                                         Window{"mainWindow", mainWindow, 2}),
                         [](const testing::TestParamInfo<Window> &info) { return std::string(info.param.name); });

TEST(InDiveMotion, ABreakStillsTheBubblesAndTheAnchorAndWorkStartsThemAgain) {
    test::PlayedMotion motion;
    DiveEngineFixture f;
    f.start(DiveMode::quickDip(), QStringLiteral("Write the report"), PomodoroConfig{1, 1, 1, 2, true});
    f.advance(DiveManager::submergeDelay + 1);
    std::unique_ptr<QWidget> window = mainWindow(*f.engine);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Motion::runningLoops(), 2);
    f.advance(60); // the first work minute ends: a break
    ASSERT_TRUE(f.engine->currentSession()->isOnBreak);
    EXPECT_EQ(Motion::runningLoops(), 0);
    f.advance(60);
    ASSERT_FALSE(f.engine->currentSession()->isOnBreak);
    EXPECT_EQ(Motion::runningLoops(), 2);
    window.reset();
}

} // namespace
