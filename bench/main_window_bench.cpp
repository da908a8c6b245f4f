// Figures of the main window: opening it (the root built on the home screen, laid out and painted) and one screen
// switch (the next screen built, laid out and painted): home → dive start, dive start → analysing, analysing →
// review with 150 installed applications, review → running dive. Targets: under 50 ms and under 30 ms.
// Runs offscreen unless a display is given: QT_QPA_PLATFORM=offscreen build/bench/halvane_main_window_bench
#include "bench_figures.h"
#include "blocking/permissions_manager.h"
#include "session/saved_sessions_store.h"
#include "session/task_history_manager.h"
#include "session/website_grouping_store.h"
#include "support/dive_engine_fixture.h"
#include "support/signed_in_account.h"
#include "ui/common/motion.h"
#include "ui/common/theme.h"
#include "ui/main_window/main_window_app_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace halvane;
using bench::Figures;
using bench::PaintCounter;
using bench::summarise;

namespace {

// Builds 150 apps whose ids and names carry the index zero-padded to three digits, so i = 7 gives
// "org.example.App007" and "Application 007". The category cycles through the four entries, so i =
// 5 lands on index 5 % 4 = 1, "entertainment".
QList<InstalledApp> manyApps() {
    QList<InstalledApp> apps;
    const QStringList categories{QStringLiteral("communication"), QStringLiteral("entertainment"),
                                 QStringLiteral("productivity"), QStringLiteral("developer")};
    for (int i = 0; i < 150; ++i)
        apps.append(InstalledApp::make(QStringLiteral("org.example.App%1").arg(i, 3, 10, QLatin1Char('0')),
                                       QStringLiteral("Application %1").arg(i, 3, 10, QLatin1Char('0')),
                                       categories.at(i % categories.size())));
    return apps;
}

// Everything behind the main window, signed in and set up.
struct World {
    // Before any window is opened, marks accessibility as trusted and both automation permission
    // and app setup as done. It also fills the history with eight entries, each blocking "x.com".
    // The hot-key manager factory always returns null.
    World() {
        dive.accessibility.trusted = true;
        permissions = std::make_unique<PermissionsManager>(dive.accessibility, dive.defaults, dive.scheduler,
                                                           [] { return static_cast<GlobalHotKeyManager *>(nullptr); });
        permissions->setHasAutomationPermission(true);
        permissions->setHasCompletedAppSetup(true);
        for (int i = 0; i < 8; ++i) {
            TaskHistoryEntry e;
            e.id = QUuid::createUuid();
            e.task = QStringLiteral("Recent task number %1 with a longer name").arg(i);
            e.blockedDomains = {QStringLiteral("x.com")};
            history.addEntry(e);
        }
    }

    // Each call builds a fresh MainWindowAppView that the QMainWindow owns through
    // setCentralWidget. The analysis callback runs no analysis; it only stores its completion in
    // `pending`, and main later calls it to reach the review screen. The app list is the 150 apps,
    // and the second callback answers false for any string.
    std::unique_ptr<QMainWindow> open() {
        auto window = std::make_unique<QMainWindow>();
        auto *root = new MainWindowAppView(
            MainWindowAppView::Dependencies{*dive.engine,
                                      *permissions,
                                      history,
                                      account.auth,
                                      dive.defaults,
                                      saved,
                                      groupings,
                                      [this] { return apps; },
                                      [](const QString &) { return false; },
                                      [this](const QString &, const QList<InstalledApp> &,
                                             MainWindowFlow::AnalysisDone done) { pending = std::move(done); },
                                      {},
                                      {},
                                      {}});
        window->setCentralWidget(root);
        // With SetFixedSize the window takes the root's size hint, so each screen switch can
        // resize the window inside the measured time.
        window->layout()->setSizeConstraint(QLayout::SetFixedSize);
        return window;
    }

