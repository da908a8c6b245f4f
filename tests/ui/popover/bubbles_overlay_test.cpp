// The popover tank: its bubbles follow a random plan that comes round again, so that a frame player can play their
// pictures; its fill repaints only the rows its surface crossed.
#include "support/fake_frame_player.h"
#include "support/played_motion.h"
#include "support/repaints.h"
#include "ui/common/motion.h"
#include "ui/common/motion_loop.h"
#include "ui/popover/bubbles_overlay.h"
#include "ui/popover/oxygen_tank_view.h"

#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cstring>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// What the bubbles rise over: shades that differ from pixel to pixel.
class Shaded final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QLinearGradient shade(0, 0, width(), height());
        shade.setColorAt(0, QColor(20, 90, 160));
        shade.setColorAt(0.5, QColor(200, 60, 120, 180));
        shade.setColorAt(1, QColor(240, 230, 40));
        painter.fillRect(rect(), shade);
    }
};

// One turn of the event loop without its timers: the motion clock's own wake-ups never come between a test's steps,
// however slow the machine.
void turn() {
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
}

// Real motion (the bubbles rise), frames handed to a player of the test's own.
struct BubblesTest : testing::Test {
    BubblesTest() {
        window = std::make_unique<Shaded>();
        window->resize(40, 60);
        overlay = new BubblesOverlay(window.get());
        overlay->setGeometry(10, 10, 20, 40);
    }
    QImage at(int frame) {
        overlay->showFrame(frame);
        return overlay->grab().toImage();
    }

    test::FakeFramePlayer player;
    test::PlayedMotion motion{&player};
    std::unique_ptr<QWidget> window; // goes first: its loops stop their sequences while the player is there
    BubblesOverlay *overlay = nullptr;
};

} // namespace

TEST_F(BubblesTest, ThePlanComesRoundAfterTwelveSecondsOnceEveryBubbleRises) {
    window->show();
    turn();
    ASSERT_TRUE(overlay->isRising());
    constexpr int lead = BubblesOverlay::leadInFrames;
    constexpr int cycle = BubblesOverlay::cycleFrames;
    EXPECT_EQ(cycle, 12 * BubblesOverlay::framesPerSecond);
    for (const int frame : {lead, lead + 1, 40, 77, lead + cycle - 1}) {
        SCOPED_TRACE(frame);
        const QImage picture = at(frame);
        EXPECT_EQ(at(frame + cycle), picture);
        EXPECT_EQ(at(frame + 5 * cycle), picture);
        EXPECT_NE(at(frame + 1), picture) << "the bubbles move every frame";
    }
    // Before the last bubble's first rise, fewer bubbles show than afterwards at the same point of the plan.
    EXPECT_NE(at(1), at(1 + cycle));
}

