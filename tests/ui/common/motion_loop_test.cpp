#include "ui/common/motion_loop.h"

#include "ui/common/motion.h"
#include "ui/common/progress_spinner.h"
#include "ui/common/symbol_view.h"
#include "ui/common/window_covering.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace halvane;

namespace {

// Real motion (not immediate), as in the application; no test waits for a frame.
struct MotionLoopTest : testing::Test {
    MotionLoopTest() : m_immediate(Motion::immediate()) {
        Motion::setImmediate(false);
        Motion::setSymbolEffectsEnabled(true);
    }
    ~MotionLoopTest() override { Motion::setImmediate(m_immediate); }

    // A window with a child that animates; shown and exposed.
    void open() {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        child = new QWidget;
        child->setFixedSize(20, 20);
        column->addWidget(child);
        loop = new MotionLoop(child, 20, [this](qreal) { ++frames; });
    }
    void show(QWidget *widget) {
        widget->show();
        QCoreApplication::processEvents(); // the platform's expose
    }
    quintptr windowId() const { return window->windowHandle()->winId(); }

    bool m_immediate;
    std::unique_ptr<QWidget> window;
    QWidget *child = nullptr;
    MotionLoop *loop = nullptr;
    int frames = 0;
};

TEST_F(MotionLoopTest, RunsOnlyWhileItsWidgetCanBeSeen) {
    open();
    loop->start();
    EXPECT_TRUE(loop->isActive());
    EXPECT_FALSE(loop->isRunning()); // not shown yet
    EXPECT_EQ(Motion::runningLoops(), 0);

    show(window.get());
    EXPECT_TRUE(loop->isRunning());
    EXPECT_EQ(Motion::runningLoops(), 1);

    // Each way out of sight stops it; coming back starts it again.
    struct Case {
        const char *what;
        std::function<void()> away;
        std::function<void()> back;
    };
    const std::vector<Case> cases{
        {"the widget hidden", [&] { child->hide(); }, [&] { show(child); }},
        {"the window hidden", [&] { window->hide(); }, [&] { show(window.get()); }},
        {"the window minimised",
         [&] {
             window->showMinimized();
             QCoreApplication::processEvents();
         },
         [&] {
             window->showNormal();
             QCoreApplication::processEvents();
         }},
        {"the window covered by others", [&] { WindowCovering::instance().setCovered(windowId(), true); },
         [&] { WindowCovering::instance().setCovered(windowId(), false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.away();
        EXPECT_FALSE(loop->isRunning());
        EXPECT_TRUE(loop->isActive());
        EXPECT_EQ(Motion::runningLoops(), 0);
        c.back();
        EXPECT_TRUE(loop->isRunning());
        EXPECT_EQ(Motion::runningLoops(), 1);
    }

    loop->stop();
    EXPECT_FALSE(loop->isRunning());
    EXPECT_EQ(Motion::runningLoops(), 0);
    loop->start();
    EXPECT_EQ(Motion::runningLoops(), 1);
    window.reset(); // the loop goes with its widget
    EXPECT_EQ(Motion::runningLoops(), 0);
    EXPECT_EQ(frames, 0); // nothing waited for a frame
}

TEST_F(MotionLoopTest, ACoveredWindowPaintsNothingUntilAnyOfItShowsAgain) {
    open();
    loop->start();
    show(window.get());
    WindowCovering &covering = WindowCovering::instance();
    covering.setCovered(windowId(), true);
    EXPECT_FALSE(window->updatesEnabled());
    EXPECT_FALSE(child->updatesEnabled());
    covering.setCovered(windowId(), false);
    EXPECT_TRUE(window->updatesEnabled());
    EXPECT_TRUE(child->updatesEnabled());

    // Hidden while covered: nobody knows what will cover it when it shows again, so it paints when shown.
    covering.setCovered(windowId(), true);
    window->hide();
    EXPECT_FALSE(covering.isCovered(windowId()));
    EXPECT_TRUE(window->updatesEnabled());
}

TEST_F(MotionLoopTest, NeverRunsUnderImmediateMotionOrWhenNotStarted) {
    open();
    show(window.get());
    EXPECT_EQ(Motion::runningLoops(), 0); // made, not started
    Motion::setImmediate(true);
    loop->start();
    EXPECT_TRUE(loop->isActive());
    EXPECT_FALSE(loop->isRunning());
    EXPECT_EQ(Motion::runningLoops(), 0);
}

TEST_F(MotionLoopTest, FrameRatesFallOnTheClocksSlotsSoRelatedLoopsShareWakeUps) {
    open();
    struct Case {
        qreal asked;
        qreal given;
    };
    for (const Case c : {Case{60, 60}, Case{30, 30}, Case{20, 20}, Case{15, 15}, Case{12, 12}, Case{25, 30},
                         Case{100, 60}, Case{0, 0.5}}) {
        SCOPED_TRACE(c.asked);
        EXPECT_DOUBLE_EQ(MotionLoop(child, c.asked, {}).framesPerSecond(), c.given);
    }
}

TEST_F(MotionLoopTest, KitWidgetsThatAnimateWithoutEndStopWithTheirWindow) {
    open();
    auto *column = static_cast<QVBoxLayout *>(window->layout());
    auto *breathing = new SymbolView(QStringLiteral("anchor"));
    breathing->setBreathing(true);
    auto *rotating = new SymbolView(QStringLiteral("sparkles"));
    rotating->setRotating(true);
    auto *spinner = new ProgressSpinner;
    for (QWidget *w :
         {static_cast<QWidget *>(breathing), static_cast<QWidget *>(rotating), static_cast<QWidget *>(spinner)})
        column->addWidget(w);
    show(window.get());
    EXPECT_EQ(Motion::runningLoops(), 3);
    window->hide();
    EXPECT_EQ(Motion::runningLoops(), 0);
    show(window.get());
    EXPECT_EQ(Motion::runningLoops(), 3);
    breathing->setBreathing(false);
    rotating->setRotating(false);
    EXPECT_EQ(Motion::runningLoops(), 1);
    EXPECT_TRUE(breathing->isVisible());
}

} // namespace
