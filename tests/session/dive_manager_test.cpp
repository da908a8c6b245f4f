/*
 * Runs DiveManager through whole dives with DiveEngineFixture, which provides a controllable
 * clock, workspace, audio, timer presenter, idle inhibitor, task storage, statistics and log
 * capture; e.advance(seconds) moves the clock and runs whatever falls due. A dive starts in
 * submerging, is submerged one second later, and after surface() stays in surfacing for one second
 * before it completes with a pending summary. The tests assert on the phase, the session state,
 * exact log lines and the calls the fakes record. The upload tests add a BackendFixture whose
 * scripted HTTP server answers with queued responses and records requests; an upload only runs
 * when the fixture's scheduler runs due work.
 */
#include "backend/backend_fixture.h"
#include "blocking/app_blocker.h"
#include "blocking/blocked_page_server.h"
#include "blocking/chromium_tab_controller.h"
#include "blocking/firefox_tab_controller.h"
#include "platform/activity_inhibitor.h"
#include "platform/stored_json.h"
#include "session/dive_manager.h"
#include "session/drift_detector.h"
#include "session/floating_timer_presenter.h"
#include "session/focus_pattern_storage.h"
#include "session/session_task_storage.h"
#include "session/underwater_audio.h"
#include "support/dive_engine_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// The same detector object must survive both the start and the end of a dive, because callers keep
// its pointer.
TEST(DiveManagerTest, FreshEngineOffersThePresetsAndKeepsOneDriftDetector) {
    DiveEngineFixture e;
    EXPECT_EQ(e.engine->diveModes(), DiveMode::defaultModes());
    // A fresh engine starts at half volume with no session, and its blocked-page server is already
    // running before any dive.
    EXPECT_EQ(e.engine->audioVolume(), 0.5);
    EXPECT_FALSE(e.engine->currentSession());
    EXPECT_TRUE(e.pageServer.isRunning());
    DriftDetector *detector = e.engine->driftDetector();
    e.start(DiveMode::quickDip());
    e.advance(1);
    EXPECT_EQ(e.engine->driftDetector(), detector);
    e.engine->surface(true);
    e.advance(1);
    EXPECT_EQ(e.engine->driftDetector(), detector);
}

// Names are outside text: a "%1" inside one stays as it is, and the count still lands where it belongs.
TEST(DiveManagerTest, ABlockedAppNamedWithAPlaceholderKeepsItsCountInTheLog) {
    DiveEngineFixture e;
    // The arguments are a pid, a bundle id and a display name; the name contains a placeholder on
    // purpose.
    const RunningApp tool = DiveEngineFixture::app(41, QStringLiteral("com.example.tool"), QStringLiteral("Tool %1"));
    e.start(DiveMode::floatMode(), QStringLiteral("Write the report"), kNoPomodoro,
            {QStringLiteral("com.example.tool")});
    e.advance(1);
    e.workspace.launch(tool);
    e.advance(1);
    // The blocked-app list stores the display name unchanged.
    EXPECT_EQ(e.engine->currentSession()->blockedApps, QStringList{"Tool %1"});
    EXPECT_TRUE(e.log.contains("🚫 Distraction blocked: app - Tool %1 (total: 1)"))
        << e.log.lines().join('\n').toStdString();
    EXPECT_TRUE(e.log.contains("📊 DriftDetector: Recorded attempt to 'Tool %1' (1 recent attempts)"));
}

