#pragma once

#include "session/task_history_manager.h"
#include "support/qt_printers.h"
#include "support/setup_flow_fixture.h"
#include "ui/popover/popover_flow.h"

#include <memory>

namespace halvane::test {

// A popover flow over the in-memory dive engine, a trusted permissions tracker, a task history in memory and an
// analysis step that answers only when the test says so.
struct PopoverFixture : DiveEngineFixture {
    PopoverFixture() {
        permissions = trustedPermissions(*this, false);
        history = std::make_unique<TaskHistoryManager>(defaults);
        flow = std::make_unique<PopoverFlow>(
            PopoverFlow::Dependencies{*engine, *permissions, *history, [this] { return installed; }, analyses.step()});
        screens = std::make_unique<ScreenChanges<PopoverFlow>>(*flow);
    }

    // Answers the oldest waiting analysis.
    void answer(std::optional<PopoverFlow::AnalysisResult> result) { analyses.answer(std::move(result)); }
    QList<PopoverFlow::Screen> screenChanges() { return screens->take(); }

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

    QList<InstalledApp> installed = standardApps();
    HeldAnalyses analyses;
    std::unique_ptr<PermissionsManager> permissions;
    std::unique_ptr<TaskHistoryManager> history;
    std::unique_ptr<PopoverFlow> flow;
    std::unique_ptr<ScreenChanges<PopoverFlow>> screens;
};

} // namespace halvane::test
