// The popover tank's bubbles: a random plan that comes round again, so that a frame player can play its pictures.
#include "support/fake_frame_player.h"
#include "ui/common/motion.h"
#include "ui/common/motion_loop.h"
#include "ui/popover/bubbles_overlay.h"

#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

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

// Real motion (the bubbles rise), frames handed to a player of the test's own.
struct BubblesTest : testing::Test {
    BubblesTest() : m_immediate(Motion::immediate()) {
        Motion::setImmediate(false);
        MotionLoop::setFramePlayer(&player);
        window = std::make_unique<Shaded>();
        window->resize(40, 60);
        overlay = new BubblesOverlay(window.get());
        overlay->setGeometry(10, 10, 20, 40);
    }
    ~BubblesTest() override {
        window.reset();
        MotionLoop::setFramePlayer(nullptr);
        Motion::setImmediate(m_immediate);
    }
    QImage at(int frame) {
        overlay->showFrame(frame);
        return overlay->grab().toImage();
    }

    bool m_immediate;
    test::FakeFramePlayer player;
    std::unique_ptr<QWidget> window;
    BubblesOverlay *overlay = nullptr;
};

} // namespace

TEST_F(BubblesTest, ThePlanComesRoundAfterTwelveSecondsOnceEveryBubbleRises) {
    window->show();
    QCoreApplication::processEvents();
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
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(player.playing(), 1);
    const FramePlayer::Sequence sequence = player.played.back().sequence;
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
