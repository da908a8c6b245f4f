#pragma once

#include "backend/backend_fixture.h"
#include "session/task_history_manager.h"
#include "support/qt_printers.h"
#include "support/setup_flow_fixture.h"
#include "ui/main_window/main_window_flow.h"

#include <memory>

namespace halvane::test {

// The main window's flow over the in-memory dive engine, an account signed in (or not) against a scripted HTTP peer,
// a permissions tracker with every flag set, a task history in memory, and an analysis step that is either held by
// the test (answered with answer()) or the real analyser talking to the scripted peer.
struct MainWindowFixture {
    struct Options {
        bool signedIn = true;
        bool setupComplete = true;
        bool realAnalyzer = false;
    };

    MainWindowFixture() : MainWindowFixture(Options{}) {}
    explicit MainWindowFixture(Options options)
        : backend(options.signedIn ? BackendFixture::withStoredSession(3600) : BackendFixture::Options{}) {
        permissions = trustedPermissions(dive, options.setupComplete);
        history = std::make_unique<TaskHistoryManager>(dive.defaults);
        analyzer = std::make_unique<AITaskAnalyzer>(*backend.auth);
        analyzer->setTimeout(3000);
        MainWindowFlow::Analyze analyze =
            options.realAnalyzer ? MainWindowFlow::analyzerFunction(*analyzer) : MainWindowFlow::Analyze(analyses.step());
        flow = std::make_unique<MainWindowFlow>(MainWindowFlow::Dependencies{
            *dive.engine, *permissions, *history, *backend.auth, [this] { return installed; },
            [this](const QString &id) { return alwaysAllowed.contains(id); }, std::move(analyze)});
        screens = std::make_unique<ScreenChanges<MainWindowFlow>>(*flow);
    }

    DiveManager &engine() { return *dive.engine; }
    LogCapture &log() { return dive.log; }

    // Answers the oldest waiting analysis.
    void answer(std::optional<MainWindowFlow::AnalysisResult> result) { analyses.answer(std::move(result)); }
    QList<MainWindowFlow::Screen> screenChanges() { return screens->take(); }

    // Starts a dive the way another window does: straight through the engine.
    void startDiveElsewhere(const DiveMode &mode = DiveMode::quickDip()) { dive.start(mode); }

    // Surfaces the running dive and lets the engine complete it.
    void surfaceAndComplete() {
        engine().surface(true);
        dive.advance(DiveManager::completionDelay + 0.1);
    }

    BackendFixture backend;
    DiveEngineFixture dive; // its log capture is the innermost: every line lands there
    QList<InstalledApp> installed = standardApps();
    // The apps no dive blocks, as the flows ask it.
    QSet<QString> alwaysAllowed;
    HeldAnalyses analyses;
    std::unique_ptr<PermissionsManager> permissions;
    std::unique_ptr<TaskHistoryManager> history;
    std::unique_ptr<AITaskAnalyzer> analyzer;
    std::unique_ptr<MainWindowFlow> flow;
    std::unique_ptr<ScreenChanges<MainWindowFlow>> screens;
};

} // namespace halvane::test