TEST_F(BubblesTest, ArePlayedFromAPictureOfEachFrameOfThePlan) {
    window->show();
    turn();
    turn();
    ASSERT_EQ(player.playing(), 1);
    const FramePlayer::Sequence sequence = player.played.back().sequence;
    // The window's pictures are taken with the player stopped (a paint over the bubbles stops it): a grab while the
    // frames play shows the frame of the moment there, which depends on the time the test took.
    overlay->update();
    turn();
    ASSERT_EQ(player.playing(), 0);
    ASSERT_TRUE(overlay->isRising());
    EXPECT_EQ(sequence.firstRepeating, BubblesOverlay::leadInFrames);
    ASSERT_EQ(sequence.pictures.size(),
              static_cast<size_t>(BubblesOverlay::leadInFrames + BubblesOverlay::cycleFrames));
    // Every frame, those whose bubbles meet (drawn over the tank) and the others (laid over it) alike.
    for (int frame = 0; frame < BubblesOverlay::leadInFrames + BubblesOverlay::cycleFrames; ++frame) {
        SCOPED_TRACE(frame);
        overlay->showFrame(frame);
        const QImage shown =
            window->grab(overlay->geometry()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(sequence.pictures[static_cast<size_t>(frame)], shown);
    }
}

// The fill moving under the bubbles is one change that stays: the frames play on, the rows it changed are drawn
// again in their pictures in the same wake-up (the program paints none of their frames), and each picture is then
// the window's pixels over the new fill.
TEST_F(BubblesTest, AFillThatMovesUnderThemHasTheRowsItChangedDrawnAgainAtOnce) {
    QWidget popover;
    auto *column = new QVBoxLayout(&popover);
    auto *tank = new OxygenTankView(0.9, QStringLiteral("40:00"), false, Qt::cyan);
    column->addWidget(tank);
    auto *bubbles = tank->findChild<BubblesOverlay *>();
    ASSERT_NE(bubbles, nullptr);
    popover.show();
    turn();
    turn();
    ASSERT_EQ(player.playing(), 1);
    const size_t before = player.played.size();
    const std::vector<QImage> old = player.played.back().sequence.pictures;

    tank->setValues(0.6, QStringLiteral("30:00"), false, Qt::cyan); // the surface goes down through the bubbles
    turn();                                                         // the repaint
    turn();                                                         // the rows, without waiting for any frame
    ASSERT_EQ(player.played.size(), before);
    EXPECT_FALSE(player.played.back().stopped);
    EXPECT_EQ(player.played.back().changes, 1);
    EXPECT_EQ(MotionLoop::runningCount(), 1);
    const FramePlayer::Sequence sequence = player.played.back().sequence;
    const int handedRows = player.played.back().changedRows;
    // The pictures are compared with the player stopped (a paint over the bubbles stops it): a grab while the frames
    // play shows the frame of the moment there, which depends on the time the test took.
    bubbles->update();
    turn();
    ASSERT_EQ(player.playing(), 0);
    const QRect area(bubbles->mapTo(&popover, QPoint()), bubbles->size());
    int changedRows = 0;
    for (int frame = 0; frame < BubblesOverlay::leadInFrames + BubblesOverlay::cycleFrames; ++frame) {
        SCOPED_TRACE(frame);
        bubbles->showFrame(frame);
        const QImage &picture = sequence.pictures[static_cast<size_t>(frame)];
        EXPECT_EQ(picture, popover.grab(area).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
        if (frame == 0)
            for (int row = 0; row < picture.height(); ++row)
                changedRows += std::memcmp(picture.constScanLine(row), old[0].constScanLine(row),
                                           static_cast<size_t>(picture.bytesPerLine())) != 0;
    }
    // The surface crossed some rows, not the whole column, and only the rows the tank repainted were handed over.
    EXPECT_GT(changedRows, 0);
    EXPECT_GE(handedRows, changedRows);
    EXPECT_LT(handedRows, area.height());
}

// A fill step repaints only the rows its surface crossed, a tick the time: through a break's whole length (no bubbles,
// which are random), the pixels on screen, each repaint laid over the last, are those of a new gauge at that moment.
TEST(OxygenTankGauge, StepByStepItsFillLeavesTheGaugeANewGaugeDraws) {
    Motion::ImmediateScope immediate;
    const auto time = [](int step) { return QStringLiteral("%1:%2").arg(step / 60).arg(step % 60, 2, 10, QChar('0')); };
    const auto gauge = [](QWidget &window, double progress, const QString &text) {
        auto *column = new QVBoxLayout(&window);
        auto *tank = new OxygenTankView(progress, text, true, Qt::cyan);
        column->addWidget(tank);
        window.resize(160, 80);
        return tank;
    };
    QWidget window;
    OxygenTankView *tank = gauge(window, 1.0, time(300));
    window.show();
    QCoreApplication::processEvents();
    QPixmap screen = window.grab();
    test::Repaints repainted(&window);
    // The drawn tank: the gauge's canvas.
    QWidget *canvas = nullptr;
    for (QWidget *child : tank->findChildren<QWidget *>())
        if (child->size() == QSize(24, 56))
            canvas = child;
    ASSERT_NE(canvas, nullptr);
    int small = 0;
    // A point a step: more than the half pixel after which the gauge draws its fill again.
    for (int step = 1; step <= 50; ++step) {
        const double progress = 1.0 - step / 50.0;
        repainted.area = QRegion();
        tank->setValues(progress, time(300 - step), true, Qt::cyan);
        QCoreApplication::processEvents();
        window.render(&screen, repainted.area.boundingRect().topLeft(), repainted.area);
        QWidget fresh;
        gauge(fresh, progress, time(300 - step));
        ASSERT_EQ(screen.toImage(), fresh.grab().toImage()) << "step " << step;
        const QRegion onCanvas = repainted.area & QRect(canvas->mapTo(&window, QPoint()), canvas->size());
        if (!onCanvas.isEmpty() && onCanvas.boundingRect().height() < 20)
            ++small;
    }
    EXPECT_GT(small, 30);
}