TEST(DiveManagerTest, OpenEndedDiveFromStartToSummary) {
    DiveEngineFixture e;
    const RunningApp slack =
        DiveEngineFixture::app(40, QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack"));
    e.start(DiveMode::floatMode(), QStringLiteral("Write the report"), kNoPomodoro,
            {QStringLiteral("com.tinyspeck.slackmacgap")});
    // Starting puts the dive in submerging straight away; this mode without pomodoro has no
    // planned end.
    EXPECT_EQ(e.phase(), DivePhase::submerging);
    EXPECT_FALSE(e.engine->currentSession()->plannedEndTime);
    EXPECT_TRUE(e.engine->appBlocker().isActive());
    EXPECT_TRUE(e.engine->chromiumTabController().isActive());
    EXPECT_TRUE(e.engine->firefoxTabController().isActive());
    // Exactly one idle inhibition is begun for the dive.
    EXPECT_EQ(e.activity.beginCalls, 1);
    const QStringList startLines{"🌊 Starting edited dive: Float - Anchor: Write the report", "   Allowed: 1 apps",
                                 "   Blocked: 1 apps",
                                 "🔋 Idle inhibition started (the desktop will not idle or suspend)"};
    for (const QString &line : startLines)
        EXPECT_TRUE(e.log.contains(line)) << line.toStdString();

    // One second later the dive is submerged and the floating timer is shown once.
    e.advance(1);
    EXPECT_EQ(e.phase(), DivePhase::submerged);
    EXPECT_EQ(e.timer.calls, QStringList{"show"});
    // The anchor text reaches both the blocked-page server and the Chromium tab controller.
    EXPECT_EQ(e.pageServer.currentAnchor(), "Write the report");
    EXPECT_EQ(e.engine->chromiumTabController().currentAnchor(), "Write the report");
    EXPECT_TRUE(e.log.contains("✅ Submerged! Focus mode active."));

    // Slack launched three times within five minutes: counted each time, listed once, and the user is drifting.
    for (int i = 0; i < 3; ++i) {
        // Each launch gets its own pid so the workspace sees a new process; launches 30 s apart
        // put all three inside the drift window.
        RunningApp launched = slack;
        launched.pid += i;
        e.workspace.launch(launched);
        e.advance(30);
    }
    const SessionState &s = *e.engine->currentSession();
    EXPECT_EQ(s.distractionAttempts, 3);
    EXPECT_EQ(s.blockedApps, QStringList{"Slack"});
    EXPECT_TRUE(e.log.contains("🚫 Distraction blocked: app - Slack (total: 3)"));
    EXPECT_TRUE(e.engine->driftDetector()->isDrifting());
    // Statistics key the attempt count by the lowercased app name.
    EXPECT_EQ(e.statistics.patterns().distractionAttempts.value("slack"), 3);
    // A site report adds a fourth attempt and fills the separate list of blocked sites.
    e.engine->handleBlocked(QStringLiteral("site"), QStringLiteral("reddit.com"));
    EXPECT_EQ(e.engine->currentSession()->blockedSites, QStringList{"reddit.com"});

    e.advance(3600); // open-ended: never surfaces by itself
    EXPECT_EQ(e.phase(), DivePhase::submerged);

    // Surfacing at once deactivates the blockers, hides the timer and ends idle inhibition, before
    // the dive completes.
    e.engine->surface(true);
    EXPECT_EQ(e.phase(), DivePhase::surfacing);
    EXPECT_TRUE(e.log.contains("🏊 Surfacing... (forced: true)"));
    EXPECT_EQ(e.timer.calls, (QStringList{"show", "hide"}));
    EXPECT_FALSE(e.engine->appBlocker().isActive());
    EXPECT_FALSE(e.engine->chromiumTabController().isActive());
    EXPECT_FALSE(e.activity.isActive());
    EXPECT_TRUE(e.log.contains("🔋 Idle inhibition stopped"));

    e.advance(1);
    EXPECT_FALSE(e.engine->currentSession());
    ASSERT_TRUE(e.engine->pendingSessionSummary());
    const SessionSummary &summary = *e.engine->pendingSessionSummary();
    // 3 app launches plus 1 site give 4. The duration is 1 s submerging, 90 s of launches, 3600 s
    // waiting and 1 s surfacing, so 3692 s, which the log shows as 61m 32s.
    EXPECT_EQ(summary.distractionsBlocked, 4);
    EXPECT_EQ(summary.blockedApps, QStringList{"Slack"});
    EXPECT_EQ(summary.blockedSites, QStringList{"reddit.com"});
    EXPECT_EQ(summary.currentStreak, 1);
    EXPECT_EQ(summary.anchor, "Write the report");
    EXPECT_EQ(summary.driftCount, 1);
    EXPECT_NEAR(summary.duration, 1 + 90 + 3600 + 1, 0.01);
    EXPECT_EQ(e.engine->pendingMilestone(), FocusMilestone::firstDive);
    EXPECT_EQ(e.statistics.patterns().completedSessions.size(), 1);
    // Completion resets the drift detector for the next dive.
    EXPECT_EQ(e.engine->driftDetector()->driftCount(), 0);
    EXPECT_TRUE(e.engine->driftDetector()->recentAttempts().isEmpty());
    EXPECT_TRUE(e.log.contains("🏁 Dive Complete!"));
    EXPECT_TRUE(e.log.contains("   Duration: 61m 32s"));
    EXPECT_TRUE(e.log.contains("   Apps blocked: Slack"));
    // The summary block in the log includes a rule of 30 U+2501 characters.
    EXPECT_TRUE(e.log.contains(QString(30, QChar(0x2501))));

    // The upload only runs when due work is run; without a signed-in user it is skipped and
    // logged.
    e.scheduler.runDue();
    EXPECT_TRUE(e.log.contains("🔄 Skipping sync - user not authenticated"));
    // A blocked report that arrives after the dive counts nothing.
    e.engine->handleBlocked(QStringLiteral("app"), QStringLiteral("Slack"));
    // Once the dive has ended, the count stays at the 3 recorded during it.
    EXPECT_EQ(e.statistics.patterns().distractionAttempts.value("slack"), 3);
}

TEST(DiveManagerTest, QuittingStopsEverythingThatActsAndRecordsOnlyADiveAlreadySurfacing) {
    // Covers quitting while still under water and quitting while already surfacing.
    for (const bool surfacing : {false, true}) {
        SCOPED_TRACE(surfacing ? "surfacing" : "under water");
        DiveEngineFixture e;
        e.start(DiveMode::floatMode(), QStringLiteral("Write the report"), kNoPomodoro,
                {QStringLiteral("com.tinyspeck.slackmacgap")});
        e.advance(1);
        if (surfacing)
            e.engine->surface(false);
        // endForQuit stops every blocker, the idle inhibition and the workspace watchers at once,
        // without waiting for a tick.
        e.engine->endForQuit();
        EXPECT_FALSE(e.engine->appBlocker().isActive());
        EXPECT_FALSE(e.engine->chromiumTabController().isActive());
        EXPECT_FALSE(e.engine->firefoxTabController().isActive());
        EXPECT_FALSE(e.activity.isActive());
        EXPECT_EQ(e.workspace.watchers, 0);
        // Only a dive that was already surfacing is recorded as completed; a dive still under
        // water is dropped.
        EXPECT_EQ(e.statistics.patterns().completedSessions.size(), surfacing ? 1 : 0);
        // Nothing that was scheduled acts afterwards: no launch is quit, no dive completes twice.
        e.workspace.launch(DiveEngineFixture::app(40, QStringLiteral("com.tinyspeck.slackmacgap"), "Slack"));
        // Advancing past the time of the pending completion must neither quit the new launch nor
        // record the dive again.
        e.advance(5);
        EXPECT_TRUE(e.workspace.terminateCalls.isEmpty());
        EXPECT_EQ(e.statistics.patterns().completedSessions.size(), surfacing ? 1 : 0);
    }
}

TEST(DiveManagerTest, TimedDiveSurfacesByItselfAtThePlannedEnd) {
    DiveEngineFixture e;
    e.start(DiveMode::deepDive());
    const QDateTime start = e.clock.now();
    // The planned end is 90 minutes after the start.
    EXPECT_EQ(*e.engine->currentSession()->plannedEndTime, start.addSecs(90 * 60));
    // After 1 s of submerging plus 5399 s, 5400 s have passed in total and the dive is still
    // submerged; the next second reaches the planned end.
    e.advance(90 * 60 - 1);
    EXPECT_EQ(e.phase(), DivePhase::submerged);
    e.log.clear();
    e.advance(1);
    EXPECT_TRUE(e.log.contains("🏊 Surfacing... (forced: false)"));
    e.advance(1);
    EXPECT_FALSE(e.engine->currentSession());
    // 5400 s to the planned end plus the one second of surfacing.
    EXPECT_NEAR(e.engine->pendingSessionSummary()->duration, 90 * 60 + 1, 0.01);
}

TEST(DiveManagerTest, PomodoroCyclesShortAndLongBreaksThenLoopBack) {
    DiveEngineFixture e;
    // The start log shows 25 work minutes, 5 break minutes and 4 cycles; the steps below show 15
    // as the long-break length.
    e.start(DiveMode::floatMode(), QStringLiteral("Thesis"), PomodoroConfig{25, 5, 15, 4, true});
    EXPECT_TRUE(e.log.contains("🍅 Starting pomodoro dive: 25m work / 5m break × 4 cycles"));
    // The first work period is timed from the start itself, not from submerging.
    EXPECT_EQ(e.engine->currentSession()->cycleStartTime, e.clock.now());
    e.advance(1);

    struct Step {
        double afterSeconds;
        const char *line;
        qint64 cycle;
        bool onBreak;
    };
    // Each step advances by one period length from the previous transition. Only the end of cycle
    // 4 takes the long break, and its end loops back to cycle 1 off break.
    const Step steps[] = {
        {25 * 60, "🍅 Work session 1 complete! Taking a 5 min break.", 1, true},
        {5 * 60, "🍅 Break over! Starting work session 2/4", 2, false},
        {25 * 60, "🍅 Work session 2 complete! Taking a 5 min break.", 2, true},
        {5 * 60, "🍅 Break over! Starting work session 3/4", 3, false},
        {25 * 60, "🍅 Work session 3 complete! Taking a 5 min break.", 3, true},
        {5 * 60, "🍅 Break over! Starting work session 4/4", 4, false},
        {25 * 60, "🍅 Work session 4 complete! Taking a 15 min long break.", 4, true},
        {15 * 60, "🍅 All 4 cycles finished! Looping back to cycle 1.", 1, false},
    };
    for (const Step &step : steps) {
        // The period ends on the first tick at or after its length (ticks run a second after submerge).
        e.advance(step.afterSeconds);
        SCOPED_TRACE(step.line);
        EXPECT_TRUE(e.log.contains(QString::fromUtf8(step.line)));
        EXPECT_EQ(e.engine->currentSession()->currentCycle, step.cycle);
        EXPECT_EQ(e.engine->currentSession()->isOnBreak, step.onBreak);
        EXPECT_EQ(e.phase(), step.onBreak ? DivePhase::onBreak : DivePhase::submerged);
    }
    // The loop back also logs the break-over line for session 1 of 4.
    EXPECT_TRUE(e.log.contains("🍅 Break over! Starting work session 1/4"));
}

TEST(DiveManagerTest, SingleCycleAndZeroLengthPeriods) {
    DiveEngineFixture e;
    // Zero-length periods end on the first tick. With a single cycle, every work end is the last
    // cycle, so it takes the long break, here of 0 minutes.
    e.start(DiveMode::floatMode(), QStringLiteral("x"), PomodoroConfig{0, 0, 0, 1, true});
    e.advance(1); // submerge
    e.advance(1); // first tick: zero-length work period ends
    EXPECT_TRUE(e.log.contains("🍅 Work session 1 complete! Taking a 0 min long break."));
    e.advance(1);
    EXPECT_TRUE(e.log.contains("🍅 All 1 cycles finished! Looping back to cycle 1."));
    EXPECT_EQ(e.engine->currentSession()->currentCycle, 1);
}

TEST(DiveManagerTest, TransitionComesBeforeTheTimeUpInOneTick) {
    DiveEngineFixture e;
    // Planned end and the end of the first work period fall on the same tick.
    e.start(DiveMode::quickDip(), QStringLiteral("x"), PomodoroConfig{25, 5, 15, 4, true});
    e.advance(1);
    e.advance(25 * 60 - 2);
    EXPECT_EQ(e.phase(), DivePhase::submerged);
    e.log.clear();
    e.advance(1);
    ASSERT_GE(e.log.lines().size(), 2);
    // The pomodoro transition is logged before surfacing begins, and it still updates the break
    // flag and the cycle start time while the dive surfaces.
    EXPECT_EQ(e.log.lines().mid(0, 2),
              (QStringList{"🍅 Work session 1 complete! Taking a 5 min break.", "🏊 Surfacing... (forced: false)"}));
    EXPECT_EQ(e.phase(), DivePhase::surfacing);
    EXPECT_TRUE(e.engine->currentSession()->isOnBreak);
    EXPECT_EQ(e.engine->currentSession()->cycleStartTime, e.clock.now());
}

TEST(DiveManagerTest, BreaksFadeTheNoiseAndOnlyTheSettingBringsItBack) {
    // With the setting on, the sound returns after the break; with it off, sound started by hand
    // stays off after the break.
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "brown noise on" : "brown noise off");
        DiveEngineFixture e;
        e.defaults.setValue(DiveManager::brownNoiseEnabledKey, enabled);
        e.start(DiveMode::floatMode(), QStringLiteral("x"), PomodoroConfig{25, 5, 15, 4, true});
        e.advance(1);
        if (!enabled)
            e.engine->toggleAudio(); // sound the user turned on by hand
        ASSERT_TRUE(e.engine->isAudioPlaying());
        const int starts = e.audio.startCount;

        // 1 s plus 1499 s brings the dive to the 1500 s end of the first work period.
        e.advance(25 * 60 - 1); // the work period ends: the sound fades over half a second
        ASSERT_TRUE(e.engine->currentSession()->isOnBreak);
        e.advance(0.5);
        EXPECT_FALSE(e.engine->isAudioPlaying());
        EXPECT_FALSE(e.audio.isRunning());

        e.advance(5 * 60 - 0.5); // the break ends
        ASSERT_FALSE(e.engine->currentSession()->isOnBreak);
        EXPECT_EQ(e.engine->isAudioPlaying(), enabled);
        EXPECT_EQ(e.audio.isRunning(), enabled);
        // The player is started once more only when the setting brings the sound back.
        EXPECT_EQ(e.audio.startCount, enabled ? starts + 1 : starts);
    }
}

