// What a running dive costs while people leave it running, two ways.
//
// --app HALVANE --floor PROGRAM ...: the real application with its blocker on, beside a floor program, measured
// from the outside (dive_cost_real_app.cpp; scripts/dive_cost_bench.sh sets the stage). This is what a user pays.
//
// Otherwise, in this process: the real in-dive windows (the floating timer, the popover on its running-dive screen,
// the main window on its dive screen) with their animations, over the in-memory platform, the engine's tick driven
// once a second in real time, without the blocker: the drawing alone, for quick comparisons. For each arrangement of
// windows it prints the process's CPU per wall second, its wake-ups per second (voluntary context switches over all
// threads, those of Qt's pooled threads apart) and what the X server spends beyond its own idle, against the targets.
// Needs an X display (scripts/dive_cost_bench.sh --in-process starts Xvfb and openbox); offscreen it runs without
// the X column.
// Under callgrind (valgrind --tool=callgrind --collect-atstart=no ... is not needed: the counts are zeroed at each
// row's start) every row's seconds are dumped apart, named after the row: instruction counts, steady under load.
// --bubble-frames DIR writes pictures of the bubbles at each frame rate offered instead (see writeBubbleFrames).
// Usage: halvane_dive_cost_bench [--seconds N] [--rounds N] [--xserver-pid PID] [--only REGEX] [--bubble-frames DIR]
#include "blocking/permissions_manager.h"
#include "dive_cost_real_app.h"
#include "process_counters.h"
#include "session/saved_sessions_store.h"
#include "session/task_history_manager.h"
#include "session/website_grouping_store.h"
#include "support/dive_engine_fixture.h"
#include "support/signed_in_account.h"
#include "ui/common/floating_window.h"
#include "ui/common/motion.h"
#include "ui/common/theme.h"
#include "ui/main_window/main_window_app_view.h"
#include "ui/in_dive/floating_timer_view.h"
#include "ui/in_dive/floating_timer_window_controller.h"
#include "ui/in_dive/scuba_tank_view.h"
#include "ui/popover/tray_popover_view.h"
#include "ui/popover/popover_flow.h"
#include "ui/popover/popover_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QLayout>
#include <QMainWindow>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace halvane;
using namespace halvane::bench;

namespace {

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts the windows' repaints (one update request each): the frames a row draws.
struct FrameCounter : QObject {
    int frames = 0;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::UpdateRequest && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow())
            ++frames;
        return false;
    }
};

struct Sample {
    double frames = 0;  // per second
    double cpu = 0;     // % of one core
    double wakeups = 0; // per second
    double pooled = 0;  // per second, Qt's pooled threads
    double xCpu = -1;   // % of one core, the X server (absent: -1)
};

struct Row {
    QString name;
    double cpuTarget;
    double wakeupTarget; // < 0: none
    std::function<void()> arrange;
    std::vector<Sample> samples{};
};

// Everything behind the windows: a signed-in, set-up user in a pomodoro dive over the in-memory platform.
struct World {
    World() {
        dive.accessibility.trusted = true;
        permissions = std::make_unique<PermissionsManager>(dive.accessibility, dive.defaults, dive.scheduler,
                                                           [] { return static_cast<GlobalHotKeyManager *>(nullptr); });
        permissions->setHasAutomationPermission(true);
        permissions->setHasCompletedAppSetup(true);
    }
    test::DiveEngineFixture dive;
    test::SignedInAccount account{dive.clock, dive.scheduler};
    std::unique_ptr<PermissionsManager> permissions;
    TaskHistoryManager history{dive.defaults};
    SavedSessionsStore saved{dive.defaults};
    WebsiteGroupingStore groupings{dive.defaults};
};

// The main window's dive screen around its tank: its background, the tank half as large again as the timer's.
class LargeTankHost final : public QWidget {
public:
    explicit LargeTankHost(const ScubaTankView &like) {
        theme::applyAppearance(this, theme::Appearance::light);
        tank = new ScubaTankView(this);
        tank->setValues(like.progress(), like.timeText(), like.isOnBreak(), like.accentColor());
        tank->setFixedSize(ScubaTankView::naturalSize * 1.5);
        tank->move(20, 20);
        setFixedSize(tank->size() + QSize(40, 40));
    }
    ScubaTankView *tank;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme::materialFill(theme::Material::window, theme::Appearance::light, false));
    }
};

