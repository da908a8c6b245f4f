// Figures of the in-dive windows: the floating timer's once-a-second refresh and repaint, a whole second of the timer
// as it runs (the tick and the frames of its bubbles, in real time), and the checklist window opened with 200 tasks
// (built, laid out and painted) and repainted. Targets: under 0.5 ms, under 1 % of a core and under 20 ms. What the
// running windows cost the whole process and the X server: bench/dive_cost_bench.cpp.
// Runs offscreen unless a display is given: QT_QPA_PLATFORM=offscreen build/bench/halvane_in_dive_bench
#include "bench_figures.h"
#include "support/dive_engine_fixture.h"
#include "support/in_memory_checklist_files.h"
#include "ui/common/floating_window.h"
#include "ui/common/motion.h"
#include "ui/common/theme.h"
#include "ui/in_dive/floating_timer_view.h"
#include "ui/in_dive/scuba_tank_view.h"
#include "ui/in_dive/task_list_window_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace halvane;
using bench::Figures;
using bench::PaintCounter;
using bench::summarise;

namespace {

QList<TaskItem> twoHundredTasks() {
    QList<TaskItem> tasks;
    for (int i = 0; i < 200; ++i) {
        TaskItem t;
        t.title = QStringLiteral("Task %1: follow up on the numbers from the regional report").arg(i + 1);
        t.isCompleted = i % 3 == 0;
        if (i % 4 == 0) {
            for (int s = 0; s < 3; ++s) {
                SubTask sub;
                sub.title = QStringLiteral("Step %1").arg(s + 1);
                sub.isCompleted = s == 0;
                t.subtasks.append(sub);
            }
            t.isExpanded = i % 8 == 0;
        }
        tasks.append(t);
    }
    return tasks;
}

// CPU time of all threads of this process.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::installApplicationLook();
    Motion::setImmediate(true);
    test::DiveEngineFixture f;
    test::InMemoryChecklistFiles files;

    // The timer: one tick's refresh and repaint, as the engine's second drives it.
    f.engine->startEditedDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report"), {}, {}, {},
                              PomodoroConfig{25, 5, 15, 4, true});
    f.advance(1);
    FloatingWindow timerWindow(theme::Material::inDive, 14);
    auto *timer = new FloatingTimerView(*f.engine, {}, &timerWindow);
    timerWindow.setFixedSize(FloatingTimerView::panelSize);
    timerWindow.show();
    QCoreApplication::processEvents();
    // As in the application: the tick refreshes the view, whose changed parts are painted by the event loop.
    PaintCounter painted;
    timer->tank()->installEventFilter(&painted);
    std::vector<double> timerMs;
    QElapsedTimer clock;
    for (int i = 0; i < 600; ++i) {
        f.clock.advance(1);
        clock.start();
        timer->refresh();
        QCoreApplication::processEvents();
        timerMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    if (painted.count < 600)
        std::printf("warning: the tank was painted only %d times in 600 ticks\n", painted.count);
    timerWindow.hide();

    // A second of the timer as it runs: the engine's tick once a second and the bubbles' frames between, in real
    // time, for 5 seconds.
    Motion::setImmediate(false);
    double liveShare = 0;
    double liveFrames = 0;
    double liveArea = 0;
    {
        FloatingWindow live(theme::Material::inDive, 14);
        auto *view = new FloatingTimerView(*f.engine, {}, &live);
        live.setFixedSize(FloatingTimerView::panelSize);
        live.show();
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
        PaintCounter frames;
        view->tank()->installEventFilter(&frames);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&f] { f.advance(1); });
        tick.start(1000);
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop run;
        QTimer::singleShot(5000, &run, &QEventLoop::quit);
        run.exec();
        const double seconds = wall.nsecsElapsed() / 1e9;
        liveShare = (cpuSeconds() - cpu0) / seconds * 100.0;
        liveFrames = frames.count / seconds;
        liveArea = frames.count > 0 ? double(frames.area) / frames.count : 0;
    }
    Motion::setImmediate(true);

    // The checklist with 200 tasks: opened (built, laid out, painted), then repainted.
    f.tasks.setTasks(twoHundredTasks());
    std::vector<double> openMs;
    std::vector<double> repaintMs;
    for (int i = 0; i < 30; ++i) {
        clock.start();
        auto window = std::make_unique<FloatingWindow>(theme::Material::inDive, 16);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new TaskListWindowView({*f.engine, f.tasks, f.scheduler,
                                                  TaskExporter::Environment{files,
                                                                            f.clock,
                                                                            [](const QUrl &) { return true; },
                                                                            [](const QString &) { return false; },
                                                                            [](const QString &) {},
                                                                            {}}},
                                                 {}));
        window->setFixedSize(TaskListWindowView::panelSize);
        window->show();
        QCoreApplication::processEvents(); // laid out and painted
        openMs.push_back(clock.nsecsElapsed() / 1e6);
        clock.start();
        window->update();
        QCoreApplication::processEvents();
        repaintMs.push_back(clock.nsecsElapsed() / 1e6);
    }

    const Figures t = summarise(timerMs);
    const Figures o = summarise(openMs);
    const Figures r = summarise(repaintMs);
    std::printf("timer refresh+repaint (600 ticks): mean %.3f ms, median %.3f ms, worst %.3f ms (target < 0.5 ms)\n",
                t.mean, t.median, t.worst);
    std::printf("timer as it runs, tick and bubble frames (5 s): %.2f %% of a core, %.0f paints/s of %.0f px each "
                "(target < 1 %%)\n",
                liveShare, liveFrames, liveArea);
    std::printf("checklist, 200 tasks, open+layout+paint (30 runs): mean %.2f ms, median %.2f ms, worst %.2f ms "
                "(target < 20 ms)\n",
                o.mean, o.median, o.worst);
    std::printf("checklist, 200 tasks, repaint: mean %.2f ms, median %.2f ms, worst %.2f ms\n", r.mean, r.median,
                r.worst);
    return t.median < 0.5 && liveShare < 1.0 && o.median < 20 ? 0 : 1;
}