TEST(DiveManagerTest, PomodoroOffNeverTransitions) {
    DiveEngineFixture e;
    e.start(DiveMode::floatMode());
    // Without pomodoro no cycle start time is set, and three hours pass with no pomodoro line in
    // the log.
    EXPECT_FALSE(e.engine->currentSession()->cycleStartTime);
    e.advance(3 * 3600);
    EXPECT_EQ(e.phase(), DivePhase::submerged);
    EXPECT_FALSE(e.log.anyContains("🍅"));
}

TEST(DiveManagerTest, SecondStartIsRefusedAndChangesNothing) {
    DiveEngineFixture e;
    e.start(DiveMode::quickDip());
    const SessionState before = *e.engine->currentSession();
    e.start(DiveMode::deepDive(), QStringLiteral("other"));
    // The refused start leaves the session equal field by field and does not begin a second idle
    // inhibition.
    EXPECT_EQ(*e.engine->currentSession(), before);
    EXPECT_TRUE(e.log.contains("Already in a dive session"));
    EXPECT_EQ(e.activity.beginCalls, 1);
}

TEST(DiveManagerTest, DelayedStepsNeverReachAnotherDive) {
    DiveEngineFixture e;
    // Surfaced within its first second: never submerges, completes once.
    e.start(DiveMode::quickDip());
    e.engine->surface(true);
    e.engine->surface(true);
    // Both surface calls log a line, but only one completion follows, and the submerge step that
    // was pending never shows the timer.
    EXPECT_EQ(e.log.lines().count("🏊 Surfacing... (forced: true)"), 2);
    e.advance(1);
    EXPECT_FALSE(e.engine->currentSession());
    EXPECT_EQ(e.log.lines().count("🏁 Dive Complete!"), 1);
    EXPECT_FALSE(e.timer.calls.contains("show"));

    // A completion scheduled for dive A must not end dive B started meanwhile.
    e.log.clear();
    e.start(DiveMode::quickDip(), QStringLiteral("A"));
    e.advance(1);
    e.engine->surface(true);
    e.advance(0.5);
    // Half a second into surfacing, dive A still exists; it completes at the full second.
    EXPECT_TRUE(e.engine->currentSession());
    e.advance(0.5);
    e.start(DiveMode::quickDip(), QStringLiteral("B"));
    e.engine->surface(true);                            // B surfaced at once...
    e.start(DiveMode::quickDip(), QStringLiteral("C")); // ...refused: B is still surfacing
    e.advance(1);
    EXPECT_FALSE(e.engine->currentSession());
    // The three completions are the first dive, A and B; C was never started.
    EXPECT_EQ(e.statistics.patterns().completedSessions.size(), 3);
}

