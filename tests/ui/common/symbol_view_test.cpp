/*
 * Tests symbol views and stat badges: each trigger plays its effect once per real change of value,
 * breathing and rotating report on or off, a replace plays only with the transition set, and with
 * effects off nothing plays. The fixture turns effects on and keeps Motion::ImmediateScope for
 * each test's life, so effects finish at once. The last test uses a fake frame player to check
 * that a breath is played as a looping sequence of pictures.
 */
#include "support/fake_frame_player.h"
#include "support/played_motion.h"
#include "ui/common/motion.h"
#include "ui/common/motion_loop.h"
#include "ui/common/stat_badge.h"
#include "ui/common/symbol_view.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Effects on, animations immediate; the switches return to the application's state afterwards.
class SymbolEffects : public ::testing::Test {
protected:
    void SetUp() override { Motion::setSymbolEffectsEnabled(true); }
    // One test turns effects off; resetting here keeps that from leaking into later tests.
    void TearDown() override { Motion::setSymbolEffectsEnabled(true); }
    Motion::ImmediateScope immediate;
};

} // namespace

TEST_F(SymbolEffects, BoolTriggerBouncesOncePerChangeInEitherDirection) {
    SymbolView view(QStringLiteral("checkmark.circle.fill"));
    // A new view starts at false, so true then false are two changes and two bounces.
    view.setBounceTrigger(true);
    view.setBounceTrigger(false);
    EXPECT_EQ(view.playCount(SymbolEffect::bounce), 2);
    view.setBounceTrigger(false); // no change, no bounce
    EXPECT_EQ(view.playCount(SymbolEffect::bounce), 2);

    view.setBounceUpTrigger(true);
    EXPECT_EQ(view.playCount(SymbolEffect::bounceUp), 1);
    // Bounce and bounce-up are counted apart: the bounce-up trigger leaves the bounce count at 2.
    EXPECT_EQ(view.playCount(SymbolEffect::bounce), 2);
}

TEST_F(SymbolEffects, WiggleCountThatStaysZeroNeverWigglesAndEachChangeWigglesOnce) {
    SymbolView view(QStringLiteral("arrow.triangle.2.circlepath"));
    // Zero is the starting value, so setting it twice is no change.
    view.setWiggleTrigger(0);
    view.setWiggleTrigger(0);
    EXPECT_EQ(view.playCount(SymbolEffect::wiggle), 0);
    // 0 to 1, 1 to 2 and 2 back to 1 each differ from the last value: three wiggles.
    view.setWiggleTrigger(1);
    view.setWiggleTrigger(2);
    view.setWiggleTrigger(1);
    EXPECT_EQ(view.playCount(SymbolEffect::wiggle), 3);
}

TEST_F(SymbolEffects, StatBadgeStartsStillAtItsFirstCountAndWigglesOnChanges) {
    StatBadge none(QStringLiteral("hand.raised.fill"), QStringLiteral("0"), QStringLiteral("Blocked"));
    none.setWiggleTrigger(std::nullopt); // absent counts as 0: no change
    EXPECT_EQ(none.symbolView()->playCount(SymbolEffect::wiggle), 0);

    // The trailing 3 is the starting count: it plays nothing. 4 is a change, and nullopt reads as
    // 0, another change, so 2 wiggles.
    StatBadge drifts(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("3"), QStringLiteral("Drifts"), 3);
    EXPECT_EQ(drifts.symbolView()->playCount(SymbolEffect::wiggle), 0);
    drifts.setWiggleTrigger(4);
    EXPECT_EQ(drifts.symbolView()->playCount(SymbolEffect::wiggle), 1);
    drifts.setWiggleTrigger(std::nullopt);
    EXPECT_EQ(drifts.symbolView()->playCount(SymbolEffect::wiggle), 2);
    // Triggers leave the shown value and label text as given.
    EXPECT_EQ(drifts.value(), QStringLiteral("3"));
    EXPECT_EQ(drifts.label(), QStringLiteral("Drifts"));
}

TEST_F(SymbolEffects, BreatheRunsWhileActiveAndRotateWhileOn) {
    SymbolView anchor(QStringLiteral("anchor"));
    EXPECT_FALSE(anchor.isBreathing());
    anchor.setBreathing(true);
    EXPECT_TRUE(anchor.isBreathing());
    anchor.setBreathing(false);
    EXPECT_FALSE(anchor.isBreathing());

    SymbolView sparkles(QStringLiteral("sparkles"));
    sparkles.setRotating(true);
    EXPECT_TRUE(sparkles.isRotating());
}

