#include "ui/common/motion_loop.h"

#include "support/fake_frame_player.h"
#include "support/played_motion.h"
#include "support/repaints.h"
#include "ui/common/motion.h"
#include "ui/common/progress_spinner.h"
#include "ui/common/symbol_view.h"
#include "ui/common/window_covering.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace halvane;

namespace {

// One turn of the event loop without its timers: the clock's own wake-ups never come between a test's steps, so a
// frame arrives only from deliverFrames(), however slow the machine.
void turn() {
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
}

// Real motion (not immediate), as in the application; no test waits for a frame.
struct MotionLoopTest : testing::Test {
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
        turn(); // the platform's expose
    }
    quintptr windowId() const { return window->windowHandle()->winId(); }

    test::PlayedMotion motion;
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
             turn();
         },
         [&] {
             window->showNormal();
             turn();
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
        test::Repaints count;
        animated->installEventFilter(&count);
        MotionLoop::deliverFrames();
        EXPECT_EQ(count.paints, 1); // within the frame's own wake-up, not left to the queue
        EXPECT_EQ(count.area, QRegion(5, 6, 7, 8));
        window.reset();
    }
}

// A square whose colour is its frame's: frames come round again after a lead-in of two.
class Square final : public QWidget {
public:
    int frame = 0;
    QColor base = QColor(200, 40, 40);
    int frameRepaints = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), base);
        painter.fillRect(QRect(2, 3, 10, 8), QColor(20 * frame, 255 - 20 * frame, 90, 128 + 20 * frame));
    }
};

struct RepeatingFramesTest : MotionLoopTest {
    RepeatingFramesTest() {
        MotionLoop::setFramePlayer(&player);
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(7, 5, 7, 5);
        square = new Square;
        square->setFixedSize(20, 20);
        column->addWidget(square);
        other = new QWidget;
        other->setFixedSize(20, 10);
        column->addWidget(other);
        loop = new MotionLoop(square, 10, [this](qreal) { ++frames; });
        loop->setRepeatingFrames(area, 2, 3, [this](int frame) { square->frame = frame; });
        loop->start();
    }
    ~RepeatingFramesTest() override {
        window.reset(); // its loops stop their sequences while the player is there
        MotionLoop::setFramePlayer(nullptr);
    }

    // The window's pixels over the area with the square at `frame`. Taken with the loop stopped: a grab paints over
    // the area, and while the frames play that has the loop show the frame of the moment there (which one depends on
    // the time the test took) and draw its pictures anew.
    QImage windowAt(int frame) {
        EXPECT_FALSE(loop->isActive());
        const int shown = std::exchange(square->frame, frame);
        const QRect inWindow(square->mapTo(window.get(), area.topLeft()), area.size());
        const QImage image = window->grab(inWindow).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        square->frame = shown;
        return image;
    }
    const FramePlayer::Sequence &playing() const { return player.played.back().sequence; }
    // Shown, painted, and its frames handed over to the player.
    void showAll() {
        show(window.get());
        turn();
    }

    test::FakeFramePlayer player;
    const QRect area{2, 3, 10, 8};
    Square *square = nullptr;
    QWidget *other = nullptr;
};

// Its pictures are the window's own pixels at each frame; the program then sleeps through the frames.
TEST_F(RepeatingFramesTest, FramesThatComeRoundAgainArePlayedFromPicturesOfTheWindow) {
    EXPECT_EQ(player.played.size(), 0u); // not shown yet
    showAll();
    ASSERT_EQ(player.playing(), 1);
    EXPECT_TRUE(loop->isRunning());
    EXPECT_TRUE(loop->isReplaying());
    const FramePlayer::Sequence &sequence = playing();
    EXPECT_EQ(sequence.window, static_cast<quint32>(windowId()));
    EXPECT_EQ(sequence.at, square->mapTo(window.get(), area.topLeft()));
    EXPECT_EQ(sequence.firstRepeating, 2);
    EXPECT_EQ(sequence.periodNs, 100'000'000);
    // Frames fall on the clock's slots, which fall on whole seconds: loops at related rates share instants.
    EXPECT_EQ(sequence.startNs % sequence.periodNs, 0);
    MotionLoop::deliverFrames();
    EXPECT_EQ(frames, 0) << "the player shows them, not the program";
    ASSERT_EQ(sequence.pictures.size(), 5u);
    loop->stop();
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(sequence.pictures[static_cast<size_t>(frame)], windowAt(frame));
    }
    EXPECT_NE(sequence.pictures[0], sequence.pictures[1]);
}