TEST(DiveManagerTest, BrownNoiseFollowsTheSettingAndTheVolume) {
    DiveEngineFixture e;
    e.engine->setAudioVolume(0.3); // no dive, no sound: still reaches the player
    // The player keeps its volume as a float, so the value is compared as a float.
    EXPECT_FLOAT_EQ(e.engine->audioManager().volume(), 0.3f);
    e.defaults.setValue(DiveManager::brownNoiseEnabledKey, true);
    // With the setting on, sound starts with the dive itself, before it is submerged.
    e.start(DiveMode::quickDip());
    EXPECT_TRUE(e.engine->isAudioPlaying());
    EXPECT_TRUE(e.audio.isRunning());
    e.advance(1);
    EXPECT_TRUE(e.log.contains("✅ Submerged! Focus mode active. Brown noise playing."));
    e.engine->toggleAudio();
    e.advance(1);
    EXPECT_FALSE(e.engine->isAudioPlaying());
    e.engine->toggleAudio();
    EXPECT_TRUE(e.engine->isAudioPlaying());
    e.engine->surface(false);
    // Surfacing fades the sound out within the 1.1 s advanced here and logs the fade.
    e.advance(1.1);
    EXPECT_FALSE(e.engine->isAudioPlaying());
    EXPECT_TRUE(e.log.contains("🔇 Audio faded out"));
}

