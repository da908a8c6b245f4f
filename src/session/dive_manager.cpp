/*
 * Runs one dive from start to end. startEditedDive creates the session, and beginDive turns on
 * idle inhibition, app blocking, both tab controllers and optional brown noise. After
 * submergeDelay, submerge shows the floating timer and starts the repeating tick, which moves
 * pomodoro phases along and surfaces once time is up. surface turns blocking off, and after
 * completionDelay completeDive records statistics, archives the tasks, publishes the summary and
 * queues the upload. Every delayed step goes through later(), which drops it once the manager is
 * destroyed, and dive-specific steps carry the dive id so a step left over from another dive does
 * nothing.
 */
#include "session/dive_manager.h"

#include "backend/auth_manager.h"
#include "backend/backend_client.h"
#include "backend/focus_session_outbox.h"
#include "blocking/app_blocker.h"
#include "blocking/blocked_page_server.h"
#include "blocking/blocking_settings.h"
#include "blocking/chromium_tab_controller.h"
#include "blocking/firefox_tab_controller.h"
#include "platform/activity_inhibitor.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/scheduler.h"
#include "platform/user_defaults.h"
#include "session/completed_session.h"
#include "session/drift_detector.h"
#include "session/floating_timer_presenter.h"
#include "session/focus_pattern_storage.h"
#include "session/session_task_storage.h"
#include "session/underwater_audio.h"

#include <cmath>