// Loops of one window draw their pictures through the window: each leaves the other's pictures as they are. Loops
// whose frames meet cannot be played from pictures (each would hold the other as it happened to be): they are not.
TEST_F(RepeatingFramesTest, LoopsOfOneWindowArePlayedWhereTheirFramesDoNotMeet) {
    auto *apart = new MotionLoop(other, 10, [](qreal) {});
    apart->setRepeatingFrames(QRect(0, 0, 20, 10), 0, 4, [](int) {});
    apart->start();
    showAll();
    for (int i = 0; i < 3; ++i)
        turn();
    EXPECT_EQ(player.played.size(), 2u);
    EXPECT_EQ(player.playing(), 2);

    // A loop of the whole window, over both: neither it nor the square's can be played; the other one still is.
    auto *over = new MotionLoop(window.get(), 10, [](qreal) {});
    over->setRepeatingFrames(QRect(square->geometry().topLeft(), QSize(15, 15)), 0, 2, [](int) {});
    over->start();
    turn();
    EXPECT_TRUE(over->isRunning());
    EXPECT_FALSE(over->isReplaying());
    EXPECT_FALSE(loop->isReplaying());
    EXPECT_TRUE(apart->isReplaying());
    EXPECT_EQ(player.playing(), 1);
    over->stop();
    turn();
    EXPECT_TRUE(loop->isReplaying());
    EXPECT_EQ(player.playing(), 2);
}

TEST_F(RepeatingFramesTest, OutOfSightTheyStopAndComeBackWithTheWindow) {
    showAll();
    ASSERT_EQ(player.playing(), 1);
    window->hide();
    EXPECT_EQ(player.playing(), 0);
    showAll();
    EXPECT_EQ(player.playing(), 1);
    WindowCovering::instance().setCovered(windowId(), true);
    EXPECT_EQ(player.playing(), 0);
    WindowCovering::instance().setCovered(windowId(), false);
    turn();
    EXPECT_EQ(player.playing(), 1);
    loop->stop();
    EXPECT_EQ(player.playing(), 0);
    EXPECT_FALSE(loop->isReplaying());
}

// Anything else painting over the area may change what lies under the frames: the pictures are drawn again.
TEST_F(RepeatingFramesTest, APaintOverTheAreaHasThePicturesDrawnAgain) {
    showAll();
    ASSERT_EQ(player.played.size(), 1u);
    other->update(); // elsewhere in the window: the pictures stay
    turn();
    EXPECT_EQ(player.played.size(), 1u);
    EXPECT_EQ(player.playing(), 1);

    square->base = QColor(40, 40, 200);
    square->update();
    turn();
    EXPECT_TRUE(player.played[0].stopped);
    EXPECT_FALSE(loop->isReplaying());
    // The program paints the frames until a few pass with nothing else painting there (an effect animating over
    // the area is over by then), then the pictures are drawn again.
    MotionLoop::deliverFrames();
    MotionLoop::deliverFrames();
    square->update(); // still changing: the count starts again
    turn();
    for (int frame = 0; frame < 2; ++frame)
        MotionLoop::deliverFrames();
    turn();
    EXPECT_EQ(player.played.size(), 1u);
    EXPECT_EQ(frames, 4);
    MotionLoop::deliverFrames();
    turn();
    ASSERT_EQ(player.played.size(), 2u);
    EXPECT_TRUE(player.played[0].stopped);
    EXPECT_EQ(player.playing(), 1);
    loop->stop();
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(playing().pictures[static_cast<size_t>(frame)], windowAt(frame)) << frame;
    EXPECT_NE(playing().pictures[0], player.played[0].sequence.pictures[0]);
}

TEST_F(RepeatingFramesTest, WhereThePlayerCannotDrawTheProgramPaintsTheFrames) {
    player.format = std::nullopt;
    showAll();
    EXPECT_TRUE(loop->isRunning());
    EXPECT_FALSE(loop->isReplaying());
    EXPECT_EQ(player.played.size(), 0u);
    MotionLoop::deliverFrames();
    EXPECT_EQ(frames, 1);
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