// No sound device: the log tells what happened and the engine publishes that sound is unavailable until a start
// succeeds.
TEST(DiveManagerTest, WithoutAnAudioOutputTheLogAndTheStateTellTheTruth) {
    DiveEngineFixture e;
    // Setting a failure message makes the fake player's start fail with that text.
    e.audio.failure = QStringLiteral("no audio output device");
    e.defaults.setValue(DiveManager::brownNoiseEnabledKey, true);
    QSignalSpy unavailable(e.engine.get(), &DiveManager::isAudioUnavailableChanged);
    e.start(DiveMode::quickDip());
    e.advance(1);
    EXPECT_FALSE(e.engine->isAudioPlaying());
    EXPECT_TRUE(e.engine->isAudioUnavailable());
    // The failed start changes availability once, so exactly one signal is emitted.
    EXPECT_EQ(unavailable.count(), 1);
    const QStringList lines = e.log.lines();
    const qsizetype failed = lines.indexOf("❌ Failed to start audio engine: no audio output device");
    const qsizetype submerged =
        lines.indexOf("✅ Submerged! Focus mode active. Brown noise unavailable (no audio output).");
    ASSERT_GE(failed, 0);
    // The failure is logged before the submerged line, and the submerged line reports that the
    // sound is unavailable.
    EXPECT_GT(submerged, failed);
    EXPECT_FALSE(e.log.anyContains("Brown noise playing"));

    // A device that turns up: the next try plays and the notice goes.
    e.audio.failure.reset();
    // Toggling tries to start again; the success clears the flag and emits a second change signal.
    e.engine->toggleAudio();
    EXPECT_TRUE(e.engine->isAudioPlaying());
    EXPECT_FALSE(e.engine->isAudioUnavailable());
    EXPECT_EQ(unavailable.count(), 2);
}

