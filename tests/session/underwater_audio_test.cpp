/*
 * Tests for UnderwaterAudio, driven by a ManualScheduler on a ManualClock so that fades advance
 * only when a test moves time, with an InMemoryAudioOutput recording starts, stops and every
 * volume it is given. A play starts the output at zero and schedules a fade-in of fadeInSteps plus
 * one tasks up to the volume held at that moment (0.5 by default); fadeOut schedules fadeOutSteps
 * plus one tasks down to zero, then stops the output and runs its completion. A new play, another
 * fade-out or destroying the player cancels what is pending, and completions are still run once
 * each. Sound types map to exact raw strings.
 */
#include "session/underwater_audio.h"

#include "support/in_memory_audio_output.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace halvane;
using namespace halvane::test;
using Sound = UnderwaterAudio::SoundType;

namespace {

// The player is declared last so it is destroyed before the output and scheduler it uses, and
// after LogCapture starts catching its lines.
class UnderwaterAudioTest : public ::testing::Test {
protected:
    // Plays and lets the fade-in finish.
    void playFaded(Sound sound = Sound::brownNoise) {
        audio.play(sound);
        // Advancing by the full fade-in duration leaves no fade task pending.
        scheduler.advance(UnderwaterAudio::fadeInDuration);
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    LogCapture log;
    InMemoryAudioOutput output;
    UnderwaterAudio audio{output, scheduler};
};

TEST(UnderwaterAudioSoundType, RawValuesRoundTripExactly) {
    const QStringList raws{"Brown Noise", "Deep Ocean", "Rain", "Silence"};
    ASSERT_EQ(UnderwaterAudio::allSoundTypes().size(), raws.size());
    for (int i = 0; i < raws.size(); ++i) {
        const Sound sound = UnderwaterAudio::allSoundTypes()[i];
        EXPECT_EQ(UnderwaterAudio::rawValue(sound), raws[i]);
        EXPECT_EQ(UnderwaterAudio::soundTypeFromRawValue(raws[i]), sound);
    }
    // Lookup is exact: a case change, an empty string, a partial name or a trailing space gives no
    // sound.
    for (const QString bad : {"brown noise", "", "Ocean", "Silence "})
        EXPECT_EQ(UnderwaterAudio::soundTypeFromRawValue(bad), std::nullopt) << bad.toStdString();
}

TEST_F(UnderwaterAudioTest, PlayStartsTheOutputAndFadesInOverOneAndAHalfSeconds) {
    QSignalSpy playing(&audio, &UnderwaterAudio::isPlayingChanged);
    audio.play(Sound::brownNoise);
    EXPECT_TRUE(audio.isPlaying());
    EXPECT_EQ(playing.count(), 1);
    EXPECT_TRUE(output.isRunning());
    EXPECT_EQ(log.lines(), QStringList{"🔊 Audio engine started - Brown Noise"});
    EXPECT_EQ(output.volume(), 0.0f);
    // One task per fade-in step plus one more, all queued at play time.
    EXPECT_EQ(scheduler.pendingCount(), UnderwaterAudio::fadeInSteps + 1);

    scheduler.advance(0.75);
    // Halfway through the fade the level is half of the 0.5 target.
    EXPECT_NEAR(output.volume(), 0.25f, 1e-6f);
    scheduler.advance(0.75);
    EXPECT_FLOAT_EQ(output.volume(), 0.5f);
    EXPECT_EQ(scheduler.pendingCount(), 0);

    // The generator feeds the output: both channels, same sample.
    const QList<float> frames = output.pull(512);
    ASSERT_EQ(frames.size(), 1024);
    for (int f = 0; f < 512; ++f)
        ASSERT_EQ(frames[2 * f], frames[2 * f + 1]);
    // Producing samples moves the brown-noise generator away from its zero start.
    EXPECT_NE(audio.generator().brownNoiseState(), 0.0f);
}

TEST_F(UnderwaterAudioTest, PlayingTheSameSoundAgainChangesNothing) {
    audio.play(Sound::brownNoise);
    scheduler.advance(0.3);
    const float level = output.volume();
    audio.play(Sound::brownNoise);
    // A second play of the running sound neither restarts the output nor resets the fade in
    // progress.
    EXPECT_EQ(output.startCount, 1);
    EXPECT_EQ(output.volume(), level);
    EXPECT_EQ(log.lines().size(), 1);
    scheduler.advance(2);
    EXPECT_FLOAT_EQ(output.volume(), 0.5f);
}

TEST_F(UnderwaterAudioTest, AnotherSoundRestartsAtOnceWithANewFadeIn) {
    playFaded();
    QSignalSpy sound(&audio, &UnderwaterAudio::currentSoundChanged);
    audio.play(Sound::rain);
    // Switching sound stops and restarts the output at once and starts a fresh fade from zero.
    EXPECT_EQ(output.stopCount, 1);
    EXPECT_EQ(output.startCount, 2);
    EXPECT_TRUE(audio.isPlaying());
    EXPECT_EQ(audio.currentSound(), Sound::rain);
    EXPECT_EQ(sound.count(), 1);
    EXPECT_EQ(log.lines().last(), "🔊 Audio engine started - Rain");
    EXPECT_EQ(output.volume(), 0.0f);
    scheduler.advance(1.5);
    EXPECT_FLOAT_EQ(output.volume(), 0.5f);
}

TEST_F(UnderwaterAudioTest, SilenceStopsAtOnceOrOnlyRecordsTheChoice) {
    // Choosing silence while idle only records the sound; nothing starts and nothing is logged.
    audio.play(Sound::silence);
    EXPECT_EQ(audio.currentSound(), Sound::silence);
    EXPECT_FALSE(audio.isPlaying());
    EXPECT_EQ(output.startCount, 0);
    EXPECT_TRUE(log.lines().isEmpty());

    audio.play(Sound::brownNoise);
    scheduler.advance(0.5);
    audio.play(Sound::silence);
    EXPECT_FALSE(audio.isPlaying());
    EXPECT_FALSE(output.isRunning());
    // The fade-in still under way is cancelled with it.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(UnderwaterAudioTest, VolumeIsClampedAndReachesTheOutputOnlyWhilePlaying) {
    struct Case {
        float in, out;
    };
    // Out-of-range values clamp to 0 to 1, and NaN becomes 1.0.
    for (const Case c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{std::nanf(""), 1.0f}, Case{0.3f, 0.3f}}) {
        audio.setVolume(c.in);
        EXPECT_EQ(audio.volume(), c.out) << c.in;
    }
    // While idle, setVolume only stores the level; the output gets nothing.
    EXPECT_TRUE(output.volumeHistory.isEmpty());

