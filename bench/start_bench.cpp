// How fast the real application starts, beside the floor program (bench/floor_label.cpp: a plain QLabel window)
// started the same way on the same desktop, run after run in turn, so a loaded machine slows both alike. From the
// exec, for each start:
//  - the first window mapped, signed out and signed in (the same user, the session in the keyring);
//  - the main window at its signed-in size (the session read back from the keyring): when the window took the size it
//    settles at;
//  - VmRSS once settled, and, signed in, after a short quick start dive has ended (`halvane --quick-start`, a goal
//    typed, Return, a few seconds of diving, the floating timer's Surface button), each with /proc/<pid>/smaps kept
//    in the log folder.
// Windows are watched over xcb (window_watch.h), matched by _NET_WM_PID. Medians, with ratios to the floor's beside
// the goals. --compare OLD_HALVANE runs an older build in the same loop. scripts/start_bench.sh sets the stage (its own
// namespaces, Xvfb, openbox, a tray, an unlocked keyring holding the session, a second one holding none, the local
// backend) and runs this.
// Usage: halvane_start_bench --app HALVANE --floor FLOOR [--compare OLD_HALVANE] [--runs N] [--log-dir DIR]
//          [--signed-out-bus ADDRESS] [--config-snapshot DIR] [--settle-seconds N] [--dive-seconds N] [--no-dive]
#include "process_counters.h"
#include "window_watch.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace halvane::bench;

namespace {

struct Options {
    QString app;
    QString compare;
    QString floor;
    QString logDir;
    QString signedOutBus;   // a session bus whose keyring holds no session; empty: no signed-out runs
    QString configSnapshot; // the app's settings folder as it was before the first run, put back before each
    int runs = 7;
    double settleSeconds = 4;
    double diveSeconds = 5;
    bool dive = true;
};

enum class Kind { floor, signedOut, signedIn };

struct Subject {
    QString label;
    QString program;
    Kind kind;
};

struct Sample {
    double firstMs = -1;  // exec to the first window mapped
    double atSizeMs = -1; // exec to the first window at the size it settles at
    QSize firstSize;
    QSize finalSize;
    double rssMb = -1;
    double rssDiveMb = -1;
};

std::optional<Options> parse(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        if (key == QStringLiteral("--no-dive")) {
            o.dive = false;
            continue;
        }
        if (i + 1 == argc)
            return std::nullopt;
        const QString value = QString::fromLocal8Bit(argv[++i]);
        if (key == QStringLiteral("--app"))
            o.app = value;
        else if (key == QStringLiteral("--compare"))
            o.compare = value;
        else if (key == QStringLiteral("--floor"))
            o.floor = value;
        else if (key == QStringLiteral("--log-dir"))
            o.logDir = value;
        else if (key == QStringLiteral("--signed-out-bus"))
            o.signedOutBus = value;
        else if (key == QStringLiteral("--config-snapshot"))
            o.configSnapshot = value;
        else if (key == QStringLiteral("--runs"))
            o.runs = std::max(1, value.toInt());
        else if (key == QStringLiteral("--settle-seconds"))
            o.settleSeconds = std::max(1.0, value.toDouble());
        else if (key == QStringLiteral("--dive-seconds"))
            o.diveSeconds = std::max(1.0, value.toDouble());
        else
            return std::nullopt;
    }
    if (o.app.isEmpty() || o.floor.isEmpty())
        return std::nullopt;
    if (o.logDir.isEmpty())
        o.logDir = QDir::tempPath();
    return o;
}