TEST_F(SymbolEffects, ReplacePlaysOnlyWithTheTransitionAndOnARealChange) {
    SymbolView speaker(QStringLiteral("speaker.wave.2.fill"));
    // Without the transition the symbol changes silently.
    speaker.setSymbol(QStringLiteral("speaker.slash"));
    EXPECT_EQ(speaker.playCount(SymbolEffect::replace), 0);
    speaker.setReplaceTransition(true);
    speaker.setSymbol(QStringLiteral("speaker.wave.2.fill"));
    // The second call names the current symbol, so only one replace plays.
    speaker.setSymbol(QStringLiteral("speaker.wave.2.fill"));
    EXPECT_EQ(speaker.playCount(SymbolEffect::replace), 1);
    EXPECT_EQ(speaker.symbol(), QStringLiteral("speaker.wave.2.fill"));
}

TEST_F(SymbolEffects, WithEffectsOffEverySymbolStaysStillAndUnchanged) {
    // Switched off before the view exists, so the view is built with effects off.
    Motion::setSymbolEffectsEnabled(false);
    SymbolView view(QStringLiteral("flame.fill"));
    view.setReplaceTransition(true);
    view.setBounceTrigger(true);
    view.setBounceUpTrigger(true);
    view.setWiggleTrigger(5);
    view.setBreathing(true);
    view.setRotating(true);
    view.setSymbol(QStringLiteral("flame.circle.fill"));
    for (SymbolEffect effect :
         {SymbolEffect::bounce, SymbolEffect::bounceUp, SymbolEffect::wiggle, SymbolEffect::replace})
        EXPECT_EQ(view.playCount(effect), 0);
    EXPECT_FALSE(view.isBreathing());
    EXPECT_FALSE(view.isRotating());
    // The plain change of symbol still happens.
    EXPECT_EQ(view.symbol(), QStringLiteral("flame.circle.fill"));
}

TEST_F(SymbolEffects, AStillViewPaintsTheSameAsAfterItsTriggeredEffectsLanded) {
    SymbolView still(QStringLiteral("checkmark.circle.fill"), Qt::green, 30);
    SymbolView bounced(QStringLiteral("checkmark.circle.fill"), Qt::green, 30);
    bounced.setBounceTrigger(true);
    bounced.setWiggleTrigger(1);
    still.resize(still.sizeHint());
    bounced.resize(bounced.sizeHint());
    // With animations immediate, a bounce and a wiggle land at once and leave the same pixels as a
    // view never triggered.
    EXPECT_EQ(still.grab().toImage(), bounced.grab().toImage());
}

// A breath comes round every two seconds: on a desktop with a frame player its twenty frames are played from
// pictures of the window, each the symbol at that point of the breath, and a bounce over it has them drawn again.
TEST(SymbolBreath, IsPlayedFromPicturesOfEachFrameOfABreath) {
    test::FakeFramePlayer player;
    test::PlayedMotion motion(&player);
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *anchor = new SymbolView(QStringLiteral("anchor"), Qt::darkCyan, 20);
        column->addWidget(anchor);
        anchor->setBreathing(true);
        window.show();
        // Events run twice after show; by then exactly one sequence is playing.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(player.playing(), 1);
        const FramePlayer::Sequence sequence = player.played.back().sequence;
        ASSERT_EQ(sequence.pictures.size(), 20u);
        EXPECT_EQ(sequence.firstRepeating, 0);
        // 20 pictures at 100 ms each make the two-second breath, and repeating from picture 0
        // loops the whole of it.
        EXPECT_EQ(sequence.periodNs, 100'000'000);
        // Picture 10 is half a breath from picture 0; pictures 5 and 15 sit at the same depth
        // either side of it.
        EXPECT_NE(sequence.pictures[0], sequence.pictures[10]) << "a breath out and in";
        EXPECT_EQ(sequence.pictures[5], sequence.pictures[15]) << "as deep half a breath before and after its depth";

        anchor->setBounceTrigger(true);
        QCoreApplication::processEvents();
        // A bounce stops the breath's sequence; after three delivered frames a second sequence has
        // been played.
        EXPECT_TRUE(player.played.front().stopped);
        for (int frame = 0; frame < 3; ++frame)
            MotionLoop::deliverFrames();
        QCoreApplication::processEvents();
        EXPECT_EQ(player.played.size(), 2u);
        window.hide();
        // Hiding the window leaves nothing playing.
        EXPECT_EQ(player.playing(), 0);
    }
}