TEST(DiveManagerTest, AmbientAudioSwitchedOffKeepsEveryDiveSilent) {
    DiveEngineFixture e;
    e.defaults.setValue(DiveManager::brownNoiseEnabledKey, true);
    // The general audio switch being off outweighs the brown noise setting.
    e.defaults.setValue(DiveManager::audioEnabledKey, false);
    // Periods of one minute over two cycles keep the work and break transitions close together.
    e.start(DiveMode::floatMode(), QStringLiteral("Thesis"), PomodoroConfig{1, 1, 1, 2, true});
    EXPECT_FALSE(e.engine->isAudioPlaying());
    e.advance(1);
    EXPECT_TRUE(e.log.contains("✅ Submerged! Focus mode active."));
    EXPECT_FALSE(e.log.anyContains("Brown noise playing"));
    e.advance(60); // work period over
    e.advance(60); // break over: work resumes, still silent
    EXPECT_TRUE(e.log.contains("🍅 Break over! Starting work session 2/2"));
    EXPECT_FALSE(e.engine->isAudioPlaying());
    EXPECT_FALSE(e.audio.isRunning());

    // Switched back on: the next work period plays again.
    e.defaults.setValue(DiveManager::audioEnabledKey, true);
    e.advance(60);
    e.advance(60);
    EXPECT_TRUE(e.engine->isAudioPlaying());
}

TEST(DiveManagerTest, DefaultBlockedDomainsJoinEveryDiveOnce) {
    {
        SCOPED_TRACE("absent setting: the eight default sites");
        DiveEngineFixture e;
        // The dive's own domain is kept in the spelling it was given; the default entry that
        // differs only in letter case is not added again.
        e.engine->startEditedDive(DiveMode::floatMode(), QStringLiteral("x"), {}, {}, {QStringLiteral("YouTube.com")},
                                  kNoPomodoro);
        const QSet<QString> domains = e.engine->firefoxTabController().blockedDomains();
        EXPECT_EQ(domains.size(), 8); // youtube.com is already there, in another letter case
        EXPECT_TRUE(domains.contains("YouTube.com"));
        EXPECT_TRUE(domains.contains("netflix.com"));
        EXPECT_FALSE(domains.contains("youtube.com"));
    }
    {
        SCOPED_TRACE("edited setting");
        DiveEngineFixture e;
        // Entries are split on commas and trimmed; blank ones are skipped and a repeat that
        // differs only in case is dropped. "example.org" is already in the dive's own list, which
        // gives the four expected domains.
        e.defaults.setValue(QStringLiteral("defaultBlockedDomains"),
                            QStringLiteral(",reddit.com, ,\ttwitch.tv , REDDIT.com,example.org"));
        e.engine->startEditedDive(DiveMode::floatMode(), QStringLiteral("x"), {}, {},
                                  {QStringLiteral("example.org"), QStringLiteral("news.site")}, kNoPomodoro);
        const QSet<QString> expected{"example.org", "news.site", "reddit.com", "twitch.tv"};
        // The Chromium and Firefox controllers get the same merged set.
        EXPECT_EQ(e.engine->chromiumTabController().blockedDomains(), expected);
        EXPECT_EQ(e.engine->firefoxTabController().blockedDomains(), expected);
    }
    {
        SCOPED_TRACE("emptied setting adds nothing");
        DiveEngineFixture e;
        // An empty value adds no defaults, unlike an absent key, which adds eight.
        e.defaults.setValue(QStringLiteral("defaultBlockedDomains"), QString());
        e.engine->startEditedDive(DiveMode::floatMode(), QStringLiteral("x"), {}, {}, {QStringLiteral("a.com")},
                                  kNoPomodoro);
        EXPECT_EQ(e.engine->firefoxTabController().blockedDomains(), QSet<QString>{"a.com"});
    }
}

