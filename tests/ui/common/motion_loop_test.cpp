#include "ui/common/motion_loop.h"

#include "ui/common/motion.h"
#include "ui/common/progress_spinner.h"
#include "ui/common/symbol_view.h"
#include "ui/common/window_covering.h"

#include <QCoreApplication>
#include <QPaintEvent>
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

// Counts the paints a widget gets and the areas they cover.
class PaintCount final : public QObject {
public:
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

// The floating timer's and the popover's content is one opaque widget that fills the window: a frame must still
// reach the screen (a repaint of the window's own area would leave it all to that child, painting nothing).
TEST_F(MotionLoopTest, AFramePaintsItsAreaEvenUnderAnOpaqueContentWidget) {
    for (const bool opaqueContent : {false, true}) {
        SCOPED_TRACE(opaqueContent);
        window = std::make_unique<QWidget>();
        auto *content = new QWidget(window.get());
        content->setAttribute(Qt::WA_OpaquePaintEvent, opaqueContent);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content);
        auto *row = new QVBoxLayout(content);
        auto *animated = new QWidget;
        animated->setFixedSize(30, 30);
        row->addWidget(animated);
        MotionLoop *frameLoop = nullptr;
        frameLoop = new MotionLoop(animated, 10, [&frameLoop](qreal) { frameLoop->update(QRect(5, 6, 7, 8)); });
        frameLoop->start();
        show(window.get());
        ASSERT_TRUE(frameLoop->isRunning());
        PaintCount count;
        animated->installEventFilter(&count);
        MotionLoop::deliverFrames();
        EXPECT_EQ(count.paints, 1); // within the frame's own wake-up, not left to the queue
        EXPECT_EQ(count.painted, QRegion(5, 6, 7, 8));
        window.reset();
    }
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
