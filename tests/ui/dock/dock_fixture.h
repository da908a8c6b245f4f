#pragma once

#include "backend/backend_fixture.h"
#include "blocking/permissions_manager.h"
#include "session/task_history_manager.h"
#include "support/dive_engine_fixture.h"
#include "support/qt_printers.h"
#include "ui/dock/dock_flow.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace halvane::test {

inline InstalledApp app(const char *bundle, const char *name, const char *category) {
    return InstalledApp::make(QLatin1String(bundle), QString::fromUtf8(name), QLatin1String(category));
}

// The installed applications, sorted by name as the inventory hands them out.
inline QList<InstalledApp> standardApps() {
    return {app("com.hnc.Discord", "Discord", "communication"), app("org.gnome.Music", "Music", "entertainment"),
            app("org.gnome.Notes", "Notes", "productivity"), app("com.tinyspeck.slackmacgap", "Slack", "communication"),
            app("com.microsoft.VSCode", "Visual Studio Code", "coding")};
}

inline QStringList bundleIDs(const QList<InstalledApp> &apps) {
    QStringList ids;
    for (const InstalledApp &a : apps)
        ids.append(a.bundleID);
    return ids;
}

// The main window's flow over the in-memory dive engine, an account signed in (or not) against a scripted HTTP peer,
// a permissions tracker with every flag set, a task history in memory, and an analysis step that is either held by
// the test (answered with answer()) or the real analyser talking to the scripted peer.
struct DockFixture {
    struct Options {
        bool signedIn = true;
        bool setupComplete = true;
        bool realAnalyzer = false;
    };

    DockFixture() : DockFixture(Options{}) {}
    explicit DockFixture(Options options)
        : backend(options.signedIn ? BackendFixture::withStoredSession(3600) : BackendFixture::Options{}) {
        dive.accessibility.trusted = true;
        permissions = std::make_unique<PermissionsManager>(dive.accessibility, dive.defaults, dive.scheduler,
                                                           [] { return static_cast<GlobalHotKeyManager *>(nullptr); });
        if (options.setupComplete) {
            permissions->setHasAutomationPermission(true);
            permissions->setHasCompletedAppSetup(true);
        }
        history = std::make_unique<TaskHistoryManager>(dive.defaults);
        analyzer = std::make_unique<AITaskAnalyzer>(*backend.auth);
        analyzer->setTimeout(3000);
        DockFlow::Analyze analyze = options.realAnalyzer
                                        ? DockFlow::analyzerFunction(*analyzer)
                                        : DockFlow::Analyze([this](const QString &task, const QList<InstalledApp> &apps,
                                                                   DockFlow::AnalysisDone done) {
                                              analyses.append({task, apps, std::move(done)});
                                          });
        flow = std::make_unique<DockFlow>(DockFlow::Dependencies{*dive.engine, *permissions, *history, *backend.auth,
                                                                 [this] { return installed; },
                                                                 [this] { return alwaysAllowed; }, std::move(analyze)});
        screens = std::make_unique<QSignalSpy>(flow.get(), &DockFlow::screenChanged);
    }

    DiveManager &engine() { return *dive.engine; }
    LogCapture &log() { return dive.log; }

    // Answers the oldest waiting analysis.
    void answer(std::optional<DockFlow::AnalysisResult> result) {
        ASSERT_FALSE(analyses.isEmpty());
        auto pending = analyses.takeFirst();
        pending.done(std::move(result));
    }

    QList<DockFlow::Screen> screenChanges() {
        QList<DockFlow::Screen> list;
        for (const QList<QVariant> &args : *screens)
            list.append(args.at(0).value<DockFlow::Screen>());
        screens->clear();
        return list;
    }

    // Starts a dive the way another window does: straight through the engine.
    void startDiveElsewhere(const DiveMode &mode = DiveMode::quickDip()) { dive.start(mode); }

    // Surfaces the running dive and lets the engine complete it.
    void surfaceAndComplete() {
        engine().surface(true);
        dive.advance(DiveManager::completionDelay + 0.1);
    }

    struct PendingAnalysis {
        QString task;
        QList<InstalledApp> apps;
        DockFlow::AnalysisDone done;
    };

    BackendFixture backend;
    DiveEngineFixture dive; // its log capture is the innermost: every line lands there
    QList<InstalledApp> installed = standardApps();
    QSet<QString> alwaysAllowed;
    QList<PendingAnalysis> analyses;
    std::unique_ptr<PermissionsManager> permissions;
    std::unique_ptr<TaskHistoryManager> history;
    std::unique_ptr<AITaskAnalyzer> analyzer;
    std::unique_ptr<DockFlow> flow;
    std::unique_ptr<QSignalSpy> screens;
};

} // namespace halvane::test
