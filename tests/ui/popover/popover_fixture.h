#pragma once

#include "blocking/permissions_manager.h"
#include "session/task_history_manager.h"
#include "support/dive_engine_fixture.h"
#include "support/qt_printers.h"
#include "ui/popover/popover_flow.h"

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

// A popover flow over the in-memory dive engine, a trusted permissions tracker, a task history in memory and an
// analysis step that answers only when the test says so.
struct PopoverFixture : DiveEngineFixture {
    PopoverFixture() {
        accessibility.trusted = true;
        permissions = std::make_unique<PermissionsManager>(accessibility, defaults, scheduler,
                                                           [] { return static_cast<GlobalHotKeyManager *>(nullptr); });
        history = std::make_unique<TaskHistoryManager>(defaults);
        flow = std::make_unique<PopoverFlow>(PopoverFlow::Dependencies{
            *engine, *permissions, *history, [this] { return installed; },
            [this](const QString &task, const QList<InstalledApp> &apps, PopoverFlow::AnalysisDone done) {
                analyses.append({task, apps, std::move(done)});
            }});
        screens = std::make_unique<QSignalSpy>(flow.get(), &PopoverFlow::screenChanged);
    }

    // Answers the oldest waiting analysis.
    void answer(std::optional<PopoverFlow::AnalysisResult> result) {
        ASSERT_FALSE(analyses.isEmpty());
        auto pending = analyses.takeFirst();
        pending.done(std::move(result));
    }

    QList<PopoverFlow::Screen> screenChanges() {
        QList<PopoverFlow::Screen> list;
        for (const QList<QVariant> &args : *screens)
            list.append(args.at(0).value<PopoverFlow::Screen>());
        screens->clear();
        return list;
    }

    // Starts a dive through the popover's own road: mode, anchor, fallback analysis, Dive In.
    void diveThroughPopover(const DiveMode &mode, const QString &anchor) {
        flow->selectMode(mode);
        flow->setAnchor(anchor);
        flow->startAnalysis();
        answer(std::nullopt);
        flow->startDive(*flow->selectedMode());
    }

    // Surfaces the running dive and lets the engine complete it.
    void surfaceAndComplete() {
        engine->surface(true);
        advance(DiveManager::completionDelay + 0.1);
    }

    struct PendingAnalysis {
        QString task;
        QList<InstalledApp> apps;
        PopoverFlow::AnalysisDone done;
    };

    QList<InstalledApp> installed = standardApps();
    QList<PendingAnalysis> analyses;
    std::unique_ptr<PermissionsManager> permissions;
    std::unique_ptr<TaskHistoryManager> history;
    std::unique_ptr<PopoverFlow> flow;
    std::unique_ptr<QSignalSpy> screens;
};

} // namespace halvane::test