TEST(DiveManagerTest, ChecklistChainAndDriftReachTheSummary) {
    DiveEngineFixture e;
    // A task with subtasks counts as its subtasks: Outline's two subtasks plus Read and Write give
    // 4 in total, and subtask a plus Read give 2 completed.
    TaskItem outline{QUuid::createUuid(),
                     QStringLiteral("Outline"),
                     false,
                     {SubTask{QUuid::createUuid(), QStringLiteral("a"), true},
                      SubTask{QUuid::createUuid(), QStringLiteral("b"), false}},
                     false};
    TaskItem done{QUuid::createUuid(), QStringLiteral("Read"), true, {}, false};
    TaskItem open{QUuid::createUuid(), QStringLiteral("Write"), false, {}, false};
    e.tasks.setTasks({outline, done, open});
    e.start(DiveMode::quickDip());
    // The chain gets four steps and none is marked done, so the summary reports 4 steps and 0
    // completed.
    AnchorChain chain{QStringLiteral("Write the report"), 3, {}, std::nullopt, 25, 0};
    for (int i = 0; i < 4; ++i)
        chain.steps.append({QStringLiteral("step"), 2, 1, QStringLiteral("go")});
    e.engine->setCurrentAnchorChain(chain);
    e.advance(1);
    e.engine->surface(true);
    e.advance(1);
    const SessionSummary &summary = *e.engine->pendingSessionSummary();
    EXPECT_EQ(summary.tasksTotal, 4);
    EXPECT_EQ(summary.tasksCompleted, 2);
    EXPECT_EQ(summary.totalSteps, 4);
    EXPECT_EQ(summary.stepsCompleted, 0);
    // Ending the dive archives the checklist and clears it, and clears the anchor chain.
    EXPECT_TRUE(e.tasks.tasks().isEmpty());
    EXPECT_EQ(e.tasks.archivedSessions().size(), 1);
    EXPECT_FALSE(e.engine->currentAnchorChain());

    // The next dive with an empty checklist reports 0 of 0 and archives nothing; an old milestone is replaced.
    e.start(DiveMode::quickDip());
    e.engine->surface(true);
    e.advance(1);
    EXPECT_EQ(e.engine->pendingSessionSummary()->tasksTotal, 0);
    EXPECT_EQ(e.tasks.archivedSessions().size(), 1);
    EXPECT_FALSE(e.engine->pendingMilestone());
}

