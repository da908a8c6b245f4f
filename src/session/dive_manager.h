#pragma once

#include "platform/shared_instance.h"
#include "session/anchor_chain.h"
#include "session/dive_mode.h"
#include "session/drift_detector.h"
#include "session/focus_milestone.h"
#include "session/session_state.h"
#include "session/session_summary.h"

#include <QObject>

#include <memory>
#include <optional>

namespace halvane {

class Accessibility;
class ActivityInhibitor;
class AppBlocker;
class AppQuitter;
class AudioOutput;
class AuthManager;
class BlockedPageServer;
class BrowserTabs;
class ChromiumTabController;
class Clock;
class FloatingTimerPresenter;
class FocusPatternStorage;
class FirefoxTabController;
class FocusSessionOutbox;
class Scheduler;
class SessionTaskStorage;
class UnderwaterAudio;
class UserDefaults;
class Workspace;

// The dive engine: holds the one dive that can run at a time, owns what acts during it (application blocker, tab
// controllers, ambient audio, drift detector) and publishes the state every screen shows.
class DiveManager final : public QObject, public SharedInstance<DiveManager> {
    Q_OBJECT
    Q_PROPERTY(std::optional<halvane::SessionState> currentSession READ currentSession NOTIFY currentSessionChanged)
    Q_PROPERTY(QList<halvane::DiveMode> diveModes READ diveModes NOTIFY diveModesChanged)
    Q_PROPERTY(bool isAudioPlaying READ isAudioPlaying NOTIFY isAudioPlayingChanged)
    Q_PROPERTY(bool isAudioUnavailable READ isAudioUnavailable NOTIFY isAudioUnavailableChanged)
    Q_PROPERTY(double audioVolume READ audioVolume WRITE setAudioVolume NOTIFY audioVolumeChanged)
    Q_PROPERTY(std::optional<halvane::SessionSummary> pendingSessionSummary READ pendingSessionSummary WRITE
                   setPendingSessionSummary NOTIFY pendingSessionSummaryChanged)
    Q_PROPERTY(std::optional<halvane::FocusMilestone> pendingMilestone READ pendingMilestone WRITE setPendingMilestone
                   NOTIFY pendingMilestoneChanged)
    Q_PROPERTY(halvane::DriftDetector *driftDetector READ driftDetector CONSTANT)
    Q_PROPERTY(std::optional<halvane::AnchorChain> currentAnchorChain READ currentAnchorChain WRITE
                   setCurrentAnchorChain NOTIFY currentAnchorChainChanged)

public:
    struct Dependencies {
        const Clock &clock;
        Scheduler &scheduler;
        UserDefaults &defaults;
        Workspace &workspace;
        AppQuitter &quitter;
        // The tabs of the Chromium-family and the Firefox-family browsers.
        BrowserTabs &chromiumTabs;
        BrowserTabs &firefoxTabs;
        Accessibility &accessibility;
        AudioOutput &audioOutput;
        ActivityInhibitor &activity;
        BlockedPageServer &pageServer;
        FocusPatternStorage &statistics;
        SessionTaskStorage &tasks;
        // Absent: every finished dive is treated as signed out and not uploaded.
        AuthManager *account = nullptr;
        // Where redirected browser tabs go; validated by the application's configuration.
        QString landingPageURL;
    };

    static constexpr double submergeDelay = 1.0;
    static constexpr double completionDelay = 1.0;
    static constexpr double tickInterval = 1.0;
    static const QString brownNoiseEnabledKey;
    // The Audio tab's "Enable ambient audio" (absent reads true): off, no dive starts brown noise by itself.
    static const QString audioEnabledKey;

    explicit DiveManager(Dependencies dependencies, QObject *parent = nullptr);
    ~DiveManager() override;

    // The floating timer window; the application sets the real one once its window exists.
    void setFloatingTimer(FloatingTimerPresenter *presenter);
    // The one set, or one that shows nothing; screens use it to bring the timer forward.
    FloatingTimerPresenter &floatingTimer() const { return *m_floatingTimer; }
    // Dive records on their way to the account; absent without an account manager.
    FocusSessionOutbox *uploads() const { return m_uploads; }

