// The real application through a dive, measured from the outside as a user's machine pays for it: the `halvane`
// program on a virtual desktop, a dive started through the quick start command (`halvane --quick-start`, a goal
// typed, Return) with its blocker on, the windows arranged as a person does (xdotool: minimise, Alt+F4, the timer's
// own close button, a click on the tray icon for the popover), and beside it a floor program measured over the same
// seconds, with a second one whose window is hidden (what a Qt program pays for the no-window row's one wake-up a
// second with nothing to draw). Resident memory too: the app's and the floor's after the start has settled and after
// the dive has ended (the popover's Surface button, the summary dismissed), each process's smaps kept in the log
// folder. Goals are ratios to the floor where the floor is the measure (absolute figures differ threefold between
// machines and with the load), and the popover's is the timer's own cost in the same round. scripts/dive_cost_bench.sh
// sets the stage (its own PID namespace, so the blocker sees and can quit only the stand-ins; the background processes;
// the signed-in account) and runs this.
#include "dive_cost_real_app.h"

#include "process_counters.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace halvane::bench {

namespace {

struct Options {
    QString app;     // the halvane program
    QString floor;   // the floor program
    QString fakeApp; // a stand-in named like an app the dive blocks, to see the blocker at work
    QString logDir;
    qint64 xServer = 0;
    int seconds = 10;
    int rounds = 3;
    QRegularExpression only;
    // The app under callgrind: instructions per row instead of time, the same however loaded the machine is.
    bool callgrind = false;
};

// How long the app has to settle (late start work, memory handed back) before its resident memory is read.
constexpr int memorySettleMs = 6000;
// How long an arrangement settles before its figures: slides and fades, the first paints, and the work a window does
// once in its first seconds shown (a font's table of digits at its fourth text, the bubbles' pictures drawn for the
// frame player). At 2 s that work still fell in the popover's and the timer's figures, adding a fifth to a half to
// 10 s of their ticking.
constexpr int rowSettleMs = 6000;
// How far the popover's CPU may lie above the floating timer's in one run: the spread of a row's median between runs.
constexpr double popoverCpuSpread = 1.5;
// Resident memory after a dive, as a multiple of the floor's.
constexpr double memoryGoal = 1.6;

// Waits stretch under callgrind, where the app runs tens of times slower.
int g_slowdown = 1;

void pause(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

bool waitUntil(const std::function<bool()> &done, int ms) {
    ms *= g_slowdown;
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        pause(100);
    }
    return true;
}

// A helper program's standard output, trimmed; empty when it fails or hangs.
QString run(const QStringList &command, int timeoutMs = 10000) {
    QProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The first mapped window whose title matches `pattern`.
QString visibleWindow(const QString &pattern) {
    return run({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"), pattern})
        .section(QLatin1Char('\n'), 0, 0);
}

bool isViewable(const QString &window) {
    return run({QStringLiteral("xwininfo"), QStringLiteral("-id"), window}).contains(QStringLiteral("IsViewable"));
}

QRect geometryOf(const QString &window) {
    QHash<QString, int> v;
    const QString shell =
        run({QStringLiteral("xdotool"), QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    for (const QString &line : shell.split(QLatin1Char('\n')))
        v[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1).toInt();
    return {v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")), v.value(QStringLiteral("WIDTH")),
            v.value(QStringLiteral("HEIGHT"))};
}

void xdotool(const QStringList &arguments) {
    run(QStringList{QStringLiteral("xdotool")} + arguments);
}

int processCount() {
    return static_cast<int>(QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs).size());
}

// One process over a row's seconds.
struct Figures {
    double cpu = 0;     // % of one core
    double wakeups = 0; // per second
    // VmRSS in MB at the row's end. On a virtual machine that pages in software, a wake-up under load costs in
    // proportion to the pages a process holds resident: this tells a row's CPU apart from its work.
    double rss = -1;
};

struct Sample {
    double instructions = 0; // per second, under callgrind
    Figures app;
    Figures floor;
    Figures hidden;     // the floor program with its window hidden
    double xExtra = -1; // % of one core beyond the X server's idle; -1: not measured
    QHash<QString, double> wakeupsByThread;
    QHash<QString, double> cpuByThread; // % of one core
};

// Resident memory in MB, the app's and the floor's at the same moment.
struct Resident {
    double app = -1;
    double floor = -1;
};

struct Row {
    QString name;
    double cpuGoal;        // % of a core; < 0: none
    double wakeupGoal;     // per second; < 0: none
    double floorRatioGoal; // the app's CPU over the floor's in the same seconds; < 0: none
    // The app's CPU over the hidden floor's in the same seconds; < 0: none. With no window to draw, the shown floor
    // pays for drawing the app does not do, so the hidden one is the measure.
    double hiddenRatioGoal = -1;
    bool measured = true;
    std::vector<Sample> samples{};
};

// One figure of a row over its rounds: a member of Sample, or what gives it.
template <typename Figure> std::vector<double> figuresOf(const Row &row, Figure figure) {
    std::vector<double> values;
    for (const Sample &s : row.samples)
        values.push_back(std::invoke(figure, s));
    return values;
}

// The median of one figure of the row called `name`; -1 when that row was not measured.
template <typename Figure> double rowMedian(const std::vector<Row> &rows, const QString &name, Figure figure) {
    for (const Row &row : rows)
        if (row.name == name && !row.samples.empty())
            return rangeOf(figuresOf(row, figure)).median;
    return -1;
}

// One line of a table, each cell padded to its width by characters (the ranges hold an en dash).
void printColumns(const QStringList &cells, const QList<int> &widths) {
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i)
        line += i < widths.size() ? cells[i].leftJustified(widths[i]) + QLatin1Char(' ') : cells[i];
    std::printf("%s\n", qPrintable(line.trimmed()));
}

// The instructions callgrind counted in `app` over `seconds`: zeroed, waited, dumped and read back.
double countInstructions(qint64 app, int seconds, const QString &logDir) {
    const QString pid = QString::number(app);
    run({QStringLiteral("callgrind_control"), QStringLiteral("--zero"), pid}, 60000);
    pause(seconds * 1000);
    run({QStringLiteral("callgrind_control"), QStringLiteral("--dump=row"), pid}, 60000);
    const QFileInfoList dumps = QDir(logDir).entryInfoList(
        {QStringLiteral("callgrind.out.") + pid + QStringLiteral(".*")}, QDir::Files, QDir::Time);
    if (dumps.isEmpty())
        return -1;
    QFile dump(dumps.first().filePath());
    if (!dump.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : dump.readAll().split('\n'))
        if (line.startsWith("summary:") || line.startsWith("totals:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    return -1;
}

// A process's counters as a row's seconds begin.
struct Watch {
    explicit Watch(qint64 pid) : pid(pid), counters(countersOf(pid)), cpuNs(processCpuNs(pid)) {}
    // Its figures once the seconds, `ns` long, are over; `delta`, when given, gets its threads' counts.
    Figures over(double ns, Delta *delta = nullptr) const {
        const double cpu = (processCpuNs(pid) - cpuNs) / ns * 100.0;
        const Delta d = since(counters, countersOf(pid));
        if (delta)
            *delta = d;
        return {cpu, d.wakeups / (ns / 1e9), residentMegabytes(pid)};
    }
    qint64 pid;
    Counters counters;
    double cpuNs;
};

Sample measure(qint64 app, qint64 floor, qint64 hidden, qint64 xServer, double xIdle, int seconds) {
    const Watch watches[]{Watch(app), Watch(floor), Watch(hidden)};
    const double x0 = xServer ? processCpuNs(xServer) : 0;
    QElapsedTimer wall;
    wall.start();
    pause(seconds * 1000);
    const double x1 = xServer ? processCpuNs(xServer) : 0;
    const double ns = static_cast<double>(wall.nsecsElapsed());
    Delta a;
    Sample s;
    s.app = watches[0].over(ns, &a);
    s.floor = watches[1].over(ns);
    s.hidden = watches[2].over(ns);
    if (xServer)
        s.xExtra = (x1 - x0) / ns * 100.0 - xIdle;
    for (auto it = a.wakeupsByName.cbegin(); it != a.wakeupsByName.cend(); ++it)
        s.wakeupsByThread[it.key()] = it.value() / (ns / 1e9);
    for (auto it = a.cpuNsByName.cbegin(); it != a.cpuNsByName.cend(); ++it)
        s.cpuByThread[it.key()] = it.value() / ns * 100.0;
    return s;
}

std::optional<Options> parse(const QStringList &args) {
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &key = args[i];
        if (key == QStringLiteral("--callgrind")) {
            o.callgrind = true;
            continue;
        }
        if (i + 1 == args.size())
            break;
        const QString &value = args[++i];
        if (key == QStringLiteral("--app"))
            o.app = value;
        else if (key == QStringLiteral("--floor"))
            o.floor = value;
        else if (key == QStringLiteral("--fake-app"))
            o.fakeApp = value;
        else if (key == QStringLiteral("--log-dir"))
            o.logDir = value;
        else if (key == QStringLiteral("--xserver-pid"))
            o.xServer = value.toLongLong();
        else if (key == QStringLiteral("--seconds"))
            o.seconds = std::max(1, value.toInt());
        else if (key == QStringLiteral("--rounds"))
            o.rounds = std::max(1, value.toInt());
        else if (key == QStringLiteral("--only"))
            o.only.setPattern(value);
    }
    if (o.app.isEmpty() || o.floor.isEmpty())
        return std::nullopt;
    if (o.logDir.isEmpty())
        o.logDir = QDir::tempPath();
    if (!o.xServer)
        o.xServer = findXServer(qgetenv("DISPLAY"));
    return o;
}

// One running app and what a round does to its windows.
class Round {
public:
    Round(const Options &options, int index) : m_options(options), m_index(index) {}
    ~Round() { quit(); }

    bool start() {
        m_app.setProgram(m_options.app);
        if (m_options.callgrind) {
            m_app.setProgram(QStringLiteral("valgrind"));
            m_app.setArguments({QStringLiteral("--tool=callgrind"), QStringLiteral("--dump-instr=no"),
                                QStringLiteral("--callgrind-out-file=%1/callgrind.out.%p").arg(m_options.logDir),
                                m_options.app});
        }
        m_app.setStandardOutputFile(m_options.logDir + QStringLiteral("/app-round-%1.log").arg(m_index));
        m_app.setStandardErrorFile(m_options.logDir + QStringLiteral("/app-round-%1.log").arg(m_index),
                                   QIODevice::Append);
        m_app.start();
        if (!m_app.waitForStarted(5000))
            return fail(QStringLiteral("the app did not start"));
        if (!waitUntil([this] { return !(m_main = visibleWindow(QStringLiteral("^Halvane$"))).isEmpty(); }, 30000))
            return fail(QStringLiteral("the main window did not show"));
        // The keyring hands the account's session over in a moment; the window then grows to its dive size.
        if (!waitUntil([this] { return geometryOf(m_main).height() >= 600; }, 5000))
            std::printf("note: the main window is %d high: not signed in? (the dive screen needs an account)\n",
                        geometryOf(m_main).height());
        pause(1000);
        return true;
    }

    // The quick start command a user binds to a key: the panel, a goal typed, Return (a manual dive that blocks
    // the social and video apps and sites).
    bool startDive() {
        run({m_options.app, QStringLiteral("--quick-start")});
        QString panel;
        if (!waitUntil([&] { return !(panel = visibleWindow(QStringLiteral("^Quick Focus$"))).isEmpty(); }, 15000))
            return fail(QStringLiteral("the quick start panel did not open"));
        pause(800);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                 QStringLiteral("Write the quarterly report")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        if (!waitUntil([this] { return !(m_timer = visibleWindow(QStringLiteral("^Halvane Timer$"))).isEmpty(); },
                       15000))
            return fail(QStringLiteral("the floating timer did not come"));
        return true;
    }

    // A stand-in named like a blocked app starts: the blocker quits it. Seconds it lived; -1: not quit, -3: it did
    // not start.
    double blockerQuits(const QString &fakeApp) {
        QProcess fake;
        fake.setProgram(fakeApp);
        fake.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer lived;
        fake.start();
        if (!fake.waitForStarted(5000))
            return -3;
        lived.start();
        if (!fake.waitForFinished(15000)) {
            fake.kill();
            fake.waitForFinished();
            return -1;
        }
        return static_cast<double>(lived.elapsed()) / 1000.0;
    }

    bool showMain() {
        if (isViewable(m_main))
            return true;
        run({m_options.app}); // a second start shows the running app's main window
        return waitUntil([this] { return isViewable(m_main); }, 10000) ||
               fail(QStringLiteral("the main window did not come back"));
    }
    bool minimiseMain() {
        xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), m_main});
        return waitUntil([this] { return !isViewable(m_main); }, 5000) ||
               fail(QStringLiteral("the main window was not minimised"));
    }
    // Alt+F4 on the main window: during a dive it closes to the tray (or to nothing) while the dive goes on.
    bool closeMain() {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_main});
        pause(500);
        xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        return waitUntil([this] { return !isViewable(m_main); }, 5000) ||
               fail(QStringLiteral("the main window did not close"));
    }
    // A click on the tray icon opens the popover, on its running-dive screen.
    bool openPopover() {
        QString icon;
        const auto findIcon = [&] {
            const QString found =
                run({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--classname"), QStringLiteral("halvane")});
            for (const QString &window : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QRect g = geometryOf(window);
                if (g.width() <= 48 && g.height() <= 48 && g.top() < 40) {
                    icon = window;
                    return true;
                }
            }
            return false;
        };
        if (!waitUntil(findIcon, 10000))
            return fail(QStringLiteral("no tray icon"));
        const QRect g = geometryOf(icon);
        xdotool({QStringLiteral("mousemove"), QString::number(g.center().x()), QString::number(g.center().y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("700")});
        const auto shown = [&] {
            const QString found =
                run({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^Halvane$")});
            for (const QString &window : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (window != m_main && geometryOf(window).width() == 300) {
                    m_popover = window;
                    return true;
                }
            return false;
        };
        return waitUntil(shown, 5000) || fail(QStringLiteral("the popover did not open"));
    }
    // The open popover's Surface button, at the right of its bottom row: the dive ends, the popover shows its
    // summary; then a click outside closes the popover.
    bool surfaceFromPopover() {
        const QRect g = geometryOf(m_popover);
        xdotool({QStringLiteral("mousemove"), QString::number(g.right() - surfaceFromRight),
                 QString::number(g.bottom() - surfaceFromBottom), QStringLiteral("click"), QStringLiteral("1")});
        const QString log = m_options.logDir + QStringLiteral("/app-round-%1.log").arg(m_index);
        const auto ended = [&] { return readProcFile(log).contains("🏁 Dive Complete!"); };
        if (!waitUntil(ended, 10000))
            return fail(QStringLiteral("the popover's Surface button did not end the dive"));
        pause(1500); // the summary comes in
        xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("700"), QStringLiteral("click"),
                 QStringLiteral("1")});
        return waitUntil([this] { return !isViewable(m_popover); }, 5000) ||
               fail(QStringLiteral("a click outside did not close the popover"));
    }
    // The timer's own close button, at its top right.
    bool closeTimer() {
        const QRect g = geometryOf(m_timer);
        xdotool({QStringLiteral("mousemove"), QString::number(g.right() - 16), QString::number(g.top() + 11),
                 QStringLiteral("click"), QStringLiteral("1")});
        xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")});
        return waitUntil([] { return visibleWindow(QStringLiteral("^Halvane Timer$")).isEmpty(); }, 5000) ||
               fail(QStringLiteral("the timer's close button did not hide it"));
    }

    qint64 pid() const { return m_app.processId(); }

    void quit() {
        if (m_app.state() == QProcess::NotRunning)
            return;
        m_app.terminate();
        if (!m_app.waitForFinished(10000)) {
            m_app.kill();
            m_app.waitForFinished();
        }
    }

private:
    bool fail(const QString &why) {
        std::printf("FAILED in round %d: %s (log: %s/app-round-%d.log)\n", m_index + 1, qPrintable(why),
                    qPrintable(m_options.logDir), m_index);
        return false;
    }

    const Options &m_options;
    int m_index;
    QProcess m_app;
    QString m_main;
    QString m_timer;
    QString m_popover;
    // Where the popover's Surface button sits, from its bottom right corner.
    static constexpr int surfaceFromRight = 58;
    static constexpr int surfaceFromBottom = 22;
};

} // namespace

int runRealAppDiveCost(const QStringList &args) {
    const std::optional<Options> parsed = parse(args);
    if (!parsed) {
        std::printf("usage: halvane_dive_cost_bench --app HALVANE --floor FLOOR_PROGRAM [--fake-app BLOCKED_STANDIN]"
                    " [--seconds N] [--rounds N] [--xserver-pid PID] [--log-dir DIR] [--only REGEX] [--callgrind]\n");
        return 2;
    }
    const Options &o = *parsed;
    if (o.callgrind)
        g_slowdown = 10;

    // The floor, and beside it the same program with its window hidden: what one wake-up a second costs a Qt program
    // with nothing on screen, the no-window row's reference.
    QProcess floor, hidden;
    const auto startFloor = [&o](QProcess &process, const QStringList &arguments) {
        process.setProgram(o.floor);
        process.setArguments(arguments);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start();
        return process.waitForStarted(5000);
    };
    if (!startFloor(floor, {}) || !startFloor(hidden, {QStringLiteral("--hidden")})) {
        std::printf("the floor program did not start\n");
        return 1;
    }
    waitUntil([] { return !visibleWindow(QStringLiteral("^Floor$")).isEmpty(); }, 10000);

    std::vector<Row> rows{
        {QStringLiteral("main window and timer"), 2.0, -1, -1},
        {QStringLiteral("main window minimised and timer"), 1.0, -1, -1},
        {QStringLiteral("floating timer only"), -1, -1, 3.0},
        {QStringLiteral("no window open"), -1, 1.5, -1, 2.0},
        {QStringLiteral("popover open"), -1, -1, -1},
    };
    for (Row &row : rows)
        row.measured = !o.only.isValid() || o.only.pattern().isEmpty() || o.only.match(row.name).hasMatch();

    std::printf("The real app through a dive, blocker on: %d × %d s per row, %d processes in its namespace, load "
                "average %s, X server %s\n",
                o.rounds, o.seconds, processCount(), qPrintable(loadAverage()),
                o.xServer ? qPrintable(QString::number(o.xServer)) : "not measured");
    std::fflush(stdout);

    double blockerSeconds = -2; // -2: not tried
    std::vector<double> xIdles;
    std::vector<Resident> afterStart, afterDive;
    const auto resident = [&](qint64 app, const QString &moment, int index) {
        if (index == 0) {
            keepMemoryMaps(app, o.logDir + QStringLiteral("/app-") + moment);
            keepMemoryMaps(floor.processId(), o.logDir + QStringLiteral("/floor-") + moment);
        }
        return Resident{residentMegabytes(app), residentMegabytes(floor.processId())};
    };
    bool ok = true;
    for (int index = 0; index < o.rounds && ok; ++index) {
        // The X server with the floor alone, before the app starts.
        double xIdle = 0;
        if (o.xServer) {
            const double x0 = processCpuNs(o.xServer);
            QElapsedTimer wall;
            wall.start();
            pause(std::max(2, o.seconds / 2) * 1000);
            xIdle = (processCpuNs(o.xServer) - x0) / static_cast<double>(wall.nsecsElapsed()) * 100.0;
            xIdles.push_back(xIdle);
        }
        Round round(o, index);
        ok = round.start();
        // The start's late work done and its memory handed back, before the dive.
        if (ok && !o.callgrind) {
            pause(memorySettleMs);
            afterStart.push_back(resident(round.pid(), QStringLiteral("after-start"), index));
        }
        ok = ok && round.startDive();
        if (ok && index == 0 && !o.fakeApp.isEmpty())
            blockerSeconds = round.blockerQuits(o.fakeApp);
        const std::vector<std::function<bool()>> arrange{
            [&] { return round.showMain(); },   [&] { return round.minimiseMain(); }, [&] { return round.closeMain(); },
            [&] { return round.closeTimer(); }, [&] { return round.openPopover(); },
        };
        for (size_t r = 0; ok && r < rows.size(); ++r) {
            ok = arrange[r]();
            if (!ok || !rows[r].measured)
                continue;
            pause(rowSettleMs * (o.callgrind ? 3 : 1));
            if (o.callgrind) {
                Sample s;
                const double counted = countInstructions(round.pid(), o.seconds, o.logDir);
                // A row without its count must not pass a comparison as the cheaper one.
                if (counted < 0) {
                    std::printf("callgrind gave no count for %s\n", qPrintable(rows[r].name));
                    ok = false;
                    break;
                }
                s.instructions = counted / o.seconds;
                rows[r].samples.push_back(s);
            } else {
                rows[r].samples.push_back(
                    measure(round.pid(), floor.processId(), hidden.processId(), o.xServer, xIdle, o.seconds));
            }
            // What the row looked like, once, after its figures.
            if (index == 0)
                run({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"),
                     o.logDir + QStringLiteral("/row-%1.png").arg(r + 1)});
        }
        if (ok && !o.callgrind) {
            ok = round.surfaceFromPopover();
            pause(memorySettleMs);
            if (ok)
                afterDive.push_back(resident(round.pid(), QStringLiteral("after-dive"), index));
        }
        round.quit();
        std::printf("round %d of %d done\n", index + 1, o.rounds);
        std::fflush(stdout);
    }
    for (QProcess *p : {&floor, &hidden}) {
        p->terminate();
        p->waitForFinished(5000);
    }
    if (!ok)
        return 1;

    // Instructions are what decides whether the popover costs more than the timer. In CPU time the two cost the same
    // within the noise: both wake once a second, make the same kinds of system calls and fault no pages, and most of
    // that second's CPU is the wake-up itself, paid alike. The work each does once awake is what differs, and counted
    // instructions give the same figure whatever else the machine is doing.
    if (o.callgrind) {
        const double timerOnly = rowMedian(rows, QStringLiteral("floating timer only"), &Sample::instructions);
        const double popover = rowMedian(rows, QStringLiteral("popover open"), &Sample::instructions);
        const bool judged = timerOnly >= 0 && popover >= 0; // the popover's goal needs both rows
        const bool met = !judged || popover <= timerOnly;
        const QList<int> widths{37, 20};
        printColumns({QStringLiteral("during a dive, under callgrind"), QStringLiteral("instructions/s (millions)")},
                     widths);
        for (const Row &row : rows) {
            if (row.samples.empty())
                continue;
            std::vector<double> millions = figuresOf(row, &Sample::instructions);
            for (double &v : millions)
                v /= 1e6;
            QString verdict;
            if (judged && row.name == QStringLiteral("popover open"))
                verdict = QStringLiteral("%1 (goal ≤ timer only, %2)")
                              .arg(met ? QStringLiteral("ok") : QStringLiteral("MISSED"))
                              .arg(timerOnly / 1e6, 0, 'f', 2);
            printColumns({row.name, shown(rangeOf(millions), 2), verdict}, widths);
        }
        if (!judged)
            return 0;
        std::printf("%s\n", met ? "all goals met" : "GOAL MISSED");
        return met ? 0 : 1;
    }

    const auto columns = [](const QStringList &cells) { printColumns(cells, {32, 24, 20, 14, 20}); };
    std::vector<double> floorCpu, floorWake, hiddenCpu, hiddenWake, hiddenRatio, hiddenWakeRatio;
    for (const Row &row : rows)
        for (const Sample &s : row.samples) {
            floorCpu.push_back(s.floor.cpu);
            floorWake.push_back(s.floor.wakeups);
            hiddenCpu.push_back(s.hidden.cpu);
            hiddenWake.push_back(s.hidden.wakeups);
            hiddenRatio.push_back(s.floor.cpu > 0 ? s.hidden.cpu / s.floor.cpu : 0);
            hiddenWakeRatio.push_back(s.floor.wakeups > 0 ? s.hidden.wakeups / s.floor.wakeups : 0);
        }
    const Range fc = rangeOf(floorCpu), fw = rangeOf(floorWake);
    columns({QStringLiteral("during a dive"), QStringLiteral("app CPU, % of a core"), QStringLiteral("wake-ups/s"),
             QStringLiteral("× floor"), QStringLiteral("X server extra, %"), QString()});
    bool met = true;
    const double timerOnly =
        rowMedian(rows, QStringLiteral("floating timer only"), [](const Sample &s) { return s.app.cpu; });
    for (const Row &row : rows) {
        if (row.samples.empty())
            continue;
        std::vector<double> cpu, wake, cpuRatio, wakeRatio, x, hiddenCpuRatio;
        for (const Sample &s : row.samples) {
            cpu.push_back(s.app.cpu);
            hiddenCpuRatio.push_back(s.hidden.cpu > 0 ? s.app.cpu / s.hidden.cpu : 0);
            wake.push_back(s.app.wakeups);
            cpuRatio.push_back(s.floor.cpu > 0 ? s.app.cpu / s.floor.cpu : 0);
            wakeRatio.push_back(s.floor.wakeups > 0 ? s.app.wakeups / s.floor.wakeups : 0);
            x.push_back(s.xExtra);
        }
        const Range c = rangeOf(cpu), w = rangeOf(wake), xr = rangeOf(x), ratio = rangeOf(cpuRatio);
        bool rowMet = (row.cpuGoal < 0 || c.median < row.cpuGoal) &&
                      (row.wakeupGoal < 0 || w.median <= row.wakeupGoal) &&
                      (row.floorRatioGoal < 0 || ratio.median <= row.floorRatioGoal) &&
                      (row.hiddenRatioGoal < 0 || rangeOf(hiddenCpuRatio).median <= row.hiddenRatioGoal);
        QStringList goals;
        if (row.cpuGoal >= 0)
            goals << QStringLiteral("<%1 %").arg(row.cpuGoal);
        if (row.floorRatioGoal >= 0)
            goals << QStringLiteral("≤ %1× floor").arg(row.floorRatioGoal);
        if (row.hiddenRatioGoal >= 0)
            goals << QStringLiteral("≤ %1× hidden floor, %2×").arg(row.hiddenRatioGoal, 0, 'f', 1)
                         .arg(rangeOf(hiddenCpuRatio).median, 0, 'f', 2);
        if (row.wakeupGoal >= 0)
            goals << QStringLiteral("≤ %1/s").arg(row.wakeupGoal);
        QString goal = goals.join(QStringLiteral(", "));
        // Minimised, the main window must cost nothing: the row is the timer alone, within the noise.
        if (row.name == QStringLiteral("main window minimised and timer") && timerOnly >= 0) {
            rowMet = rowMet && c.median <= timerOnly + 0.1;
            goal += QStringLiteral(", ≈ timer only");
        }
        // The popover during a dive costs no more than the floating timer. Measured in CPU time, a row's median moves
        // by up to a half from one run to the next, so here it can only be held within that of the timer's; which of
        // the two costs more is decided under --callgrind.
        if (row.name == QStringLiteral("popover open") && timerOnly > 0) {
            rowMet = rowMet && c.median <= timerOnly * popoverCpuSpread;
            goal = QStringLiteral("≈ timer only, %1 %; %2× it")
                       .arg(timerOnly, 0, 'f', 2)
                       .arg(c.median / timerOnly, 0, 'f', 2);
        }
        met = met && rowMet;
        columns({row.name, shown(c, 2), shown(w, 1),
                 QStringLiteral("%1 / %2").arg(ratio.median, 0, 'f', 2).arg(rangeOf(wakeRatio).median, 0, 'f', 1),
                 o.xServer ? QStringLiteral("+") + shown(xr, 2) : QStringLiteral("not measured"),
                 QStringLiteral("%1 (goal %2)").arg(rowMet ? QStringLiteral("ok") : QStringLiteral("MISSED"), goal)});
    }
    columns({QStringLiteral("floor (a QLabel, once a second)"), shown(fc, 2), shown(fw, 1), QStringLiteral("1 / 1"),
             QString(), QString()});
    columns({QStringLiteral("floor with its window hidden"), shown(rangeOf(hiddenCpu), 2),
             shown(rangeOf(hiddenWake), 1),
             QStringLiteral("%1 / %2")
                 .arg(rangeOf(hiddenRatio).median, 0, 'f', 2)
                 .arg(rangeOf(hiddenWakeRatio).median, 0, 'f', 1),
             QString(), QString()});
    std::printf("(× floor: the app's CPU / wake-ups over the floor's in the same seconds; the X server's own idle "
                "with the floor shown, subtracted: %s %%)\n",
                xIdles.empty() ? "not measured" : qPrintable(shown(rangeOf(xIdles), 2)));
    // What the windows add to the timers that run through any dive: each row less the no-window row of its round.
    const Row &none = *std::find_if(rows.cbegin(), rows.cend(),
                                    [](const Row &r) { return r.name == QStringLiteral("no window open"); });
    // The no-window row against what a Qt program pays for the same one wake-up a second.
    if (!none.samples.empty()) {
        std::vector<double> overHidden;
        for (const Sample &s : none.samples)
            overHidden.push_back(s.hidden.cpu > 0 ? s.app.cpu / s.hidden.cpu : 0);
        std::printf("no window open: %s× the floor with its window hidden\n",
                    qPrintable(shown(rangeOf(overHidden), 2)));
    }
    QStringList above;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (&rows[r] == &none || rows[r].samples.empty() || rows[r].samples.size() != none.samples.size())
            continue;
        std::vector<double> extra;
        for (size_t i = 0; i < none.samples.size(); ++i)
            extra.push_back(rows[r].samples[i].app.cpu - none.samples[i].app.cpu);
        above << QStringLiteral("%1 +%2 %").arg(rows[r].name, shown(rangeOf(extra), 2));
    }
    if (!above.isEmpty())
        std::printf("above the no-window row: %s\n", qPrintable(above.join(QStringLiteral("; "))));
    // Where each row's wake-ups and CPU go, thread by thread.
    for (const Row &row : rows) {
        if (row.samples.empty())
            continue;
        QHash<QString, std::vector<double>> wakeups, cpu;
        for (const Sample &s : row.samples) {
            for (auto it = s.wakeupsByThread.cbegin(); it != s.wakeupsByThread.cend(); ++it)
                wakeups[it.key()].push_back(it.value());
            for (auto it = s.cpuByThread.cbegin(); it != s.cpuByThread.cend(); ++it)
                cpu[it.key()].push_back(it.value());
        }
        QStringList parts;
        for (auto it = wakeups.cbegin(); it != wakeups.cend(); ++it) {
            const double woke = rangeOf(it.value()).median;
            const double used = cpu.contains(it.key()) ? rangeOf(cpu.value(it.key())).median : 0;
            if (woke >= 0.05 || used >= 0.005)
                parts << QStringLiteral("%1 %2/s %3 %").arg(it.key()).arg(woke, 0, 'f', 1).arg(used, 0, 'f', 3);
        }
        parts.sort();
        std::printf("%s, by thread (wake-ups, CPU): %s\n", qPrintable(row.name),
                    qPrintable(parts.join(QStringLiteral(", "))));
    }
    // Resident memory: the app's against the floor's, read at the same moments.
    const auto memoryRow = [&](const char *moment, const std::vector<Resident> &samples, double goal) {
        if (samples.empty())
            return;
        std::vector<double> app, fl, ratio;
        for (const Resident &r : samples) {
            app.push_back(r.app);
            fl.push_back(r.floor);
            ratio.push_back(r.floor > 0 ? r.app / r.floor : 0);
        }
        const Range ratios = rangeOf(ratio);
        QString verdict;
        if (goal > 0) {
            const bool rowMet = ratios.median <= goal;
            met = met && rowMet;
            verdict = QStringLiteral("%1 (goal ≤ %2× floor)")
                          .arg(rowMet ? QStringLiteral("ok") : QStringLiteral("MISSED"))
                          .arg(goal);
        }
        columns({QString::fromUtf8(moment), shown(rangeOf(app), 1), shown(rangeOf(fl), 1), shown(ratios, 2), verdict});
    };
    std::vector<Resident> noWindow;
    std::vector<double> hiddenResident;
    for (const Sample &s : none.samples) {
        noWindow.push_back({s.app.rss, s.floor.rss});
        hiddenResident.push_back(s.hidden.rss);
    }
    if (!afterStart.empty() || !afterDive.empty() || !noWindow.empty()) {
        columns({QStringLiteral("resident memory (VmRSS)"), QStringLiteral("app, MB"), QStringLiteral("floor, MB"),
                 QStringLiteral("× floor"), QString()});
        memoryRow("after start", afterStart, -1);
        memoryRow("no window open", noWindow, -1);
        memoryRow("after the dive", afterDive, memoryGoal);
        std::printf("(each %d s after the main window showed signed in, and after the dive ended and the popover "
                    "closed; smaps of both in %s)\n",
                    memorySettleMs / 1000, qPrintable(o.logDir));
        if (!noWindow.empty())
            std::printf("(no window open: at the end of its seconds; the floor with its window hidden then held %s "
                        "MB)\n",
                        qPrintable(shown(rangeOf(hiddenResident), 1)));
    }
    if (blockerSeconds >= 0)
        std::printf("blocker on: the stand-in %s was quit %.2f s after it started\n",
                    qPrintable(QFileInfo(o.fakeApp).fileName()), blockerSeconds);
    else if (blockerSeconds == -1) {
        std::printf("BLOCKER NOT ON: the stand-in %s was not quit\n", qPrintable(QFileInfo(o.fakeApp).fileName()));
        met = false;
    } else if (blockerSeconds == -3) {
        std::printf("the stand-in %s did not start: the blocker was not tried\n",
                    qPrintable(QFileInfo(o.fakeApp).fileName()));
        met = false;
    }
    std::printf("%s\n", met ? "all goals met" : "GOAL MISSED");
    return met ? 0 : 1;
}

} // namespace halvane::bench