    // Members are initialised in declaration order, and account, history, saved and groupings all
    // read dive's clock, scheduler or defaults. `dive` must stay first.
    test::DiveEngineFixture dive;
    test::SignedInAccount account{dive.clock, dive.scheduler};
    std::unique_ptr<PermissionsManager> permissions;
    TaskHistoryManager history{dive.defaults};
    SavedSessionsStore saved{dive.defaults};
    WebsiteGroupingStore groupings{dive.defaults};
    QList<InstalledApp> apps = manyApps();
    // Stays empty until the view calls the analysis callback; main moves it out to finish that
    // analysis.
    MainWindowFlow::AnalysisDone pending;
};

// The static_cast holds only for windows made by World::open, whose central widget is a
// MainWindowAppView.
MainWindowAppView *rootOf(QMainWindow &window) {
    return static_cast<MainWindowAppView *>(window.centralWidget());
}

// Runs `change`, then the event loop until the new screen has painted; milliseconds.
double switchToPainted(QMainWindow &window, const std::function<void()> &change) {
    MainWindowAppView *root = rootOf(window);
    PaintCounter watch;
    QElapsedTimer clock;
    clock.start();
    change();
    // The screen is looked up after change(), so the filter watches the screen the change put in
    // place, not the previous one.
    QWidget *screen = root->screenWidget();
    screen->installEventFilter(&watch);
    // The 2000 ms cap means a screen that never paints yields about 2000 instead of hanging the
    // bench.
    while (watch.count == 0 && clock.elapsed() < 2000)
        QCoreApplication::processEvents();
    const double ms = clock.nsecsElapsed() / 1e6;
    screen->removeEventFilter(&watch);
    // Runs pending deleteLater deletions after the time is taken, so their cost stays out of this
    // switch and out of the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    // An offscreen platform is set only when none is given, so a real display can still be chosen
    // from the environment.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::installApplicationLook();
    Motion::setImmediate(true); // the figures are of building and painting, not of animations running
    World world;

    constexpr int runs = 30;
    std::vector<double> openMs;
    std::vector<double> startMs;
    std::vector<double> analysingMs;
    std::vector<double> reviewMs;
    std::vector<double> divingMs;
    {
        // A first window outside the figures: fonts, glyph caches and the style warm up once per process.
        auto warm = world.open();
        warm->show();
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto window = world.open();
        PaintCounter watch;
        // The filter goes on before show(), so the first paint of the home screen ends the open
        // measurement.
        rootOf(*window)->screenWidget()->installEventFilter(&watch);
        window->show();
        while (watch.count == 0 && clock.elapsed() < 2000)
            QCoreApplication::processEvents();
        openMs.push_back(clock.nsecsElapsed() / 1e6);
        rootOf(*window)->screenWidget()->removeEventFilter(&watch);

        MainWindowFlow &flow = rootOf(*window)->flow();
        startMs.push_back(switchToPainted(*window, [&] { flow.selectMode(DiveMode::quickDip()); }));
        analysingMs.push_back(switchToPainted(*window, [&] { flow.startAnalysis(); }));
        reviewMs.push_back(switchToPainted(*window, [&] {
            // The completion is moved out and `pending` cleared before calling it, so the next
            // run's startAnalysis stores a fresh one. A nullopt result still leads to review.
            auto done = std::move(world.pending);
            world.pending = {};
            done(std::nullopt);
        }));
        divingMs.push_back(switchToPainted(*window, [&] { flow.startDive(*flow.selectedMode()); }));
        // The engine outlives each window, so the dive is surfaced, advanced 0.1 past
        // completionDelay and its summary dismissed before the window is destroyed.
        world.dive.engine->surface(true);
        world.dive.advance(DiveManager::completionDelay + 0.1);
        flow.dismissSummary();
        window.reset();
        // Lets the destroyed window's queued events and deletions run between runs.
        QCoreApplication::processEvents();
    }

    // The verdict comes from the median only, so a median of 28 ms against a 30 ms target prints
    // "ok" even with a worst of 60 ms.
    const auto line = [](const char *what, const std::vector<double> &ms, double target) {
        const Figures f = summarise(ms);
        std::printf("%-46s mean %6.2f ms, median %6.2f ms, worst %6.2f ms (target < %.0f ms) %s\n", what, f.mean,
                    f.median, f.worst, target, f.median < target ? "ok" : "SLOW");
    };
    std::printf("main window, %d runs, %s platform\n", runs, qPrintable(QGuiApplication::platformName()));
    line("open → home painted", openMs, 50);
    line("switch home → dive start painted", startMs, 30);
    line("switch dive start → analysing painted", analysingMs, 30);
    line("switch analysing → review (150 apps) painted", reviewMs, 30);
    line("switch review → running dive painted", divingMs, 30);
    return 0;
}