namespace halvane {

// Read by brownNoiseEnabled, together with the key below.
const QString DiveManager::brownNoiseEnabledKey = QStringLiteral("brownNoiseEnabled");
const QString DiveManager::audioEnabledKey = QStringLiteral("audioEnabled");

namespace {

// Used when no presenter is set, so m_floatingTimer never needs a null check.
class NoFloatingTimer final : public FloatingTimerPresenter {
public:
    void show() override {}
    void hide() override {}
};

double secondsBetween(const QDateTime &from, const QDateTime &to) {
    // Negative when `to` lies before `from`.
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

// Whole seconds toward zero; nonsense reads as 0.
qint64 wholeSeconds(double seconds) {
    if (!std::isfinite(seconds))
        return 0;
    // Clamping before the cast keeps the value inside qint64: 125.9 gives 125, -3.7 gives -3, and
    // 1e20 gives 9e15.
    return static_cast<qint64>(std::clamp(std::trunc(seconds), -9.0e15, 9.0e15));
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

DiveManager::DiveManager(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_noFloatingTimer(std::make_unique<NoFloatingTimer>()),
      m_floatingTimer(m_noFloatingTimer.get()), m_diveModes(DiveMode::defaultModes()) {
    // Parented to the manager, so it is deleted with it.
    m_driftDetector = new DriftDetector(m_deps.clock, m_deps.scheduler, this);
    m_appBlocker =
        new AppBlocker(m_deps.workspace, m_deps.quitter, m_deps.accessibility, m_deps.defaults, m_deps.scheduler, this);

    // The tab controllers read the page state at redirect time from the statistics, the drift flag and the chain.
    PageStateSources sources;
    FocusPatternStorage &statistics = m_deps.statistics;
    // The lambdas hold the storage by reference, so each redirect reads the current counts; an
    // unknown key counts 0.
    sources.totalAttempts = [&statistics](const QString &key) {
        return statistics.patterns().distractionAttempts.value(key, 0);
    };
    sources.todayAttempts = [&statistics](const QString &target) { return statistics.todayAttempts(target); };
    sources.isDrifting = [this] { return m_driftDetector->isDrifting(); };
    sources.currentStep = [this]() -> std::optional<AnchorStep> {
        // No chain yet means no step to show.
        if (!m_currentAnchorChain)
            return std::nullopt;
        return m_currentAnchorChain->currentStep();
    };
    const BrowserTabController::Dependencies tabDeps{m_deps.scheduler, m_deps.pageServer, sources,
                                                     m_deps.landingPageURL};
    m_chromiumTabController = new ChromiumTabController(m_deps.chromiumTabs, tabDeps, this);
    m_firefoxTabController = new FirefoxTabController(m_deps.firefoxTabs, tabDeps, this);
    m_audioManager = new UnderwaterAudio(m_deps.audioOutput, m_deps.scheduler, this);

    // Blocked events reach the engine on a later turn of the main loop, never inside the blocker's own work.
    m_appBlocker->onAppBlocked = [this](const QString &name) {
        // The name is copied into the delayed work, so it outlives the blocker's call.
        later(0, [this, name] { handleBlocked(QStringLiteral("app"), name); });
    };
    const auto onSite = [this](const QString &domain) {
        later(0, [this, domain] { handleBlocked(QStringLiteral("site"), domain); });
    };
    m_chromiumTabController->onSiteBlocked = onSite;
    m_firefoxTabController->onSiteBlocked = onSite;
    // Started once here, not per dive.
    m_deps.pageServer.start();

    // setIsAudioPlaying emits only on a real change, so repeated reports from the audio manager
    // cause no extra signals.
    connect(m_audioManager, &UnderwaterAudio::isPlayingChanged, this, &DiveManager::setIsAudioPlaying);
    connect(m_audioManager, &UnderwaterAudio::isUnavailableChanged, this, &DiveManager::isAudioUnavailableChanged);

    // Built at start, so records an earlier run could not upload go as soon as the account is back.
    if (m_deps.account)
        m_uploads = new FocusSessionOutbox(*m_deps.account, m_deps.defaults, m_deps.scheduler, this);
}

DiveManager::~DiveManager() {
    // The timer is cancelled first. Resetting m_alive then expires every weak pointer captured by
    // later() and startTimer().
    stopTimer();
    // Delayed work still queued must find the engine gone.
    m_alive.reset();
}

void DiveManager::setFloatingTimer(FloatingTimerPresenter *presenter) {
    // Passing nullptr restores the do-nothing presenter.
    m_floatingTimer = presenter ? presenter : m_noFloatingTimer.get();
}

void DiveManager::later(double seconds, std::function<void()> work) {
    // Captures a weak pointer beside `this`; `this` is used only while the lock succeeds, that is,
    // before the destructor reset m_alive.
    m_deps.scheduler.after(seconds, [alive = std::weak_ptr<int>(m_alive), work = std::move(work)] {
        if (alive.lock())
            work();
    });
}

void DiveManager::setCurrentSession(std::optional<SessionState> session) {
    // This setter, like the other state setters except setIsAudioPlaying, emits even when the
    // value did not change.
    m_currentSession = std::move(session);
    Q_EMIT currentSessionChanged();
}

void DiveManager::setAudioVolume(double volume) {
    m_audioVolume = volume;
    Q_EMIT audioVolumeChanged(volume);
    m_audioManager->setVolume(static_cast<float>(volume));
}

void DiveManager::setPendingSessionSummary(std::optional<SessionSummary> summary) {
    m_pendingSessionSummary = std::move(summary);
    Q_EMIT pendingSessionSummaryChanged();
}

void DiveManager::setPendingMilestone(std::optional<FocusMilestone> milestone) {
    m_pendingMilestone = milestone;
    Q_EMIT pendingMilestoneChanged();
}

void DiveManager::setCurrentAnchorChain(std::optional<AnchorChain> chain) {
    m_currentAnchorChain = std::move(chain);
    Q_EMIT currentAnchorChainChanged();
}

void DiveManager::setIsAudioPlaying(bool playing) {
    if (m_isAudioPlaying == playing)
        return;
    m_isAudioPlaying = playing;
    Q_EMIT isAudioPlayingChanged(playing);
}

bool DiveManager::isAudioUnavailable() const {
    return m_audioManager->isUnavailable();
}

bool DiveManager::brownNoiseEnabled() const {
    // Needs both its own switch (off by default) and the general audio switch (on by default).
    return m_deps.defaults.boolOr(brownNoiseEnabledKey, false) && m_deps.defaults.boolOr(audioEnabledKey, true);
}

void DiveManager::playBrownNoise() {
    // The stored volume is applied again on every start, including a restart after a pomodoro
    // break's fade-out.
    m_audioManager->setVolume(static_cast<float>(m_audioVolume));
    m_audioManager->play(UnderwaterAudio::SoundType::brownNoise);
}

void DiveManager::startEditedDive(const DiveMode &mode, const QString &anchor, const QStringList &allowedApps,
                                  const QStringList &blockedApps, const QStringList &blockedDomains,
                                  const PomodoroConfig &pomodoro) {
    // One dive at a time: a second start is logged and ignored, leaving the running dive
    // untouched.
    if (m_currentSession) {
        Log::line(QStringLiteral("Already in a dive session"));
        return;
    }
    const QDateTime now = m_deps.clock.now();
    SessionState session;
    session.id = QUuid::createUuid();
    session.mode = mode;
    session.anchor = anchor;
    session.startTime = now;
    // Durations under one minute leave plannedEndTime unset; 25 minutes gives now plus 1500
    // seconds.
    if (mode.durationMinutes >= 1)
        session.plannedEndTime = now.addSecs(mode.durationMinutes * 60);
    session.phase = DivePhase::submerging;
    session.pomodoroConfig = pomodoro;
    // Cycles count from 1.
    session.currentCycle = 1;
    if (pomodoro.isEnabled)
        session.cycleStartTime = now;
    // Tasks planned before the dive become its checklist whether or not the task list is open.
    m_deps.tasks.startSession(session.id, session.anchor);
    setCurrentSession(session);

    if (pomodoro.isEnabled)
        Log::line(QStringLiteral("🍅 Starting pomodoro dive: %1m work / %2m break × %3 cycles")
                      .arg(QString::number(pomodoro.workMinutes), QString::number(pomodoro.breakMinutes),
                           QString::number(pomodoro.totalCycles)));
    Log::line(QStringLiteral("🌊 Starting edited dive: %1 - Anchor: %2").arg(mode.name, anchor));
    Log::line(QStringLiteral("   Allowed: %1 apps").arg(allowedApps.size()));
    Log::line(QStringLiteral("   Blocked: %1 apps").arg(blockedApps.size()));
    // allowedApps is only logged here; the blocker receives blockedApps alone.
    beginDive(mode, blockedApps, blockedDomains);
}

void DiveManager::beginDive(const DiveMode &mode, const QStringList &blockedApps, const QStringList &diveDomains) {
    // The dive's own domains are combined with the default blocked domains from the settings.
    const QStringList blockedDomains = BlockingSettings::withDefaultBlockedDomains(diveDomains, m_deps.defaults);
    // Inhibition begins only when it is not already active, so a second dive does not stack a
    // second request.
    if (!m_deps.activity.isActive()) {
        m_deps.activity.begin(QStringLiteral("Focus session active - monitoring and blocking distractions"));
        Log::line(QStringLiteral("🔋 Idle inhibition started (the desktop will not idle or suspend)"));
    }
    m_appBlocker->activate(blockedApps);
    // Clamped before narrowing to int: 5e9 becomes 1,000,000 and -3 becomes 0.
    const int tabLimit = static_cast<int>(std::clamp<qint64>(mode.tabLimit, 0, 1000000));
    m_chromiumTabController->activate(tabLimit, blockedDomains);
    m_firefoxTabController->activate(tabLimit, blockedDomains);
    if (brownNoiseEnabled())
        playBrownNoise();
    // The delayed step names its dive: a dive surfaced within its first second never submerges again.
    const QUuid diveId = m_currentSession ? m_currentSession->id : QUuid();
    later(submergeDelay, [this, diveId] { submerge(diveId); });
}

void DiveManager::submerge(const QUuid &diveId) {
    // Does nothing unless this same dive is still submerging, so a dive already surfacing or
    // replaced stays as it is.
    if (!m_currentSession || m_currentSession->id != diveId || m_currentSession->phase != DivePhase::submerging)
        return;
    // The copy is changed and then set whole, so listeners get a single change signal.
    SessionState session = *m_currentSession;
    session.phase = DivePhase::submerged;
    setCurrentSession(session);
    m_chromiumTabController->setCurrentAnchor(session.anchor);
    m_firefoxTabController->setCurrentAnchor(session.anchor);
    m_deps.pageServer.setCurrentAnchor(session.anchor);
    m_floatingTimer->show();
    // startTimer cancels any running timer first, so the timer never runs twice.
    startTimer();
    // Says what the speakers do, not what was asked for: a failed start was logged just before.
    QString sound;
    if (m_audioManager->isPlaying())
        sound = QStringLiteral(" Brown noise playing.");
    else if (brownNoiseEnabled() && m_audioManager->isUnavailable())
        sound = QStringLiteral(" Brown noise unavailable (no audio output).");
    Log::line(QStringLiteral("✅ Submerged! Focus mode active.") + sound);
}

void DiveManager::startTimer() {
    stopTimer();
    // Like later(), the repeating tick stops acting once the manager is gone.
    m_timer = m_deps.scheduler.every(tickInterval, [alive = std::weak_ptr<int>(m_alive), this] {
        if (alive.lock())
            tick();
    });
}

void DiveManager::stopTimer() {
    if (m_timer) {
        m_deps.scheduler.cancel(*m_timer);
        m_timer.reset();
    }
}

void DiveManager::tick() {
    // A tick with no session left turns the timer off.
    if (!m_currentSession) {
        stopTimer();
        return;
    }
    // Read in place: a copy of the session each second would touch every string it holds.
    const SessionState *session = &*m_currentSession;
    std::optional<SessionState> changed;
    const QDateTime now = m_deps.clock.now();
    if (session->pomodoroConfig.isEnabled) {
        // When the current pomodoro phase has run out, a copy goes through the transition, and the
        // rest of this tick reads that copy, so the end-of-dive check sees the new phase.
        const std::optional<double> remaining = session->cycleTimeRemaining(now);
        if (remaining && *remaining <= 0) {
            changed = *session;
            handlePomodoroTransition(*changed);
            session = &*changed;
        }
    }
    if (session->isTimeUp(now)) {
        // A natural end, so it is not marked forced.
        surface(false);
        return;
    }
    // Emitted only while the dive goes on.
    Q_EMIT ticked();
}

void DiveManager::handlePomodoroTransition(SessionState &session) {
    const PomodoroConfig &config = session.pomodoroConfig;
    // Work to break: the cycle number stays the same. isLong only chooses the minutes the log line
    // shows; with 4 cycles, cycle 4 logs longBreakMinutes.
    if (!session.isOnBreak) {
        session.isOnBreak = true;
        session.phase = DivePhase::onBreak;
        session.cycleStartTime = m_deps.clock.now();
        const bool isLong = session.currentCycle >= config.totalCycles;
        Log::line(QStringLiteral("🍅 Work session %1 complete! Taking a %2 min %3break.")
                      .arg(QString::number(session.currentCycle),
                           QString::number(isLong ? config.longBreakMinutes : config.breakMinutes),
                           isLong ? QStringLiteral("long ") : QString()));
        // The sound fades out over half a second during the break.
        m_audioManager->fadeOut(0.5);
    } else {
        session.isOnBreak = false;
        session.phase = DivePhase::submerged;
        // Break to work: after the last cycle's break the count returns to 1, so with 4 cycles it
        // runs 1, 2, 3, 4, 1 until the dive's time is up.
        if (session.currentCycle >= config.totalCycles) {
            session.currentCycle = 1;
            Log::line(QStringLiteral("🍅 All %1 cycles finished! Looping back to cycle 1.").arg(config.totalCycles));
        } else {
            session.currentCycle += 1;
        }
        session.cycleStartTime = m_deps.clock.now();
        Log::line(QStringLiteral("🍅 Break over! Starting work session %1/%2")
                      .arg(QString::number(session.currentCycle), QString::number(config.totalCycles)));
        if (brownNoiseEnabled())
            playBrownNoise();
    }
    // Set once after either branch; tick keeps reading its own copy for the rest of the tick.
    setCurrentSession(session);
}

void DiveManager::handleBlocked(const QString &type, const QString &name) {
    // Blocked events are delivered on a later turn, so one can arrive after the dive ended; it is
    // dropped.
    if (!m_currentSession)
        return;
    SessionState session = *m_currentSession;
    session.distractionAttempts += 1;
    // Every attempt is counted, but each name is listed once: the same app blocked three times
    // gives 3 attempts and one name.
    if (type == QLatin1String("app") && !session.blockedApps.contains(name))
        session.blockedApps.append(name);
    else if (type == QLatin1String("site") && !session.blockedSites.contains(name))
        session.blockedSites.append(name);
    setCurrentSession(session);
    // Statistics and the drift detector see every attempt, repeats included.
    m_deps.statistics.recordDistraction(name, session.anchor);
    m_driftDetector->recordAttempt(name);
    Log::line(QStringLiteral("🚫 Distraction blocked: %1 - %2 (total: %3)")
                  .arg(type, name, QString::number(session.distractionAttempts)));
}

void DiveManager::toggleAudio() {
    // Decides on m_isAudioPlaying, which follows the audio manager's own signal rather than the
    // last request.
    if (m_isAudioPlaying)
        m_audioManager->fadeOut(0.5);
    else
        playBrownNoise();
}

void DiveManager::surface(bool forced) {
    if (!m_currentSession)
        return;
    // The phase is set to surfacing before teardown, so a pending submerge for this dive finds it
    // no longer submerging.
    SessionState session = *m_currentSession;
    session.phase = DivePhase::surfacing;
    setCurrentSession(session);
    Log::line(QStringLiteral("🏊 Surfacing... (forced: %1)").arg(boolText(forced)));
    stopTimer();
    m_floatingTimer->hide();
    m_appBlocker->deactivate();
    m_chromiumTabController->deactivate();
    m_firefoxTabController->deactivate();
    endAppNapPrevention();
    // Fades out over one second, then logs.
    m_audioManager->fadeOut(1.0, [] { Log::line(QStringLiteral("🔇 Audio faded out")); });
    // Surfacing twice completes once: the completion names its dive and wants it still surfacing.
    const QUuid diveId = session.id;
    later(completionDelay, [this, diveId] { completeDive(diveId); });
}

void DiveManager::endForQuit() {
    // Turns blocking and inhibition off at once. A dive already surfacing is completed now; a dive
    // still submerged is left without a record.
    stopTimer();
    m_appBlocker->deactivate();
    m_chromiumTabController->deactivate();
    m_firefoxTabController->deactivate();
    endAppNapPrevention();
    if (m_currentSession && m_currentSession->phase == DivePhase::surfacing)
        completeDive(m_currentSession->id);
}

void DiveManager::endAppNapPrevention() {
    if (!m_deps.activity.isActive())
        return;
    m_deps.activity.end();
    Log::line(QStringLiteral("🔋 Idle inhibition stopped"));
}

void DiveManager::completeDive(const QUuid &diveId) {
    // Runs only for the same dive still surfacing, so a second surface for one dive completes it
    // once.
    if (!m_currentSession || m_currentSession->id != diveId || m_currentSession->phase != DivePhase::surfacing)
        return;
    const SessionState session = *m_currentSession;
    const QDateTime now = m_deps.clock.now();
    // Measured from the start time to now, so time spent on pomodoro breaks is included.
    const double duration = secondsBetween(session.startTime, now);
    const qint64 whole = wholeSeconds(duration);
    // A rule of 30 copies of one character frames the log block.
    const QString rule(30, QChar(0x2501));
    Log::line(rule);
    Log::line(QStringLiteral("🏁 Dive Complete!"));
    // 125 seconds logs as "2m 5s".
    Log::line(QStringLiteral("   Duration: %1m %2s").arg(QString::number(whole / 60), QString::number(whole % 60)));
    Log::line(QStringLiteral("   Distractions blocked: %1").arg(session.distractionAttempts));
    Log::line(QStringLiteral("   Apps blocked: %1").arg(session.blockedApps.join(QStringLiteral(", "))));
    Log::line(QStringLiteral("   Sites blocked: %1").arg(session.blockedSites.join(QStringLiteral(", "))));
    Log::line(rule);

    CompletedSession completed;
    completed.id = session.id;
    completed.anchor = session.anchor;
    completed.duration = duration;
    completed.distractionAttempts = session.distractionAttempts;
    completed.blockedApps = session.blockedApps;
    completed.blockedSites = session.blockedSites;
    completed.date = now;
    completed.modeId = session.mode.id;
    completed.modeName = session.mode.name;
    m_deps.statistics.recordSession(completed);
    // Checked after recording, so this dive counts toward the milestone.
    const std::optional<FocusMilestone> milestone = m_deps.statistics.checkMilestone();

    // Counts are taken before archiveCurrentSession, so the summary and upload describe this
    // dive's checklist.
    const qint64 tasksTotal = m_deps.tasks.totalCount();
    const qint64 tasksCompleted = m_deps.tasks.completedCount();
    m_deps.tasks.archiveCurrentSession();

    SessionSummary summary;
    summary.duration = duration;
    summary.distractionsBlocked = session.distractionAttempts;
    summary.blockedApps = session.blockedApps;
    summary.blockedSites = session.blockedSites;
    summary.currentStreak = m_deps.statistics.patterns().currentStreak;
    summary.anchor = session.anchor;
    summary.driftCount = m_driftDetector->driftCount();
    summary.stepsCompleted = m_sessionStepsCompleted;
    // A dive without a chain reports 0 total steps.
    summary.totalSteps = m_currentAnchorChain ? m_currentAnchorChain->steps.size() : 0;
    summary.tasksCompleted = tasksCompleted;
    summary.tasksTotal = tasksTotal;
    setPendingSessionSummary(summary);
    setPendingMilestone(milestone);

    // Built from values, not references, and sent on a later turn, after this method has cleared
    // the session.
    const SyncInput sync{
        duration, session, tasksTotal, tasksCompleted, summary.driftCount, summary.stepsCompleted, summary.totalSteps};
    later(0, [this, sync] { syncSession(sync); });

    // The session is cleared after the summary is published; drift, chain and step count are reset
    // for the next dive.
    setCurrentSession(std::nullopt);
    m_driftDetector->resetForNextDive();
    setCurrentAnchorChain(std::nullopt);
    m_sessionStepsCompleted = 0;
}

void DiveManager::syncSession(const SyncInput &input) {
    AuthManager *account = m_deps.account;
    // Without a signed-in user the dive stays local and nothing is queued.
    if (!account || !account->isAuthenticated() || !account->currentUser()) {
        Log::line(QStringLiteral("🔄 Skipping sync - user not authenticated"));
        return;
    }
    const QDateTime now = m_deps.clock.now();
    AuthManager::FocusSessionRecord record;
    // A fresh record id for each sync, kept by the outbox for its retries.
    record.id = QUuid::createUuid();
    record.user_id = account->currentUser()->id;
    // The start is derived from now minus the duration, not from the session's start time: 1500.4
    // seconds gives 1,500,400 ms before now, and a non-finite duration gives now.
    record.started_at =
        now.addMSecs(-static_cast<qint64>(std::llround(std::isfinite(input.duration) ? input.duration * 1000.0 : 0.0)));
    record.ended_at = now;
    record.duration_seconds = wholeSeconds(input.duration);
    // An empty anchor leaves anchor_text unset.
    if (!input.session.anchor.isEmpty())
        record.anchor_text = input.session.anchor;
    record.distractions_blocked = input.session.distractionAttempts;
    record.blocked_apps = input.session.blockedApps;
    record.blocked_sites = input.session.blockedSites;
    record.tasks_completed = input.tasksCompleted;
    record.tasks_total = input.tasksTotal;
    record.drift_count = input.driftCount;
    record.steps_completed = input.stepsCompleted;
    record.total_steps = input.totalSteps;
    // Kept until the backend has it: a failed upload goes again later, under the same id.
    m_uploads->add(record);
}

} // namespace halvane
