#pragma once

#include "blocking/blocked_page_server.h"
#include "session/dive_manager.h"
#include "session/floating_timer_presenter.h"
#include "session/focus_pattern_storage.h"
#include "session/session_task_storage.h"
#include "support/fake_accessibility.h"
#include "support/in_memory_activity_inhibitor.h"
#include "support/in_memory_app_quitter.h"
#include "support/in_memory_audio_output.h"
#include "support/in_memory_browser_tabs.h"
#include "support/in_memory_user_defaults.h"
#include "support/in_memory_workspace.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <memory>

namespace halvane::test {

class RecordingFloatingTimer final : public FloatingTimerPresenter {
public:
    void show() override { calls << QStringLiteral("show"); }
    void hide() override { calls << QStringLiteral("hide"); }
    QStringList calls;
};

inline const PomodoroConfig kNoPomodoro{25, 5, 15, 4, false};

// A dive engine over the in-memory platform and a manual clock; time moves only through advance().
struct DiveEngineFixture {
    explicit DiveEngineFixture(AuthManager *account = nullptr) {
        workspace.ownPid = 1;
        engine = std::make_unique<DiveManager>(DiveManager::Dependencies{
            clock, scheduler, defaults, workspace, quitter, chromiumTabs, firefoxTabs, accessibility, audio, activity,
            pageServer, statistics, tasks, account, QStringLiteral("https://example.org/focus")});
        engine->setFloatingTimer(&timer);
    }

    void start(const DiveMode &mode, const QString &anchor = QStringLiteral("Write the report"),
               const PomodoroConfig &pomodoro = kNoPomodoro, const QStringList &blockedApps = {}) {
        engine->startEditedDive(mode, anchor, {QStringLiteral("com.apple.dt.Xcode")}, blockedApps, mode.blockedDomains,
                                pomodoro);
    }
    DivePhase phase() const { return engine->currentSession()->phase; }
    void advance(double seconds) { scheduler.advance(seconds); }

    static RunningApp app(qint32 pid, const QString &bundle, const QString &name) {
        RunningApp a;
        a.pid = pid;
        a.startTime = 1000 + static_cast<quint64>(pid);
        a.appId = bundle;
        a.localizedName = name;
        a.executablePath = QStringLiteral("/usr/bin/") + name.toLower();
        return a;
    }

    LogCapture log;
    ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC)};
    ManualScheduler scheduler{clock};
    InMemoryUserDefaults defaults;
    InMemoryWorkspace workspace;
    InMemoryAppQuitter quitter;
    InMemoryBrowserTabs chromiumTabs;
    InMemoryBrowserTabs firefoxTabs;
    FakeAccessibility accessibility;
    InMemoryAudioOutput audio;
    InMemoryActivityInhibitor activity;
    BlockedPageServer pageServer{scheduler};
    FocusPatternStorage statistics{defaults, clock};
    SessionTaskStorage tasks{defaults, clock};
    RecordingFloatingTimer timer;
    std::unique_ptr<DiveManager> engine;
};

} // namespace halvane::test