    playFaded();
    // The fade-in aims at the volume set before play, here 0.3.
    EXPECT_FLOAT_EQ(output.volume(), 0.3f);
    audio.setVolume(0.8f);
    EXPECT_EQ(output.volume(), 0.8f);
}

TEST_F(UnderwaterAudioTest, VolumeDuringAFadeInAppliesAtOnceButTheFadeKeepsItsTarget) {
    audio.play(Sound::brownNoise);
    scheduler.advance(0.6);
    // The new volume reaches the output at once, but the next fade step overwrites it.
    audio.setVolume(1.0f);
    EXPECT_EQ(output.volume(), 1.0f);
    scheduler.advance(0.03);
    // The fade still aims at the 0.5 held at play time: the step due by 0.63 s sets 21/50 of it.
    EXPECT_NEAR(output.volume(), 0.5f * 21 / 50, 1e-6f);
    scheduler.advance(1);
    // Once the fade-in ends, the level stays at the old 0.5 target, not the later 1.0.
    EXPECT_FLOAT_EQ(output.volume(), 0.5f);
}

TEST_F(UnderwaterAudioTest, FadeOutStepsDownThenStopsAndRunsTheCompletion) {
    playFaded();
    int completions = 0;
    audio.fadeOut(1.0, [&] { ++completions; });
    scheduler.advance(0.5);
    // A linear fade from 0.5 over one second is at 0.25 after half of it.
    EXPECT_NEAR(output.volume(), 0.25f, 1e-6f);
    EXPECT_TRUE(audio.isPlaying());
    scheduler.advance(0.5);
    EXPECT_FALSE(audio.isPlaying());
    EXPECT_FALSE(output.isRunning());
    EXPECT_EQ(output.volume(), 0.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(UnderwaterAudioTest, ZeroSecondFadeOutRunsAllStepsInOrderAtOnce) {
    playFaded();
    output.volumeHistory.clear();
    int completions = 0;
    audio.fadeOut(0, [&] { ++completions; });
    // A zero-second fade still queues every step plus the stop, all due at once.
    EXPECT_EQ(scheduler.pendingCount(), UnderwaterAudio::fadeOutSteps + 1);
    scheduler.runDue();
    ASSERT_EQ(output.volumeHistory.size(), UnderwaterAudio::fadeOutSteps + 1);
    // The reversed history must be ascending, so the recorded volumes never rise and end at zero.
    EXPECT_TRUE(std::is_sorted(output.volumeHistory.rbegin(), output.volumeHistory.rend()));
    EXPECT_EQ(output.volumeHistory.last(), 0.0f);
    EXPECT_FALSE(audio.isPlaying());
    EXPECT_EQ(completions, 1);
}

TEST_F(UnderwaterAudioTest, FadeOutWhileIdleCompletesAtOnceAndSchedulesNothing) {
    int completions = 0;
    // With nothing playing the completion runs at once and nothing is scheduled.
    audio.fadeOut(1.0, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    // A fade-out with no completion must also be accepted while idle.
    audio.fadeOut(1.0); // no completion at all
}

TEST_F(UnderwaterAudioTest, PlayCancelsAPendingFadeOut) {
    // Same sound: the fade-out is dropped and the sound comes back up; the late steps never stop it.
    playFaded();
    int completions = 0;
    audio.fadeOut(1.0, [&] { ++completions; });
    scheduler.advance(0.5);
    // The same sound: no restart, the fade-out is dropped and the level climbs back to 0.5; its
    // completion never runs.
    audio.play(Sound::brownNoise);
    EXPECT_EQ(output.startCount, 1);
    scheduler.advance(5);
    EXPECT_TRUE(audio.isPlaying());
    EXPECT_FLOAT_EQ(output.volume(), 0.5f);
    EXPECT_EQ(completions, 0);

    // Another sound: a clean restart, and the old fade's last step does not stop the new sound.
    audio.fadeOut(1.0, [&] { ++completions; });
    scheduler.advance(0.9);
    // Another sound 0.9 s into a one-second fade-out: the old fade's last step must not stop the
    // new sound.
    audio.play(Sound::deepOcean);
    scheduler.advance(5);
    EXPECT_TRUE(audio.isPlaying());
    EXPECT_TRUE(output.isRunning());
    EXPECT_EQ(audio.currentSound(), Sound::deepOcean);
    EXPECT_FLOAT_EQ(output.volume(), 0.5f);
    EXPECT_EQ(completions, 0);
}

TEST_F(UnderwaterAudioTest, FadesReplaceEachOtherWithoutLosingCompletions) {
    // A fade-out during the fade-in starts from the level reached and ends the fade-in.
    audio.play(Sound::brownNoise);
    scheduler.advance(0.75);
    QStringList order;
    // The fade-out starts from the 0.25 reached by the fade-in and ends the fade-in.
    audio.fadeOut(0.6, [&] { order << "first"; });
    scheduler.advance(0.3);
    // Half of a 0.6 s fade from 0.25 is 0.125.
    EXPECT_NEAR(output.volume(), 0.125f, 1e-6f);
    // The second fade starts from 0.125 and takes the first's completion over, so neither runs
    // until it ends.
    audio.fadeOut(0.3, [&] { order << "second"; });
    scheduler.advance(0.29);
    EXPECT_TRUE(order.isEmpty());
    EXPECT_TRUE(audio.isPlaying());
    scheduler.advance(0.01);
    // Both completions run together at the end of the second fade, in the order given.
    EXPECT_EQ(order, (QStringList{"first", "second"}));
    EXPECT_FALSE(audio.isPlaying());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(UnderwaterAudioTest, FailedStartLogsAndLeavesTheDiveSilent) {
    // Setting a failure makes the output's next start fail with that message.
    output.failure = "no audio output device";
    audio.play(Sound::brownNoise);
    EXPECT_FALSE(audio.isPlaying());
    EXPECT_EQ(log.lines(), QStringList{"❌ Failed to start audio engine: no audio output device"});
    EXPECT_EQ(scheduler.pendingCount(), 0);
    int completions = 0;
    audio.fadeOut(1.0, [&] { ++completions; });
    // After a failed start the player is idle, so a fade-out completes at once.
    EXPECT_EQ(completions, 1);

    // The next play tries again from scratch.
    output.failure.reset();
    audio.play(Sound::brownNoise);
    EXPECT_TRUE(audio.isPlaying());
    EXPECT_EQ(output.startCount, 2);
}

TEST(UnderwaterAudioLifetime, DestroyingThePlayerStopsTheOutputAndStillCompletesItsFadeOut) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    LogCapture log;
    InMemoryAudioOutput output;
    int completions = 0;
    {
        // Scoped so the player is destroyed with a fade-out pending.
        UnderwaterAudio audio(output, scheduler);
        audio.play(Sound::brownNoise);
        audio.fadeOut(1.0, [&] { ++completions; });
    }
    // Destruction runs the pending completion once, stops the output and leaves no tasks, so later
    // time changes nothing.
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(output.isRunning());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    scheduler.advance(2);
    EXPECT_EQ(completions, 1);
}

} // namespace