// Starts a program with its output in `log` (none: discarded) and the session bus `bus` (empty: this one's).
pid_t spawn(const QStringList &command, const QString &log, const QString &bus) {
    std::vector<QByteArray> args;
    for (const QString &arg : command)
        args.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env;
    for (char **e = environ; *e; ++e)
        if (bus.isEmpty() || !QByteArray(*e).startsWith("DBUS_SESSION_BUS_ADDRESS="))
            env.emplace_back(*e);
    if (!bus.isEmpty())
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = log.isEmpty() ? QByteArray("/dev/null") : log.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool hasEnded(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Runs a helper program to its end (at most `ms`, then it is killed); true when it exited with 0.
bool runTool(const QStringList &command, WindowWatch &watch, double ms = 10000, const QString &bus = {}) {
    const pid_t pid = spawn(command, {}, bus);
    if (pid <= 0)
        return false;
    int status = -1;
    const bool ended = watch.waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void quit(pid_t pid, WindowWatch &watch) {
    kill(pid, SIGTERM);
    if (!watch.waitUntil([pid] { return hasEnded(pid); }, 10000)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

class Bench {
public:
    Bench(const Options &options, WindowWatch &watch) : m_o(options), m_watch(watch) {}

    // One start of `subject`; `tag` names its files in the log folder. Empty when it failed (said why).
    std::optional<Sample> start(const Subject &subject, const QString &tag, bool measureDive) {
        const bool app = subject.kind != Kind::floor;
        if (app && !m_o.configSnapshot.isEmpty())
            restoreSettings();
        const QString bus = subject.kind == Kind::signedOut ? m_o.signedOutBus : QString();
        const QString log = m_o.logDir + QLatin1Char('/') + tag + QStringLiteral(".log");
        QFile::remove(log);
        const double t0 = WindowWatch::nowMs();
        const pid_t pid = spawn({subject.program}, log, bus);
        if (pid <= 0)
            return fail(tag, QStringLiteral("it did not start"));
        m_watch.follow(pid);
        if (!m_watch.waitUntil([&] { return m_watch.firstShown() || hasEnded(pid); }, 30000) || !m_watch.firstShown()) {
            quit(pid, m_watch);
            return fail(tag, QStringLiteral("no window came"));
        }
        Sample sample;
        sample.firstMs = m_watch.firstShown()->firstMappedMs - t0;
        // The keyring's answer, the deferred services and warm-ups: all done within the settling time.
        m_watch.pump(m_o.settleSeconds * 1000);
        const WindowWatch::Window &first = *m_watch.firstShown();
        sample.firstSize = first.sizes.front().second;
        sample.finalSize = first.size;
        double at = -1;
        for (const auto &[when, size] : first.sizes) {
            if (size != sample.finalSize)
                at = -1;
            else if (at < 0)
                at = when;
        }
        sample.atSizeMs = at - t0;
        sample.rssMb = residentMegabytes(pid);
        keepMemoryMaps(pid, m_o.logDir + QLatin1Char('/') + tag + QStringLiteral("-settled"));
        if (measureDive)
            sample.rssDiveMb = dive(subject, pid, tag);
        if (hasEnded(pid))
            return fail(tag, QStringLiteral("it ended by itself"));
        quit(pid, m_watch);
        return sample;
    }

private:
    std::optional<Sample> fail(const QString &tag, const QString &why) {
        std::printf("FAILED %s: %s (log: %s/%s.log)\n", qPrintable(tag), qPrintable(why), qPrintable(m_o.logDir),
                    qPrintable(tag));
        std::fflush(stdout);
        return std::nullopt;
    }

    void restoreSettings() {
        const QString folder = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("halvane"));
        QDir(folder).removeRecursively();
        runTool({QStringLiteral("cp"), QStringLiteral("-a"), m_o.configSnapshot, folder}, m_watch);
    }

    // The quick start command a user binds to a key: the panel, a goal, Return; the timer's Surface button a few
    // seconds later. VmRSS once the surfaced app has settled; -1 when a step failed.
    double dive(const Subject &subject, pid_t pid, const QString &tag) {
        runTool({subject.program, QStringLiteral("--quick-start")}, m_watch);
        xcb_window_t panel = 0;
        if (!m_watch.waitUntil([&] { return (panel = m_watch.shownTitled(QStringLiteral("Quick Focus"))) != 0; },
                               15000))
            return diveFailed(tag, QStringLiteral("the quick start panel did not open"));
        m_watch.pump(800); // its field takes the focus a turn after showing
        runTool({QStringLiteral("xdotool"), QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                 QStringLiteral("Write the quarterly report")},
                m_watch);
        runTool({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("Return")}, m_watch);
        xcb_window_t timer = 0;
        if (!m_watch.waitUntil([&] { return (timer = m_watch.shownTitled(QStringLiteral("Halvane Timer"))) != 0; },
                               15000))
            return diveFailed(tag, QStringLiteral("the floating timer did not come"));
        m_watch.pump(m_o.diveSeconds * 1000);
        // The Surface button: the left one of the two under the tank, centred as a pair.
        const QRect g = m_watch.geometry(timer);
        runTool({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(g.center().x() + surfaceDx),
                 QString::number(g.bottom() - surfaceDy), QStringLiteral("click"), QStringLiteral("1")},
                m_watch);
        runTool({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("780")},
                m_watch);
        if (!m_watch.waitUntil([&] { return !m_watch.isMapped(timer); }, 5000))
            return diveFailed(tag, QStringLiteral("the Surface button did not end the dive"));
        m_watch.pump(m_o.settleSeconds * 1000);
        keepMemoryMaps(pid, m_o.logDir + QLatin1Char('/') + tag + QStringLiteral("-after-dive"));
        return residentMegabytes(pid);
    }

    double diveFailed(const QString &tag, const QString &why) {
        std::printf("dive of %s: %s\n", qPrintable(tag), qPrintable(why));
        std::fflush(stdout);
        return -1;
    }

    // From the timer window's middle and bottom edge to the middle of its Surface button.
    static constexpr int surfaceDx = -13;
    static constexpr int surfaceDy = 17;

    const Options &m_o;
    WindowWatch &m_watch;
};

QString columns(const QStringList &cells, const QList<int> &widths) {
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i)
        line += i < widths.size() ? cells[i].leftJustified(widths[i]) + QLatin1Char(' ') : cells[i];
    return line.trimmed();
}

std::vector<double> pick(const std::vector<Sample> &samples, double Sample::*field) {
    std::vector<double> values;
    for (const Sample &s : samples)
        if (s.*field >= 0)
            values.push_back(s.*field);
    return values;
}

} // namespace

int main(int argc, char **argv) {
    const std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) {
        std::printf("usage: halvane_start_bench --app HALVANE --floor FLOOR [--compare OLD_HALVANE] [--runs N] "
                    "[--log-dir DIR] [--signed-out-bus ADDRESS] [--config-snapshot DIR] [--settle-seconds N] "
                    "[--dive-seconds N] [--no-dive]\n");
        return 2;
    }
    const Options &o = *parsed;
    WindowWatch watch;
    if (!watch.isConnected()) {
        std::printf("no X display\n");
        return 1;
    }
    QDir().mkpath(o.logDir);

    // The programs in the order each round starts them; every round begins one further along, so no program always
    // comes first after the floor.
    struct Program {
        QString label;
        QString path;
    };
    std::vector<Program> apps{{QStringLiteral("halvane"), o.app}};
    if (!o.compare.isEmpty())
        apps.push_back({QStringLiteral("compared"), o.compare});
    std::vector<Subject> subjects{{QStringLiteral("floor"), o.floor, Kind::floor}};
    for (const Program &p : apps) {
        if (!o.signedOutBus.isEmpty())
            subjects.push_back({p.label + QStringLiteral("-signed-out"), p.path, Kind::signedOut});
        subjects.push_back({p.label + QStringLiteral("-signed-in"), p.path, Kind::signedIn});
    }

    const QString loadBefore = loadAverage();
    std::printf("Start-up beside the floor: %d runs of each, load average %s\n", o.runs, qPrintable(loadBefore));
    std::fflush(stdout);
    Bench bench(o, watch);
    // Once each, unmeasured: the disk cache, the bus's activated services and the keyring settle.
    for (const Subject &s : subjects)
        bench.start(s, s.label + QStringLiteral("-warm-up"), false);

    std::vector<std::vector<Sample>> samples(subjects.size());
    QFile runsFile(o.logDir + QStringLiteral("/runs.txt"));
    runsFile.open(QIODevice::WriteOnly);
    for (int run = 0; run < o.runs; ++run) {
        for (size_t k = 0; k < subjects.size(); ++k) {
            const size_t index = (k + static_cast<size_t>(run)) % subjects.size();
            const Subject &s = subjects[index];
            const QString tag = s.label + QStringLiteral("-%1").arg(run + 1);
            const std::optional<Sample> sample = bench.start(s, tag, o.dive && s.kind == Kind::signedIn);
            if (!sample)
                continue;
            samples[index].push_back(*sample);
            runsFile.write(QStringLiteral("%1 first %2 ms (%3x%4), at size %5 ms (%6x%7), rss %8 MB, after dive %9 MB, "
                                          "load %10\n")
                               .arg(tag)
                               .arg(sample->firstMs, 0, 'f', 1)
                               .arg(sample->firstSize.width())
                               .arg(sample->firstSize.height())
                               .arg(sample->atSizeMs, 0, 'f', 1)
                               .arg(sample->finalSize.width())
                               .arg(sample->finalSize.height())
                               .arg(sample->rssMb, 0, 'f', 1)
                               .arg(sample->rssDiveMb, 0, 'f', 1)
                               .arg(loadAverage())
                               .toUtf8());
            runsFile.flush();
        }
        std::printf("run %d of %d done (load average %s)\n", run + 1, o.runs, qPrintable(loadAverage()));
        std::fflush(stdout);
    }

    const auto seriesOf = [&](const QString &label) -> const std::vector<Sample> & {
        for (size_t i = 0; i < subjects.size(); ++i)
            if (subjects[i].label == label)
                return samples[i];
        static const std::vector<Sample> none;
        return none;
    };
    const std::vector<Sample> &floor = seriesOf(QStringLiteral("floor"));
    const double floorFirst = rangeOf(pick(floor, &Sample::firstMs)).median;
    const double floorRss = rangeOf(pick(floor, &Sample::rssMb)).median;

    struct Row {
        QString name;
        QString series; // signed-out or signed-in
        double Sample::*field;
        double floorValue;
        double goal; // as a ratio to the floor; < 0: none
        int decimals;
    };
    const std::vector<Row> rows{
        {QStringLiteral("first window, signed out (ms)"), QStringLiteral("-signed-out"), &Sample::firstMs, floorFirst,
         1.5, 0},
        {QStringLiteral("first window, signed in (ms)"), QStringLiteral("-signed-in"), &Sample::firstMs, floorFirst,
         1.5, 0},
        {QStringLiteral("signed-in screen at its size (ms)"), QStringLiteral("-signed-in"), &Sample::atSizeMs,
         floorFirst, 2.0, 0},
        {QStringLiteral("VmRSS settled, signed out (MB)"), QStringLiteral("-signed-out"), &Sample::rssMb, floorRss, -1,
         1},
        {QStringLiteral("VmRSS settled, signed in (MB)"), QStringLiteral("-signed-in"), &Sample::rssMb, floorRss, -1,
         1},
        {QStringLiteral("VmRSS after a quick start dive (MB)"), QStringLiteral("-signed-in"), &Sample::rssDiveMb,
         floorRss, 1.6, 1},
    };
    const QList<int> widths{36, 20, 20, 8, 20, 8};
    QStringList header{QStringLiteral("medians (lowest–highest)"), QStringLiteral("floor")};
    for (const Program &p : apps)
        header << (p.label == QStringLiteral("halvane") ? QStringLiteral("this build") : QStringLiteral("compared"))
               << QStringLiteral("× floor");
    header << QStringLiteral("goal");
    std::printf("\nthis build: %s\n", qPrintable(o.app));
    if (!o.compare.isEmpty())
        std::printf("compared: %s\n", qPrintable(o.compare));
    std::printf("floor: %s\n\n%s\n", qPrintable(o.floor), qPrintable(columns(header, widths)));
    bool met = true;
    for (const Row &row : rows) {
        const bool rss = row.field != &Sample::firstMs && row.field != &Sample::atSizeMs;
        QStringList cells{row.name, shown(rangeOf(pick(floor, rss ? &Sample::rssMb : &Sample::firstMs)), row.decimals)};
        QString verdict;
        bool any = false;
        for (size_t a = 0; a < apps.size(); ++a) {
            const std::vector<double> values = pick(seriesOf(apps[a].label + row.series), row.field);
            if (values.empty()) {
                cells << QStringLiteral("–") << QString();
                continue;
            }
            any = true;
            const double ratio = rangeOf(values).median / row.floorValue;
            cells << shown(rangeOf(values), row.decimals) << QStringLiteral("%1×").arg(ratio, 0, 'f', 2);
            if (a == 0 && row.goal > 0) {
                const bool ok = ratio <= row.goal;
                met = met && ok;
                verdict = QStringLiteral("%1 (≤ %2×)")
                              .arg(ok ? QStringLiteral("ok") : QStringLiteral("MISSED"))
                              .arg(row.goal, 0, 'f', 1);
            }
        }
        if (!any)
            continue;
        cells << verdict;
        std::printf("%s\n", qPrintable(columns(cells, widths)));
    }
    // A signed-in start that settles at the signed-out size never got its session from the keyring.
    for (const Program &p : apps) {
        const std::vector<Sample> &in = seriesOf(p.label + QStringLiteral("-signed-in"));
        const std::vector<Sample> &out = seriesOf(p.label + QStringLiteral("-signed-out"));
        if (!in.empty() && !out.empty() && in.front().finalSize == out.front().finalSize)
            std::printf("note: %s signed in settles at the signed-out size %dx%d: was the session read back?\n",
                        qPrintable(p.path), in.front().finalSize.width(), in.front().finalSize.height());
    }
    if (watch.unseenMaps())
        std::printf("note: %d windows were mapped before the watch followed them (their times are late)\n",
                    watch.unseenMaps());
    std::printf("goals: first window ≤ 1.5× the floor's; signed-in screen ≤ 2× the floor's first window; VmRSS after a "
                "dive ≤ 1.6× the floor's settled VmRSS\n");
    std::printf("load average %s at the start, %s at the end; each run and the smaps of each start in %s\n",
                qPrintable(loadBefore), qPrintable(loadAverage()), qPrintable(o.logDir));
    std::printf("%s\n", met ? "all goals met" : "GOAL MISSED");
    return met ? 0 : 1;
}