TEST(DiveManagerUpload, FinishedDiveIsUploadedAsOneRecordFieldByField) {
    BackendFixture backend(BackendFixture::withStoredSession(3600));
    ASSERT_TRUE(backend.auth->isAuthenticated());
    // One 201 response is queued for each of the two uploads in this test.
    backend.server.enqueue(ScriptedHttpServer::Response::text(201, {}));
    backend.server.enqueue(ScriptedHttpServer::Response::text(201, {}));
    DiveEngineFixture e(backend.auth.get());
    // Four checklist items of which two are done, and a chain of three steps: every count differs from its pair.
    TaskItem outline{QUuid::createUuid(),
                     QStringLiteral("Outline"),
                     false,
                     {SubTask{QUuid::createUuid(), QStringLiteral("a"), true},
                      SubTask{QUuid::createUuid(), QStringLiteral("b"), false}},
                     false};
    e.tasks.setTasks({outline, TaskItem{QUuid::createUuid(), QStringLiteral("Read"), true, {}, false},
                      TaskItem{QUuid::createUuid(), QStringLiteral("Write"), false, {}, false}});
    e.start(DiveMode::quickDip(), QStringLiteral("Write the report")); // at 2026-03-10 09:00:00 UTC
    const QUuid sessionId = e.engine->currentSession()->id;
    AnchorChain chain{QStringLiteral("Write the report"), 3, {}, std::nullopt, 25, 0};
    for (int i = 0; i < 3; ++i)
        chain.steps.append({QStringLiteral("step"), 2, 1, QStringLiteral("go")});
    e.engine->setCurrentAnchorChain(chain);
    // The third report from the same app makes one drift; together with the site and the second
    // app there are 5 distractions, with apps listed in the order first seen.
    e.advance(1);
    for (int i = 0; i < 3; ++i) // the third makes a drift
        e.engine->handleBlocked(QStringLiteral("app"), QStringLiteral("Discord"));
    e.engine->handleBlocked(QStringLiteral("site"), QStringLiteral("reddit.com"));
    e.engine->handleBlocked(QStringLiteral("app"), QStringLiteral("Slack"));
    // 1 s plus 57.9 s plus the 1 s of surfacing give 59.9 s; duration_seconds cuts this down to
    // 59.
    e.advance(57.9);
    e.engine->surface(true);
    e.advance(1); // completion at 59.9 s; the upload runs at the same instant
    e.scheduler.runDue();
    ASSERT_TRUE(backend.server.waitForRequests(1));
    const auto &request = backend.server.requests().constLast();
    EXPECT_EQ(request.path, "/rest/v1/focus_sessions");
    const QJsonObject row = request.json();
    const QStringList keys{"anchor_text", "blocked_apps",     "blocked_sites",   "distractions_blocked",
                           "drift_count", "duration_seconds", "ended_at",        "id",
                           "started_at",  "steps_completed",  "tasks_completed", "tasks_total",
                           "total_steps", "user_id"};
    // QJsonObject returns its keys sorted, so this checks that the row has exactly these 14
    // fields.
    EXPECT_EQ(row.keys(), keys);
    const QUuid recordId = QUuid::fromString(row.value("id").toString());
    // 36 characters is the hyphenated form of a UUID without braces.
    EXPECT_EQ(row.value("id").toString().size(), 36);
    EXPECT_FALSE(recordId.isNull());
    EXPECT_NE(recordId, sessionId); // a fresh id per upload
    EXPECT_EQ(QUuid::fromString(row.value("user_id").toString()), backend.auth->currentUser()->id);
    EXPECT_EQ(row.value("started_at").toString(), "2026-03-10T09:00:00.000Z");
    EXPECT_EQ(row.value("ended_at").toString(), "2026-03-10T09:00:59.900Z");
    EXPECT_EQ(row.value("duration_seconds"), QJsonValue(59));
    EXPECT_EQ(row.value("anchor_text"), QJsonValue("Write the report"));
    EXPECT_EQ(row.value("distractions_blocked"), QJsonValue(5));
    EXPECT_EQ(row.value("blocked_apps"), QJsonValue(QJsonArray{"Discord", "Slack"}));
    EXPECT_EQ(row.value("blocked_sites"), QJsonValue(QJsonArray{"reddit.com"}));
    EXPECT_EQ(row.value("tasks_completed"), QJsonValue(2));
    EXPECT_EQ(row.value("tasks_total"), QJsonValue(4));
    EXPECT_EQ(row.value("drift_count"), QJsonValue(1));
    EXPECT_EQ(row.value("steps_completed"), QJsonValue(0));
    EXPECT_EQ(row.value("total_steps"), QJsonValue(3));
    // The success line is logged only after the server's reply arrives, so the test waits for it
    // for up to 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.log.contains("✅ Focus session synced to the local backend"); }, 5000));

    // An empty anchor leaves its key out altogether.
    e.start(DiveMode::quickDip(), QString());
    e.engine->surface(true);
    e.advance(1);
    e.scheduler.runDue();
    ASSERT_TRUE(backend.server.waitForRequests(2));
    const QJsonObject second = backend.server.requests().constLast().json();
    EXPECT_FALSE(second.contains("anchor_text"));
    // Dropping anchor_text leaves 13 of the 14 fields.
    EXPECT_EQ(second.size(), 13);
    EXPECT_EQ(second.value("started_at").toString(), "2026-03-10T09:00:59.900Z");
    EXPECT_EQ(second.value("ended_at").toString(), "2026-03-10T09:01:00.900Z");
    EXPECT_EQ(second.value("duration_seconds"), QJsonValue(1));
}

TEST(DiveManagerUpload, FailedUploadIsLoggedAndDropped) {
    BackendFixture backend(BackendFixture::withStoredSession(3600));
    // The only queued reply is a 403 with a JSON message, so the upload fails.
    backend.server.enqueue(ScriptedHttpServer::Response::json(403, QJsonObject{{"message", "denied"}}));
    DiveEngineFixture e(backend.auth.get());
    e.start(DiveMode::quickDip(), QStringLiteral("x"));
    e.engine->surface(true);
    e.advance(1);
    e.scheduler.runDue();
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.log.anyContains("❌ Failed to sync focus session: "); }, 5000));
    // A failed upload still leaves the summary pending for the user.
    EXPECT_TRUE(e.engine->pendingSessionSummary());
}

} // namespace
