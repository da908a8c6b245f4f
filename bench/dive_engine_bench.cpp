// The engine's one-second tick with a dive under way: pomodoro bookkeeping, the time-up test and the change
// announcement, driven through the manual scheduler so nothing waits on a real timer.
#include "blocking/blocked_page_server.h"
#include "platform/log.h"
#include "session/dive_manager.h"
#include "session/focus_pattern_storage.h"
#include "session/session_task_storage.h"
#include "support/fake_accessibility.h"
#include "support/in_memory_activity_inhibitor.h"
#include "support/in_memory_app_quitter.h"
#include "support/in_memory_audio_output.h"
#include "support/in_memory_browser_tabs.h"
#include "support/in_memory_user_defaults.h"
#include "support/in_memory_workspace.h"
#include "support/manual_clock.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace halvane;
using namespace halvane::test;

// Builds the engine over in-memory fakes and a manual clock, starts a dive, then times how long
// one simulated second of scheduler work takes.
static void BM_DiveTick(benchmark::State &state) {
    // Log output is sent to a sink that drops it, so writing log lines is not part of the measured
    // time.
    Log::setSink([](const QString &) {});
    ManualClock clock;
    ManualScheduler scheduler(clock);
    InMemoryUserDefaults defaults;
    InMemoryWorkspace workspace;
    // Pids 100 to 399 give exactly the 300 running apps named in the label.
    for (int pid = 100; pid < 400; ++pid) {
        RunningApp app;
        app.pid = pid;
        app.appId = QStringLiteral("org.example.app%1").arg(pid);
        app.localizedName = QStringLiteral("App %1").arg(pid);
        workspace.add(app);
    }
    InMemoryAppQuitter quitter;
    InMemoryBrowserTabs chromiumTabs;
    InMemoryBrowserTabs firefoxTabs;
    FakeAccessibility accessibility;
    InMemoryAudioOutput audio;
    InMemoryActivityInhibitor activity;
    BlockedPageServer pageServer(scheduler);
    FocusPatternStorage statistics(defaults, clock);
    SessionTaskStorage tasks(defaults, clock);
    DiveManager engine({clock, scheduler, defaults, workspace, quitter, chromiumTabs, firefoxTabs, accessibility, audio,
                        activity, pageServer, statistics, tasks, nullptr, QStringLiteral("https://example.org/")});
    // Open-ended so the dive never ends during the run; pomodoro on so each tick checks the period.
    engine.startEditedDive(DiveMode::floatMode(), QStringLiteral("Benchmark"), {},
                           DiveMode::quickDip().blockedAppBundleIDs, DiveMode::quickDip().blockedDomains,
                           PomodoroConfig{25, 5, 15, 4, true});
    // The first simulated second runs before timing starts, so any one-off work on the dive's
    // first tick stays out of the measured loop.
    scheduler.advance(1.0);
    // Each iteration moves the manual clock one second and fires whatever the scheduler has due
    // then, with no real waiting.
    for (auto _ : state)
        scheduler.advance(1.0);
    state.SetLabel("per simulated second, 300 running apps");
    // Clears the silent sink set at the start of the benchmark.
    Log::setSink({});
}
BENCHMARK(BM_DiveTick)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    // The application object exists before any benchmark runs, so the Qt objects built inside the
    // benchmark have one.
    QCoreApplication app(argc, argv);
    // Parses and removes the library's own command-line flags, such as benchmark filters, before
    // the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The exit code is 0 whatever the timings are, because no goal is checked here.
    return 0;
}
