// Whole-process measurement of the app blocker on this machine: how long a blocked program lives from its start to
// its exit, and what the active blocker costs in CPU while about 300 processes run.
#include "blocking/app_blocker.h"
#include "platform/linux/linux_script_runner.h"
#include "platform/linux/proc_workspace.h"
#include "platform/linux/x11_accessibility.h"
#include "platform/log.h"
#include "support/desktop_app_sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace halvane;

namespace {

// Exact CPU time of all threads of this process (getrusage is charged by scheduler ticks here, which overstates a
// process that wakes briefly a few times a second).
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int processCount() {
    return static_cast<int>(QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs).size());
}

// Processes and threads created on the whole machine since boot: the watcher looks at each new one.
qint64 forksSinceBoot() {
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : stat.readAll().split('\n'))
        if (line.startsWith("processes "))
            return line.mid(10).trimmed().toLongLong();
    return 0;
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(QList<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<qsizetype>(
        std::clamp(p * static_cast<double>(values.size()) - 0.5, 0.0, static_cast<double>(values.size() - 1)));
    return values.at(index);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int launches = 50;
    const int targetProcesses = 300;
    const int idleSeconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    test::DesktopAppSandbox sandbox(QStringLiteral(BLOCKABLE_APP));
    const QString distraction =
        sandbox.addApp(QStringLiteral("org.example.Distraction"), QStringLiteral("Distraction"));
    const QString work = sandbox.addApp(QStringLiteral("org.example.Work"), QStringLiteral("Work"));

    // Background load: some allowed apps and plain processes, up to about 300 processes in all.
    // Started without pipes or notifiers, so that they cost this process nothing while they run.
    QList<pid_t> background;
    auto topUp = [&] {
        while (processCount() < targetProcesses && background.size() < 1000) {
            const bool asApp = background.size() < 20;
            const QByteArray program = asApp ? work.toLocal8Bit() : QByteArray("/bin/sleep");
            char arg[] = "3600";
            char *args[] = {const_cast<char *>(program.constData()), asApp ? nullptr : arg, nullptr};
            posix_spawn_file_actions_t quiet;
            posix_spawn_file_actions_init(&quiet);
            posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            const int spawned = posix_spawn(&pid, program.constData(), &quiet, nullptr, args, environ);
            posix_spawn_file_actions_destroy(&quiet);
            if (spawned != 0)
                break;
            background << pid;
        }
    };
    topUp();
    spin(200);

    QtScheduler scheduler;
    ProcWorkspace workspace(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    LinuxScriptRunner scripts(workspace);
    X11Accessibility accessibility;
    UserDefaults defaults;
    AppBlocker blocker(workspace, scripts, accessibility, defaults, scheduler);
    int blocked = 0;
    blocker.onAppBlocked = [&](const QString &) { ++blocked; };
    Log::setSink([](const QString &) {});
    blocker.activate({QStringLiteral("org.example.Distraction")});

    QList<double> lifetimes;
    int timeouts = 0;
    for (int i = 0; i < launches; ++i) {
        QProcess p;
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        p.start(distraction);
        loop.exec();
        if (p.state() != QProcess::NotRunning) {
            ++timeouts;
            p.kill();
            p.waitForFinished();
        } else {
            lifetimes << static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
        spin(60 + (i * 37) % 180); // launches at varying phases of the watcher
    }

    topUp();
    spin(500);
    const int running = processCount();
    const qint64 forks0 = forksSinceBoot();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(idleSeconds * 1000);
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const double cpuShare = (cpuSeconds() - cpu0) / seconds * 100.0;
    const double forkRate = static_cast<double>(forksSinceBoot() - forks0) / seconds;
    blocker.deactivate();
    Log::setSink({});

    for (pid_t pid : background) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    std::printf("app_blocker_bench: %d launches of a blocked program (%d quit, %d not quit within 5 s)\n", launches,
                static_cast<int>(lifetimes.size()), timeouts);
    if (!lifetimes.isEmpty())
        std::printf("  start to exit: p50 %.1f ms (target < 300), p95 %.1f ms (target < 600), max %.1f ms\n",
                    percentile(lifetimes, 0.50), percentile(lifetimes, 0.95),
                    *std::max_element(lifetimes.cbegin(), lifetimes.cend()));
    std::printf("  active blocker CPU with %d processes running: %.3f %% of one core over %d s (target < 0.5 %%)\n",
                running, cpuShare, idleSeconds);
    std::printf("  (machine-wide %.0f new processes/threads per second meanwhile; load average %s)\n", forkRate,
                qPrintable(loadAverage()));
    std::printf("  onAppBlocked calls: %d\n", blocked);
    const bool ok = timeouts == 0 && !lifetimes.isEmpty() && percentile(lifetimes, 0.5) < 300 &&
                    percentile(lifetimes, 0.95) < 600 && cpuShare < 0.5;
    std::printf("  %s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 1;
}