    const std::optional<SessionState> &currentSession() const { return m_currentSession; }
    const QList<DiveMode> &diveModes() const { return m_diveModes; }
    bool isAudioPlaying() const { return m_isAudioPlaying; }
    // Sound was asked for and no audio output could be opened: the running screens say so.
    bool isAudioUnavailable() const;
    double audioVolume() const { return m_audioVolume; }
    void setAudioVolume(double volume);
    const std::optional<SessionSummary> &pendingSessionSummary() const { return m_pendingSessionSummary; }
    void setPendingSessionSummary(std::optional<SessionSummary> summary);
    std::optional<FocusMilestone> pendingMilestone() const { return m_pendingMilestone; }
    void setPendingMilestone(std::optional<FocusMilestone> milestone);
    DriftDetector *driftDetector() const { return m_driftDetector; }
    const std::optional<AnchorChain> &currentAnchorChain() const { return m_currentAnchorChain; }
    void setCurrentAnchorChain(std::optional<AnchorChain> chain);

    const Clock &clock() const { return m_deps.clock; }
    AppBlocker &appBlocker() const { return *m_appBlocker; }
    ChromiumTabController &chromiumTabController() const { return *m_chromiumTabController; }
    FirefoxTabController &firefoxTabController() const { return *m_firefoxTabController; }
    UnderwaterAudio &audioManager() const { return *m_audioManager; }

    void startEditedDive(const DiveMode &mode, const QString &anchor, const QStringList &allowedApps,
                         const QStringList &blockedApps, const QStringList &blockedDomains,
                         const PomodoroConfig &pomodoro);
    void surface(bool forced);
    // The application is quitting: nothing acts on the system any longer. A dive already surfacing is completed and
    // recorded now; one still under water ends unrecorded, as it never finished.
    void endForQuit();
    void toggleAudio();
    // Counts one blocked application ("app") or site ("site") against the running dive.
    void handleBlocked(const QString &type, const QString &name);

Q_SIGNALS:
    void currentSessionChanged();
    void diveModesChanged();
    void isAudioPlayingChanged(bool playing);
    void isAudioUnavailableChanged(bool unavailable);
    void audioVolumeChanged(double volume);
    void pendingSessionSummaryChanged();
    void pendingMilestoneChanged();
    void currentAnchorChainChanged();
    // Once a second while a dive runs, so screens re-read the time-dependent values.
    void ticked();

private:
    void beginDive(const DiveMode &mode, const QStringList &blockedApps, const QStringList &blockedDomains);
    void submerge(const QUuid &diveId);
    void startTimer();
    void stopTimer();
    void tick();
    void handlePomodoroTransition(SessionState &session);
    void completeDive(const QUuid &diveId);
    void endAppNapPrevention();
    void setCurrentSession(std::optional<SessionState> session);
    void setIsAudioPlaying(bool playing);
    void playBrownNoise();
    // Brown noise starts with a dive and after a break only when both settings allow it.
    bool brownNoiseEnabled() const;
    // Runs `work` on the main thread later, unless the engine is gone by then.
    void later(double seconds, std::function<void()> work);

    struct SyncInput {
        double duration = 0;
        SessionState session;
        qint64 tasksTotal = 0;
        qint64 tasksCompleted = 0;
        qint64 driftCount = 0;
        qint64 stepsCompleted = 0;
        qint64 totalSteps = 0;
    };
    void syncSession(const SyncInput &input);
    // Present with an account: the dive records on their way to it.
    FocusSessionOutbox *m_uploads = nullptr;

    Dependencies m_deps;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::unique_ptr<FloatingTimerPresenter> m_noFloatingTimer;
    FloatingTimerPresenter *m_floatingTimer = nullptr;

    std::optional<SessionState> m_currentSession;
    QList<DiveMode> m_diveModes;
    bool m_isAudioPlaying = false;
    double m_audioVolume = 0.5;
    std::optional<SessionSummary> m_pendingSessionSummary;
    std::optional<FocusMilestone> m_pendingMilestone;
    DriftDetector *m_driftDetector = nullptr;
    std::optional<AnchorChain> m_currentAnchorChain;

    qint64 m_sessionStepsCompleted = 0;
    std::optional<quint64> m_timer;
    AppBlocker *m_appBlocker = nullptr;
    ChromiumTabController *m_chromiumTabController = nullptr;
    FirefoxTabController *m_firefoxTabController = nullptr;
    UnderwaterAudio *m_audioManager = nullptr;
};

} // namespace halvane