// One rise of the bubbles (1.5 s, from 0.6 s on, when all three rise) at each frame rate offered, as the floating
// timer and the main window show them: a strip per rate, magnified, to look at (bubbles-<rate>fps.png); and each
// frame whole (frames/), to compare pixel for pixel with another build. Each frame is drawn as the windows draw it:
// only the bubbles' column over the frame before.
int writeBubbleFrames(World &world, const QString &dir) {
    const std::array<int, 6> rates{20, 15, 12, 10, 8, 6};
    constexpr int magnified = 4;
    QDir().mkpath(dir + QStringLiteral("/frames"));
    const QStringList names{QStringLiteral("timer"), QStringLiteral("main")};
    for (const int rate : rates) {
        ScubaTankView::setBubbleFramesPerSecond(rate);
        FloatingWindow window(theme::Material::inDive, 14);
        window.setTranslucent(true);
        auto *view = new FloatingTimerView(*world.dive.engine, {}, &window);
        view->move(0, 0);
        window.setFixedSize(FloatingTimerView::panelSize);
        LargeTankHost host(*view->tank());
        const QList<QWidget *> windows{&window, &host};
        const QList<ScubaTankView *> tanks{view->tank(), host.tank};
        for (QWidget *shown : windows) {
            shown->setAttribute(Qt::WA_DontShowOnScreen);
            shown->show();
        }
        QCoreApplication::processEvents();
        const int count = static_cast<int>(std::ceil(1.5 * rate));
        QList<QImage> rows[2];
        QPixmap canvas[2];
        for (int w = 0; w < 2; ++w) {
            tanks[w]->showBubblesAt(0);
            canvas[w] = windows[w]->grab();
        }
        for (int k = 0; k < count; ++k) {
            const qreal seconds = (std::lround(0.6 * rate) + k) / static_cast<qreal>(rate);
            for (int w = 0; w < 2; ++w) {
                tanks[w]->showBubblesAt(seconds);
                const QRect column(tanks[w]->mapTo(windows[w], tanks[w]->bubblesArea().topLeft()),
                                   tanks[w]->bubblesArea().size());
                windows[w]->render(&canvas[w], column.topLeft(), QRegion(column));
                const QImage whole = canvas[w].toImage();
                whole.save(
                    dir +
                    QStringLiteral("/frames/%1-%2fps-%3.png").arg(names[w]).arg(rate).arg(k, 2, 10, QLatin1Char('0')));
                const QRect area = tanks[w]->bubblesArea().adjusted(-8, -2, 8, 2);
                rows[w].append(whole.copy(QRect(tanks[w]->mapTo(windows[w], area.topLeft()), area.size())));
            }
        }
        int width = 0, height = 0;
        for (const QList<QImage> &row : rows) {
            width = std::max<int>(width, static_cast<int>(row.size()) * (row.first().width() * magnified + 4));
            height += row.first().height() * magnified + 4;
        }
        QImage strip(width, height, QImage::Format_ARGB32_Premultiplied);
        strip.fill(QColor(40, 40, 40));
        QPainter p(&strip);
        int y = 0;
        for (const QList<QImage> &row : rows) {
            int x = 0;
            for (const QImage &frame : row) {
                p.drawImage(QRect(x, y, frame.width() * magnified, frame.height() * magnified), frame);
                x += frame.width() * magnified + 4;
            }
            y += row.first().height() * magnified + 4;
        }
        p.end();
        strip.save(dir + QStringLiteral("/bubbles-%1fps.png").arg(rate));
        std::printf("%s/bubbles-%dfps.png: %d frames a rise\n", qPrintable(dir), rate, count);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--app") {
            QCoreApplication app(argc, argv);
            return runRealAppDiveCost(QCoreApplication::arguments());
        }
    Motion::preferSocketFrames(); // as the application starts
    QApplication app(argc, argv);
    theme::installApplicationLook();
    int seconds = 10;
    int rounds = 3;
    qint64 xServer = 0;
    QRegularExpression only;
    QString framesDir;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--seconds"))
            seconds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QStringLiteral("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QStringLiteral("--xserver-pid"))
            xServer = args[i + 1].toLongLong();
        else if (args[i] == QStringLiteral("--only"))
            only.setPattern(args[i + 1]);
        else if (args[i] == QStringLiteral("--bubble-frames"))
            framesDir = args[i + 1];
    }
    if (!xServer && QGuiApplication::platformName() == QStringLiteral("xcb"))
        xServer = findXServer(qgetenv("DISPLAY"));

    World world;
    world.dive.start(DiveMode::quickDip(), QStringLiteral("Write the quarterly report"),
                     PomodoroConfig{25, 5, 15, 4, true});
    world.dive.advance(DiveManager::submergeDelay + 0.1);
    // The engine's once-a-second tick, in real time.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&world] { world.dive.advance(1.0); });
    tick.start(1000);

    // The three kinds of window, as the application builds them.
    FloatingTimerWindowController timer(*world.dive.engine, world.dive.scheduler, [] {});
    PopoverFlow popoverFlow({*world.dive.engine, *world.permissions, world.history,
                             [] { return QList<InstalledApp>{}; },
                             [](const QString &, const QList<InstalledApp> &, PopoverFlow::AnalysisDone) {}});
    PopoverWindow popover(new TrayPopoverView(popoverFlow, {world.saved, world.dive.defaults, {}, {}, {}, {}}));
    popover.prepare();
    auto mainWindow = std::make_unique<QMainWindow>();
    mainWindow->setWindowTitle(QStringLiteral("Halvane"));
    mainWindow->setCentralWidget(new MainWindowAppView(
        MainWindowAppView::Dependencies{*world.dive.engine,
                                  *world.permissions,
                                  world.history,
                                  world.account.auth,
                                  world.dive.defaults,
                                  world.saved,
                                  world.groupings,
                                  [] { return QList<InstalledApp>{}; },
                                  [](const QString &) { return false; },
                                  [](const QString &, const QList<InstalledApp> &, MainWindowFlow::AnalysisDone) {},
                                  {},
                                  {},
                                  {}}));
    mainWindow->layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (static_cast<MainWindowAppView *>(mainWindow->centralWidget())->shownScreen() != MainWindowFlow::Screen::activeDive) {
        std::printf("the main window is not on its dive screen\n");
        return 1;
    }
    if (!framesDir.isEmpty())
        return writeBubbleFrames(world, framesDir);
    // Another application's window, to cover the main window with.
    QWidget cover;
    cover.setWindowTitle(QStringLiteral("Another application"));
    cover.setAutoFillBackground(true);
    const QRect icon = QGuiApplication::primaryScreen()
                           ? QRect(QGuiApplication::primaryScreen()->geometry().right() - 40, 2, 24, 24)
                           : QRect();

    auto hideAll = [&] {
        popover.hide();
        cover.hide();
        mainWindow->hide();
        timer.hide();
    };
    // The timer made anew with its bubbles at `rate` frames a second (the window of a hidden timer goes at the next
    // tick).
    auto timerAt = [&](int rate) {
        return [&, rate] {
            ScubaTankView::setBubbleFramesPerSecond(rate);
            for (int waited = 0; waited < 30 && timer.window(); ++waited)
                spin(100);
            timer.show();
        };
    };
    const int chosenRate = ScubaTankView::defaultBubbleFramesPerSecond;
    auto showMain = [&] {
        if (mainWindow->isMinimized())
            mainWindow->showNormal();
        mainWindow->show();
        mainWindow->raise();
    };
    std::vector<Row> rows{
        {QStringLiteral("no window open"), 0.1, 5, [] {}},
        {QStringLiteral("floating timer shown"), 1.0, -1, timerAt(chosenRate)},
        {QStringLiteral("popover open"), 1.5, -1, [&] { popover.showUnder(icon); }},
        {QStringLiteral("main window on the dive screen"), 1.5, -1, showMain},
        {QStringLiteral("main window and timer"), 2.0, -1,
         [&] {
             showMain();
             timerAt(chosenRate)();
         }},
        {QStringLiteral("main window minimised"), 0.1, 5,
         [&] {
             showMain();
             spin(500);
             mainWindow->showMinimized();
         }},
        {QStringLiteral("main window fully covered"), 0.1, 5,
         [&] {
             showMain();
             spin(500);
             const QRect frame = mainWindow->frameGeometry();
             cover.setGeometry(frame.adjusted(-20, -20, 20, 20));
             cover.show();
             cover.raise();
             spin(300);
             cover.setGeometry(mainWindow->frameGeometry().adjusted(-20, -20, 20, 20));
         }},
    };
    // What the timer's bubbles cost at other rates (bench/--bubble-frames shows how each looks).
    for (const int rate : {20, 15, 12, 8})
        rows.push_back({QStringLiteral("timer, bubbles at %1 a second").arg(rate), 1.0, -1, timerAt(rate)});
    if (only.isValid() && !only.pattern().isEmpty())
        rows.erase(
            std::remove_if(rows.begin(), rows.end(), [&](const Row &r) { return !only.match(r.name).hasMatch(); }),
            rows.end());

    std::printf("A running dive, %d × %d s per arrangement, %s platform, X server %s, load average %s\n", rounds,
                seconds, qPrintable(QGuiApplication::platformName()),
                xServer ? qPrintable(QString::number(xServer)) : "not measured", qPrintable(loadAverage()));
    std::fflush(stdout);
    const qint64 self = QCoreApplication::applicationPid();
    FrameCounter frames;
    app.installEventFilter(&frames);
    double xIdle = 0; // the X server's own cost with none of our windows, measured each round
    for (int round = 0; round < rounds; ++round) {
        if (xServer) {
            hideAll();
            spin(1500);
            const Counters x0 = countersOf(xServer);
            QElapsedTimer wall;
            wall.start();
            spin(std::max(2, seconds / 2) * 1000);
            xIdle = since(x0, countersOf(xServer)).cpuNs / static_cast<double>(wall.nsecsElapsed()) * 100.0;
        }
        for (Row &row : rows) {
            hideAll();
            spin(800);
            row.arrange();
            spin(1500); // slides and fades settle; the first paints are outside the figures
            const Counters a0 = countersOf(self);
            const double cpu0 = processCpuNs(self);
            const Counters x0 = xServer ? countersOf(xServer) : Counters{};
            frames.frames = 0;
            CALLGRIND_ZERO_STATS;
            QElapsedTimer wall;
            wall.start();
            spin(seconds * 1000);
            const double ns = static_cast<double>(wall.nsecsElapsed());
            CALLGRIND_DUMP_STATS_AT(qPrintable(row.name));
            const Delta a = since(a0, countersOf(self));
            Sample s;
            s.cpu = (processCpuNs(self) - cpu0) / ns * 100.0;
            s.frames = frames.frames / (ns / 1e9);
            s.wakeups = a.wakeups / (ns / 1e9);
            s.pooled = a.pooledWakeups / (ns / 1e9);
            if (xServer)
                s.xCpu = std::max(0.0, since(x0, countersOf(xServer)).cpuNs / ns * 100.0 - xIdle);
            row.samples.push_back(s);
        }
    }
    hideAll();

    bool met = true;
    // Padded by characters (the ranges hold an en dash).
    const auto columns = [](const QStringList &cells) {
        const QList<int> widths{32, 10, 28, 30, 26};
        QString line;
        for (qsizetype i = 0; i < cells.size(); ++i)
            line += i < widths.size() ? cells[i].leftJustified(widths[i]) + QLatin1Char(' ') : cells[i];
        std::printf("%s\n", qPrintable(line.trimmed()));
    };
    columns({QStringLiteral("during a dive"), QStringLiteral("frames/s"), QStringLiteral("app CPU, % of a core"),
             QStringLiteral("wake-ups/s (Qt's pool)"), QStringLiteral("X server extra, %"), QString()});
    for (const Row &row : rows) {
        std::vector<double> cpu, wake, pooled, x, drawn;
        for (const Sample &s : row.samples) {
            drawn.push_back(s.frames);
            cpu.push_back(s.cpu);
            wake.push_back(s.wakeups);
            pooled.push_back(s.pooled);
            x.push_back(s.xCpu);
        }
        const Range c = rangeOf(cpu), w = rangeOf(wake), p = rangeOf(pooled), xr = rangeOf(x);
        const bool cpuOk = c.median < row.cpuTarget;
        const bool wakeOk = row.wakeupTarget < 0 || w.median < row.wakeupTarget;
        const bool xOk = !xServer || xr.median < 0.5;
        met = met && cpuOk && wakeOk && xOk;
        const QString cpuText = QStringLiteral("%1 (<%2)").arg(shown(c, 2)).arg(row.cpuTarget);
        const QString wakeText =
            QStringLiteral("%1 (%2)%3")
                .arg(shown(w, 0), shown(p, 0),
                     row.wakeupTarget < 0 ? QString() : QStringLiteral(" <%1").arg(row.wakeupTarget));
        const QString xText = xServer ? QStringLiteral("+%1 (<0.5)").arg(shown(xr, 2)) : QStringLiteral("not measured");
        columns({row.name, QString::number(rangeOf(drawn).median, 'f', 1), cpuText, wakeText, xText,
                 cpuOk && wakeOk && xOk ? QStringLiteral("ok") : QStringLiteral("TARGET MISSED")});
    }
    if (xServer)
        std::printf("(the X server's own idle, subtracted: %.2f %%)\n", xIdle);
    std::printf("%s\n", met ? "all targets met" : "TARGET MISSED");
    return met ? 0 : 1;
}
