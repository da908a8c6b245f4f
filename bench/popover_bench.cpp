// The popover's speed as a person feels it: a click on the tray icon until the popover is painted, a change of screen
// until the new screen is painted (targets: under 30 ms each), and the once-a-second update of the running-dive
// screen (target: under 1 ms). Runs the real popover over the in-memory platform and a manual clock; needs a display
// (Xvfb) or QT_QPA_PLATFORM=offscreen.
// Usage: halvane_popover_bench [rounds, default 20]

#include "blocking/permissions_manager.h"
#include "session/saved_sessions_store.h"
#include "session/task_history_manager.h"
#include "support/dive_engine_fixture.h"
#include "ui/common/theme.h"
#include "ui/popover/active_dive_view.h"
#include "ui/popover/tray_popover_view.h"
#include "ui/popover/popover_flow.h"
#include "ui/popover/popover_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace halvane;
using namespace halvane::test;

namespace {

// Notes the window's paints, so a measurement ends when the pixels are on their way to the screen.
class PaintWatch final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double elapsedMs(const QElapsedTimer &timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Runs events until the window has painted; the time from `timer`'s start until then.
double untilPainted(PaintWatch &watch, const QElapsedTimer &timer) {
    for (int guard = 0; !watch.painted && guard < 1000; ++guard)
        QApplication::processEvents(QEventLoop::AllEvents);
    return elapsedMs(timer);
}

struct Figures {
    QList<double> values;
    void add(double value) { values.append(value); }
    double median() const {
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? 0 : sorted[sorted.size() / 2];
    }
    double worst() const { return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend()); }
};

void report(const char *what, const Figures &figures, double target) {
    std::printf("%-44s median %7.3f ms   worst %7.3f ms   (target < %g ms) %s\n", what, figures.median(),
                figures.worst(), target, figures.median() < target ? "ok" : "SLOW");
}

QList<InstalledApp> manyApps() {
    QList<InstalledApp> apps;
    for (int i = 0; i < 200; ++i)
        apps.append(InstalledApp::make(QStringLiteral("org.example.app%1").arg(i),
                                       QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0')),
                                       i % 4 == 0 ? QStringLiteral("communication") : QStringLiteral("productivity")));
    return apps;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    theme::installApplicationLook();
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 20;

    DiveEngineFixture fixture;
    fixture.accessibility.trusted = true;
    PermissionsManager permissions(fixture.accessibility, fixture.defaults, fixture.scheduler,
                                   [] { return static_cast<GlobalHotKeyManager *>(nullptr); });
    TaskHistoryManager history(fixture.defaults);
    SavedSessionsStore saved(fixture.defaults);
    PopoverFlow::AnalysisDone pending;
    PopoverFlow flow({*fixture.engine, permissions, history, [] { return manyApps(); },
                      [&pending](const QString &, const QList<InstalledApp> &, PopoverFlow::AnalysisDone done) {
                          pending = std::move(done);
                      }});
    auto *root = new TrayPopoverView(flow, {saved, fixture.defaults, {}, {}, {}, {}});
    PopoverWindow window(root);
    window.prepare(); // as the application does at start
    PaintWatch watch;
    window.installEventFilter(&watch);
    const QRect icon(1240, 2, 24, 24);

    // Tray click -> popover painted (the click handler is the window's toggle).
    Figures open;
    double cold = 0;
    for (int i = 0; i < rounds; ++i) {
        watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        window.toggleUnder(icon);
        const double ms = untilPainted(watch, timer);
        if (i == 0)
            cold = ms;
        else
            open.add(ms);
        window.toggleUnder(icon);
        QApplication::processEvents();
        QThread::msleep(PopoverWindow::reopenGuardMs + 10); // past the guard against a click that closed it
    }
    std::printf("%-44s %7.3f ms (first open after start)\n", "tray click -> popover painted, cold", cold);
    report("tray click -> popover painted", open, 30);

    window.showUnder(icon);
    QApplication::processEvents();
    auto switchTo = [&](const std::function<void()> &change) {
        watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        change();
        return untilPainted(watch, timer);
    };

    // Screen switches: picker -> anchor entry -> analysing -> approval (200 applications) -> back, and the dive.
    Figures toAnchor, toAnalysing, toApproval, toPicker, toDive;
    for (int i = 0; i < rounds; ++i) {
        toAnchor.add(switchTo([&] { flow.selectMode(DiveMode::quickDip()); }));
        toAnalysing.add(switchTo([&] { flow.startAnalysis(); }));
        toApproval.add(switchTo([&] { pending(std::nullopt); }));
        toPicker.add(switchTo([&] {
            flow.closeApproval();
            flow.cancelAnchorEntry();
        }));
    }
    report("switch -> anchor entry painted", toAnchor, 30);
    report("switch -> analysing painted", toAnalysing, 30);
    report("switch -> approval (200 apps) painted", toApproval, 30);
    report("switch -> picker painted", toPicker, 30);

    for (int i = 0; i < rounds; ++i) {
        toDive.add(switchTo([&] { fixture.start(DiveMode::quickDip(), QStringLiteral("Benchmark")); }));
        fixture.engine->surface(true);
        fixture.advance(DiveManager::completionDelay + 0.1);
        flow.dismissSummary();
        QApplication::processEvents();
    }
    report("switch -> running dive painted", toDive, 30);

    // The once-a-second update of the running screen: the engine's tick updates the screen in place.
    fixture.start(DiveMode::quickDip(), QStringLiteral("Benchmark"));
    fixture.advance(DiveManager::submergeDelay);
    QApplication::processEvents();
    auto *dive = root->screenAs<ActiveDiveView>();
    if (!dive) {
        std::printf("running screen missing\n");
        return 1;
    }
    Figures update, updatePaint;
    for (int i = 0; i < rounds * 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        fixture.advance(1); // the engine's tick and the screen's update
        update.add(elapsedMs(timer));
        QApplication::processEvents();
    }
    for (int i = 0; i < rounds * 5; ++i) {
        watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        fixture.advance(1);
        updatePaint.add(untilPainted(watch, timer));
    }
    report("per-second update of the running screen", update, 1);
    std::printf("%-44s median %7.3f ms   worst %7.3f ms\n", "  same, until repainted", updatePaint.median(),
                updatePaint.worst());
    return 0;
}
