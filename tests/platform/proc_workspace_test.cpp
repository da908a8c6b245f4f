#include "platform/linux/app_aliases.h"
#include "platform/linux/desktop_entry_index.h"
#include "platform/linux/proc_workspace.h"
#include "support/desktop_app_sandbox.h"
#include "support/manual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace halvane;
using namespace halvane::test;

namespace {

std::optional<RunningApp> findApp(ProcWorkspace &ws, qint64 pid) {
    for (const RunningApp &a : ws.runningApplications())
        if (a.pid == pid)
            return a;
    return std::nullopt;
}

class ProcWorkspaceTest : public ::testing::Test {
protected:
    QProcess *start(const QString &program, const QStringList &args = {}) { return sandbox.start(program, args); }

    DesktopAppSandbox sandbox{QStringLiteral(BLOCKABLE_APP)};
    QtScheduler scheduler;
};

TEST_F(ProcWorkspaceTest, NamesProcessesByTheirDesktopEntries) {
    const QString slackBin = sandbox.addApp(QStringLiteral("slack"), QStringLiteral("Slack"));
    const QString helperBin =
        sandbox.addApp(QStringLiteral("org.example.Tray"), QStringLiteral("Tray"), QStringLiteral("NoDisplay=true\n"));
    const QString cliBin =
        sandbox.addApp(QStringLiteral("org.example.Cli"), QStringLiteral("Cli"), QStringLiteral("Terminal=true\n"));
    const QString plainBin = sandbox.addApp(QStringLiteral("org.example.Notes"), QStringLiteral("Notes"));
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});

    QProcess *slack = start(slackBin, {QStringLiteral("--child")});
    QProcess *helper = start(helperBin);
    QProcess *notes = start(plainBin);
    QProcess *cli = start(cliBin);
    QTest::qWait(100); // let the child exec

    const auto app = findApp(ws, slack->processId());
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->appId, QStringLiteral("com.tinyspeck.slackmacgap")); // through the alias table
    EXPECT_EQ(app->entryId(), QStringLiteral("slack"));                 // what log lines name it by
    EXPECT_EQ(app->localizedName, QStringLiteral("Slack"));
    EXPECT_EQ(app->executablePath, QFileInfo(slackBin).canonicalFilePath());
    EXPECT_EQ(app->activationPolicy, ActivationPolicy::regular);
    EXPECT_FALSE(app->isProtected);
    int slackProcesses = 0;
    for (const RunningApp &a : ws.runningApplications())
        slackProcesses += a.appId == QStringLiteral("com.tinyspeck.slackmacgap");
    EXPECT_EQ(slackProcesses, 1); // its helper child is part of it

    EXPECT_EQ(findApp(ws, helper->processId())->activationPolicy, ActivationPolicy::accessory);
    EXPECT_EQ(findApp(ws, cli->processId())->activationPolicy, ActivationPolicy::accessory);
    EXPECT_EQ(findApp(ws, notes->processId())->appId, QStringLiteral("org.example.Notes"));
    EXPECT_EQ(ws.mainAppId(), QStringLiteral("halvane"));
    // Installed apps are named as running ones.
    EXPECT_EQ(ws.appIdForDesktopEntry(QStringLiteral("slack.desktop")), *app->appId);
    EXPECT_EQ(ws.appIdForDesktopEntry(QStringLiteral("org.example.Notes.desktop")),
              QStringLiteral("org.example.Notes"));
    EXPECT_EQ(ws.currentProcessId(), static_cast<qint32>(::getpid()));
}

TEST_F(ProcWorkspaceTest, SignalsReachOnlyTheSameProcess) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Game"), QStringLiteral("Game"));
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    QProcess *game = start(bin);
    const auto app = findApp(ws, game->processId());
    ASSERT_TRUE(app.has_value());
    EXPECT_FALSE(ws.isTerminated(*app));

    // The same pid with another start time stands for a process that has gone: never signalled.
    RunningApp reused = *app;
    reused.startTime += 1;
    EXPECT_TRUE(ws.isTerminated(reused));
    EXPECT_FALSE(ws.terminate(reused));
    EXPECT_FALSE(ws.forceTerminate(reused));
    EXPECT_EQ(game->state(), QProcess::Running);

    EXPECT_TRUE(ws.terminate(*app));
    ASSERT_TRUE(game->waitForFinished(5000));
    EXPECT_EQ(game->exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(ws.isTerminated(*app));
    EXPECT_FALSE(findApp(ws, game->processId()).has_value());

    // Never this process or its ancestors.
    RunningApp self;
    self.pid = static_cast<qint32>(::getpid());
    EXPECT_FALSE(ws.terminate(self));
    self.pid = static_cast<qint32>(::getppid());
    EXPECT_FALSE(ws.forceTerminate(self));
}

TEST_F(ProcWorkspaceTest, WatcherAnnouncesOnlyNewLaunches) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Video"), QStringLiteral("Video"));
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    QProcess *before = start(bin);
    QSignalSpy launched(&ws, &Workspace::applicationLaunched);
    ws.beginWatchingLaunches();
    QProcess *after = start(bin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.count() >= 1; }, 3000));
    QTest::qWait(300);
    ASSERT_EQ(launched.count(), 1);
    const auto app = launched.at(0).at(0).value<RunningApp>();
    EXPECT_EQ(app.pid, after->processId());
    EXPECT_NE(app.pid, before->processId());
    ws.endWatchingLaunches();
    start(bin);
    QTest::qWait(400);
    EXPECT_EQ(launched.count(), 1);
}

// A shell that waits, then execs the app in its own process, as wrapper scripts and "sh -c" desktop entries do: the
// shell's pid was first seen running the shell, and must be named again once it runs the app.
struct ExecLaunch {
    const char *name;
    double waitSeconds; // before the exec: within the shell's youth, or past it
    bool urgent;        // the app's executable watched for opens, or the poll alone
};

void PrintTo(const ExecLaunch &c, std::ostream *os) {
    *os << c.name;
}

class ProcWorkspaceExecTest : public ProcWorkspaceTest, public ::testing::WithParamInterface<ExecLaunch> {};

TEST_P(ProcWorkspaceExecTest, AnnouncesAProcessThatExecsIntoAnAppLater) {
    const ExecLaunch &c = GetParam();
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Video"), QStringLiteral("Video"));
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    if (c.urgent)
        ws.setUrgentApplications({QStringLiteral("org.example.Video")});
    QSignalSpy launched(&ws, &Workspace::applicationLaunched);
    ws.beginWatchingLaunches();
    QProcess *shell =
        start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("echo waiting; sleep %1; exec \"$0\"").arg(c.waitSeconds), bin});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->canReadLine(); }, 5000));
    QTest::qWait(500);
    EXPECT_EQ(launched.count(), 0); // a shell is not an app
    // After the exec: at once with the watch; by the young launchers' look or the launchers' catch-up without.
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.count() >= 1; },
                                static_cast<int>(ProcWorkspace::catchUpIntervalMs) + 5000));
    QTest::qWait(300);
    ASSERT_EQ(launched.count(), 1);
    const auto app = launched.at(0).at(0).value<RunningApp>();
    EXPECT_EQ(app.pid, shell->processId());
    EXPECT_EQ(app.appId, QStringLiteral("org.example.Video"));
    EXPECT_EQ(app.executablePath, QFileInfo(bin).canonicalFilePath());
    const auto listed = findApp(ws, shell->processId());
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->localizedName, QStringLiteral("Video"));
    ws.endWatchingLaunches();
}

INSTANTIATE_TEST_SUITE_P(Launches, ProcWorkspaceExecTest,
                         ::testing::Values(ExecLaunch{"YoungShellWatched", 1.5, true},
                                           ExecLaunch{"YoungShellPollAlone", 1.5, false},
                                           ExecLaunch{"OldShellWatched", 3.5, true},
                                           ExecLaunch{"OldShellCaughtUpByTheLaunchersCatchUp", 3.5, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProcWorkspaceTest, ExecutableWatchAnnouncesALaunchWithoutThePoll) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Game"), QStringLiteral("Game"));
    const QString other = sandbox.addApp(QStringLiteral("org.example.Notes"), QStringLiteral("Notes"));
    // Time only moves when the test moves it, never as far as the poll's first tick: only the watch can tell.
    ManualClock clock;
    ManualScheduler manual(clock);
    ProcWorkspace ws(manual, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    ws.setUrgentApplications({QStringLiteral("org.example.Game")});
    QSignalSpy launched(&ws, &Workspace::applicationLaunched);
    ws.beginWatchingLaunches();
    QProcess *game = start(bin);
    double moved = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (moved < 0.15) { // the looks that follow an open are due within this, the poll's first tick is not
                manual.advance(0.005);
                moved += 0.005;
            }
            return launched.count() >= 1;
        },
        3000));
    EXPECT_EQ(launched.at(0).at(0).value<RunningApp>().pid, game->processId());

    // An app that is not urgent waits for the poll.
    QProcess *notes = start(other);
    QTest::qWait(500);
    EXPECT_EQ(launched.count(), 1);
    manual.advance(ProcWorkspace::watchInterval);
    ASSERT_EQ(launched.count(), 2);
    EXPECT_EQ(launched.at(1).at(0).value<RunningApp>().pid, notes->processId());

    // Not after the watching ends.
    ws.endWatchingLaunches();
    start(bin);
    QTest::qWait(300);
    EXPECT_EQ(launched.count(), 2);
}

// A wrapper script already seen running a shell execs the blocked app: the watch sees the exec at once, long before
// the poll's next look.
TEST_F(ProcWorkspaceTest, ExecutableWatchAnnouncesAShellThatExecsTheAppLaterWithoutThePoll) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Game"), QStringLiteral("Game"));
    ManualClock clock;
    ManualScheduler manual(clock);
    ProcWorkspace ws(manual, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    ws.setUrgentApplications({QStringLiteral("org.example.Game")});
    QSignalSpy launched(&ws, &Workspace::applicationLaunched);
    ws.beginWatchingLaunches();
    QProcess *shell = start(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("echo waiting; read go; exec \"$0\""), bin});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->canReadLine(); }, 5000));
    manual.advance(ProcWorkspace::watchInterval); // the poll's look finds a shell, not an app
    EXPECT_EQ(launched.count(), 0);

    shell->write("go\n");
    double moved = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (moved < 0.5 * ProcWorkspace::watchInterval) {
                manual.advance(0.005);
                moved += 0.005;
            }
            return launched.count() >= 1;
        },
        5000));
    EXPECT_EQ(launched.at(0).at(0).value<RunningApp>().pid, shell->processId());
    EXPECT_EQ(launched.at(0).at(0).value<RunningApp>().appId, QStringLiteral("org.example.Game"));
    ws.endWatchingLaunches();
}

TEST_F(ProcWorkspaceTest, AProgramReplacedByAnUpgradeKeepsItsLaunchWatch) {
    // With a copy of the old program still running, its file lives on unlinked; without, it is gone at once.
    for (const bool oldStillRunning : {false, true}) {
        SCOPED_TRACE(oldStillRunning ? "old program still running" : "old program not running");
        const QString id = oldStillRunning ? QStringLiteral("org.example.Busy") : QStringLiteral("org.example.Idle");
        const QString bin = sandbox.addApp(id, QStringLiteral("Game"));
        if (oldStillRunning)
            start(bin);
        ManualClock clock;
        ManualScheduler manual(clock);
        ProcWorkspace ws(manual, QStringLiteral("halvane"), {sandbox.applicationsDir()});
        ws.setUrgentApplications({id});
        QSignalSpy launched(&ws, &Workspace::applicationLaunched);
        ws.beginWatchingLaunches();

        // As a package manager upgrades it: the new program is written beside the old one and renamed over it.
        const QString fresh = bin + QStringLiteral(".dpkg-new");
        ASSERT_TRUE(QFile::copy(QStringLiteral(BLOCKABLE_APP), fresh));
        ASSERT_TRUE(QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(bin).constData()), 0);
        QTest::qWait(100); // the watch hears of it
        manual.advance(ProcWorkspace::watchInterval);
        EXPECT_EQ(launched.count(), 0);

        // Launched after the upgrade: seen through the watch, long before the poll's next look.
        QProcess *game = start(bin);
        double moved = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (moved < 0.15) {
                    manual.advance(0.005);
                    moved += 0.005;
                }
                return launched.count() >= 1;
            },
            3000));
        EXPECT_LT(moved, ProcWorkspace::watchInterval);
        EXPECT_EQ(launched.at(0).at(0).value<RunningApp>().pid, game->processId());
        ws.endWatchingLaunches();
    }
}

TEST_F(ProcWorkspaceTest, AProcessOfAnotherLoginSessionIsNeitherListedNorSignalled) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Game"), QStringLiteral("Game"));
    QProcess *elsewhere = start(bin, {QStringLiteral("--login-session=7")});
    QProcess *here = start(bin, {QStringLiteral("--login-session=3")});
    QProcess *unset = start(bin, {QStringLiteral("--login-session=4294967295")});
    const auto sessions = [](qint32 pid) -> std::optional<quint32> {
        const std::optional<quint32> id = DesktopAppSandbox::loginSessionsByArgument(3)(pid);
        return id == ProcWorkspace::unsetLoginSession ? std::nullopt : id;
    };
    // A snapshot taken as if every process were ours, to try signalling the other session's one anyway.
    ProcWorkspace all(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    all.setLoginSessionSource([](qint32) { return std::nullopt; });
    const auto elsewhereApp = findApp(all, elsewhere->processId());
    ASSERT_TRUE(elsewhereApp.has_value());

    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    ws.setLoginSessionSource(sessions);
    EXPECT_EQ(ws.ownLoginSession(), 3u);
    QSignalSpy launched(&ws, &Workspace::applicationLaunched);
    ws.beginWatchingLaunches();
    EXPECT_FALSE(findApp(ws, elsewhere->processId()).has_value());
    EXPECT_TRUE(findApp(ws, here->processId()).has_value());
    EXPECT_TRUE(findApp(ws, unset->processId()).has_value()); // no session: judged by its user alone
    EXPECT_FALSE(ws.terminate(*elsewhereApp));
    EXPECT_FALSE(ws.forceTerminate(*elsewhereApp));
    // Launched while watching: announced only from this session.
    QProcess *launchedElsewhere = start(bin, {QStringLiteral("--login-session=7")});
    QProcess *launchedHere = start(bin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.count() >= 1; }, 3000));
    QTest::qWait(300);
    ASSERT_EQ(launched.count(), 1);
    EXPECT_EQ(launched.at(0).at(0).value<RunningApp>().pid, launchedHere->processId());
    ws.endWatchingLaunches();
    EXPECT_EQ(elsewhere->state(), QProcess::Running);
    EXPECT_EQ(launchedElsewhere->state(), QProcess::Running);

    // Without a session of our own there is nothing to compare with: every process of this user counts.
    ProcWorkspace sessionless(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    sessionless.setLoginSessionSource([elsewherePid = static_cast<qint32>(elsewhere->processId())](qint32 pid) {
        return pid == elsewherePid ? std::optional<quint32>(7) : std::nullopt;
    });
    EXPECT_FALSE(sessionless.ownLoginSession().has_value());
    EXPECT_TRUE(findApp(sessionless, elsewhere->processId()).has_value());
}

// Where no login session tells (containers, a virtual desktop), the display a process was started on does.
TEST_F(ProcWorkspaceTest, AnAppOnAnotherDisplayOrOnNoneIsNeitherListedNorSignalled) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Game"), QStringLiteral("Game"));
    const auto on = [](const QString &display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        return env;
    };
    QProcess *here = sandbox.start(bin, {}, on(QStringLiteral(":130")));
    QProcess *otherDisplay = sandbox.start(bin, {}, on(QStringLiteral(":131")));
    QProcess *noDisplay = sandbox.start(bin, {}, on(QString()));
    // Judged by the display alone: ours is :130, whatever sessions this machine keeps.
    DesktopSession::Evidence ours;
    ours.displays = DesktopSession::Displays{QStringLiteral(":130"), {}};
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    ws.setDesktopSession(DesktopSession(ours));
    // Every process as if ours, to try signalling the others anyway.
    ProcWorkspace all(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    all.setDesktopSession(DesktopSession(DesktopSession::Evidence{}));
    const auto otherApp = findApp(all, otherDisplay->processId());
    const auto noneApp = findApp(all, noDisplay->processId());
    ASSERT_TRUE(otherApp.has_value());
    ASSERT_TRUE(noneApp.has_value());

    QSignalSpy launched(&ws, &Workspace::applicationLaunched);
    ws.beginWatchingLaunches();
    EXPECT_TRUE(findApp(ws, here->processId()).has_value());
    EXPECT_FALSE(findApp(ws, otherDisplay->processId()).has_value());
    EXPECT_FALSE(findApp(ws, noDisplay->processId()).has_value());
    EXPECT_FALSE(ws.terminate(*otherApp));
    EXPECT_FALSE(ws.forceTerminate(*noneApp));
    QProcess *launchedElsewhere = sandbox.start(bin, {}, on(QStringLiteral(":131")));
    QProcess *launchedHere = sandbox.start(bin, {}, on(QStringLiteral(":130.0")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.count() >= 1; }, 3000));
    QTest::qWait(300);
    ASSERT_EQ(launched.count(), 1);
    EXPECT_EQ(launched.at(0).at(0).value<RunningApp>().pid, launchedHere->processId());
    ws.endWatchingLaunches();
    for (QProcess *p : {otherDisplay, noDisplay, launchedElsewhere})
        EXPECT_EQ(p->state(), QProcess::Running);
    EXPECT_TRUE(ws.terminate(*findApp(ws, here->processId())));
    ASSERT_TRUE(here->waitForFinished(3000));
}

// A program started with no environment at all looks, to /proc, like one still inside its exec: it waits while
// young, and is then judged as any other, never left out for good.
TEST_F(ProcWorkspaceTest, AnAppStartedWithNoEnvironmentIsJudgedOnceNoLongerYoung) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Game"), QStringLiteral("Game"));
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    ws.setLoginSessionSource([](qint32) -> std::optional<quint32> { return 3; }); // every process in our session
    QSignalSpy launched(&ws, &Workspace::applicationLaunched);
    ws.beginWatchingLaunches();
    QElapsedTimer age;
    age.start();
    QProcess *bare = start(QStringLiteral("/usr/bin/env"), {QStringLiteral("-i"), bin});
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.count() >= 1; }, 10000));
    EXPECT_EQ(launched.at(0).at(0).value<RunningApp>().pid, bare->processId());
    EXPECT_GE(age.elapsed(), qint64(ProcWorkspace::youngSeconds * 1000) - 100);
    EXPECT_TRUE(findApp(ws, bare->processId()).has_value());
    ws.endWatchingLaunches();
}

// A look may read a new process's stat line just before the process execs an app, and its program just after: the line
// still shows the old program's environment in place, while the new program has none yet. Judged then, an app on
// another display seems to run on none, and would be taken for ours.
TEST_F(ProcWorkspaceTest, AnExecBegunBetweenTheStatLineAndTheProgramIsWaitedFor) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Game"), QStringLiteral("Game"));
    QProcess *game = start(bin);
    QTest::qWait(100); // let it exec
    const auto pid = static_cast<qint32>(game->processId());
    bool inExec = true;
    int lines = 0;
    DesktopSession::Evidence ours;
    ours.displays = DesktopSession::Displays{QStringLiteral(":130"), {}};
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    ws.setDesktopSession(DesktopSession(ours, [&](qint32 p) {
        DesktopSession::Evidence theirs; // inside the exec, no environment: nothing to tell
        if (p == pid && !inExec)
            theirs.displays = DesktopSession::Displays{QStringLiteral(":131"), {}};
        return theirs;
    }));
    ws.setStatLineFilter([&](qint32 p, const QByteArray &line) {
        // The first line read comes from before the exec; every later one from inside it, until it ends.
        if (p != pid || ++lines == 1 || !inExec)
            return line;
        const qsizetype close = line.lastIndexOf(')');
        QList<QByteArray> fields = line.mid(close + 2).trimmed().split(' ');
        if (fields.size() < 49) // a kernel that does not show where the environment lies: no exec to tell
            return line;
        fields[47] = fields[48] = "0";
        return line.left(close + 2) + fields.join(' ');
    });

    EXPECT_FALSE(findApp(ws, pid).has_value());
    inExec = false;
    // Once the exec has ended it is judged by its display: another one.
    EXPECT_FALSE(findApp(ws, pid).has_value());
    EXPECT_EQ(game->state(), QProcess::Running);
}

// A stand-in for the kernel's last pid, held where a test puts it: what a look believes was handed out.
struct HeldLastPid {
    std::optional<qint32> held;
    int reads = 0;
    ProcWorkspace::LastPidSource source() {
        return [this] {
            ++reads;
            return held.value_or(ProcWorkspace::lastPidHandedOut());
        };
    }
    void hold() { held = ProcWorkspace::lastPidHandedOut(); }
};

// A workspace on a manual scheduler whose looks see the last pid the test holds.
struct HeldLook {
    explicit HeldLook(const QString &applicationsDir) : ws(manual, QStringLiteral("halvane"), {applicationsDir}) {
        ws.setLastPidSource(lastPid.source());
    }
    ManualClock clock;
    ManualScheduler manual{clock};
    ProcWorkspace ws;
    HeldLastPid lastPid;
};

TEST(ProcWorkspaceLastPid, ReadsTheLastPidFromEitherFile) {
    const struct {
        QByteArray text;
        qint32 pid;
    } cases[] = {
        {"5678\n", 5678},
        {"0.10 0.20 0.30 1/234 5678\n", 5678},
        {"0.10 0.20 0.30 1/234 4194303", 4194303},
        {"", -1},
        {"\n", -1},
        {"0.10 0.20 0.30 1/234 x5678\n", -1},
        {"99999999999\n", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProcWorkspace::lastPidFrom(c.text), c.pid) << c.text.constData();
    EXPECT_GT(ProcWorkspace::lastPidHandedOut(), 0);
}

// A look reads only what the kernel handed out since the last one: with no new pid it lists nothing, so a program
// started meanwhile stays unseen until a pid tells of it; a count that goes back lists everything again; an app that
// ended leaves the list by its pidfd, with no listing.
TEST_F(ProcWorkspaceTest, ALookReadsOnlyWhatTheKernelHandedOutSinceTheLastOne) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Video"), QStringLiteral("Video"));
    HeldLook look(sandbox.applicationsDir());
    ProcWorkspace &ws = look.ws;
    HeldLastPid &lastPid = look.lastPid;
    ws.runningApplications(); // the first look lists everything
    lastPid.hold();
    ws.runningApplications();

    QProcess *video = start(bin);
    ASSERT_TRUE(video->waitForReadyRead(5000));
    EXPECT_FALSE(findApp(ws, video->processId()).has_value()); // no new pid: no listing

    // The count went back (pids wrapped): everything is listed again.
    lastPid.held = *lastPid.held - 1;
    EXPECT_TRUE(findApp(ws, video->processId()).has_value());

    // A new program found through the pids handed out since.
    lastPid.held.reset();
    ws.runningApplications();
    lastPid.hold();
    QProcess *second = start(bin);
    ASSERT_TRUE(second->waitForReadyRead(5000));
    EXPECT_FALSE(findApp(ws, second->processId()).has_value());
    lastPid.held.reset();
    const auto found = findApp(ws, second->processId());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->appId, QStringLiteral("org.example.Video"));

    // An app that ended leaves the list though no pid was handed out.
    lastPid.hold();
    ws.runningApplications();
    const auto ended = static_cast<qint32>(video->processId()); // a finished QProcess tells none
    video->kill();
    ASSERT_TRUE(video->waitForFinished(5000));
    QList<qint32> listed;
    for (const RunningApp &app : ws.runningApplications())
        listed.append(app.pid);
    EXPECT_FALSE(listed.contains(ended));
    EXPECT_TRUE(listed.contains(static_cast<qint32>(second->processId())));
}

// An entry that changed is read by the next look, which names the running apps from it anew, even when the urgent
// watch was set in between (setting it must not read the entries behind the look's back).
TEST_F(ProcWorkspaceTest, AnEntryChangedBeforeTheUrgentWatchIsSetRenamesTheRunningApp) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Video"), QStringLiteral("Video"));
    HeldLook look(sandbox.applicationsDir());
    ProcWorkspace &ws = look.ws;
    HeldLastPid &lastPid = look.lastPid;
    ws.beginWatchingLaunches();
    QProcess *video = start(bin);
    ASSERT_TRUE(video->waitForReadyRead(5000));
    const auto before = findApp(ws, video->processId());
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->localizedName, QStringLiteral("Video"));

    // The entry written anew under another name; the folder watch tells it.
    lastPid.hold();
    ASSERT_TRUE(QFile::remove(sandbox.applicationsDir() + QStringLiteral("/org.example.Video.desktop")));
    sandbox.addApp(QStringLiteral("org.example.Video"), QStringLiteral("Film"));
    QTest::qWait(300);
    ws.setUrgentApplications({QStringLiteral("org.example.Video")});
    const auto after = findApp(ws, video->processId());
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->localizedName, QStringLiteral("Film"));
    ws.endWatchingLaunches();
}

// A pid the kernel hands out again names a new process, whatever was known under it: it is read afresh, and a launch
// found there is told as one.
TEST_F(ProcWorkspaceTest, APidHandedOutAgainIsReadAfresh) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Video"), QStringLiteral("Video"));
    HeldLook look(sandbox.applicationsDir());
    ProcWorkspace &ws = look.ws;
    HeldLastPid &lastPid = look.lastPid;
    QSignalSpy launched(&ws, &Workspace::applicationLaunched);
    ws.beginWatchingLaunches();
    QProcess *video = start(bin);
    ASSERT_TRUE(video->waitForReadyRead(5000));
    ASSERT_TRUE(findApp(ws, video->processId()).has_value());
    ASSERT_EQ(launched.count(), 1);
    const auto pid = static_cast<qint32>(video->processId());

    // Back to just before its pid: everything is listed again, and what is known stays known.
    lastPid.held = pid - 1;
    ws.runningApplications();
    EXPECT_EQ(launched.count(), 1);
    // Its pid handed out again: read afresh, and told as a launch.
    lastPid.held = pid;
    ws.runningApplications();
    ASSERT_EQ(launched.count(), 2);
    EXPECT_EQ(launched.at(1).at(0).value<RunningApp>().pid, pid);
    ws.endWatchingLaunches();
}

// A package upgrade renames a new program over the one a running app was started from: /proc shows its program as
// "<path> (deleted)". It is the same app, named by its entry as before. (A second app shares the programs' folder,
// so that the folder names neither and only the program's path can tell.)
TEST_F(ProcWorkspaceTest, AnAppWhoseProgramWasReplacedByAnUpgradeIsStillKnown) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Video"), QStringLiteral("Video"));
    sandbox.addApp(QStringLiteral("org.example.Notes"), QStringLiteral("Notes"));
    QProcess *video = start(bin);
    ASSERT_TRUE(video->waitForReadyRead(5000));
    const QString fresh = bin + QStringLiteral(".dpkg-new");
    ASSERT_TRUE(QFile::copy(QStringLiteral(BLOCKABLE_APP), fresh));
    ASSERT_TRUE(QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(bin).constData()), 0);
    ASSERT_TRUE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(video->processId()))
                    .endsWith(QStringLiteral(" (deleted)")));

    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    const auto app = findApp(ws, video->processId());
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->appId, QStringLiteral("org.example.Video"));
    EXPECT_EQ(app->localizedName, QStringLiteral("Video"));
    EXPECT_EQ(app->executablePath, QFileInfo(bin).canonicalFilePath());
}

// An entry's Exec may name a wrapper script that execs the real program of the same name elsewhere
// (/usr/bin/slack running /usr/lib/slack/slack): the process is that app, by its program's name.
TEST_F(ProcWorkspaceTest, AnEntryWhoseExecNamesAWrapperNamesTheProgramItExecs) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Video"), QStringLiteral("Video"));
    sandbox.addApp(QStringLiteral("org.example.Notes"), QStringLiteral("Notes"));
    const QString wrapDir = QFileInfo(sandbox.applicationsDir()).path() + QStringLiteral("/wrap");
    ASSERT_TRUE(QDir().mkpath(wrapDir));
    const QString wrapper = wrapDir + QLatin1Char('/') + QFileInfo(bin).fileName();
    QFile script(wrapper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec '" + QFile::encodeName(bin) + "' \"$@\"\n");
    script.close();
    ASSERT_TRUE(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile entry(sandbox.applicationsDir() + QStringLiteral("/org.example.Video.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    entry.write("[Desktop Entry]\nType=Application\nName=Video\nExec=\"" + QFile::encodeName(wrapper) + "\" %U\n");
    entry.close();

    QProcess *video = start(wrapper);
    ASSERT_TRUE(video->waitForReadyRead(5000)); // past the exec: the program itself writes
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    const auto app = findApp(ws, video->processId());
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->appId, QStringLiteral("org.example.Video"));
    EXPECT_EQ(app->executablePath, QFileInfo(bin).canonicalFilePath());
    EXPECT_EQ(app->activationPolicy, ActivationPolicy::regular);
}

// An app that ends when it is no longer young (past the age at which launchers are looked at again) leaves the list
// at the next look, by its pidfd, though no pid was handed out and no listing runs.
TEST_F(ProcWorkspaceTest, AnAppEndingPastItsYouthLeavesTheList) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Video"), QStringLiteral("Video"));
    HeldLook look(sandbox.applicationsDir());
    ProcWorkspace &ws = look.ws;
    QSignalSpy launched(&ws, &Workspace::applicationLaunched);
    ws.beginWatchingLaunches();
    QElapsedTimer age;
    age.start();
    QProcess *video = start(bin);
    ASSERT_TRUE(video->waitForReadyRead(5000));
    ASSERT_TRUE(findApp(ws, video->processId()).has_value());
    // From here on no pid is handed out, as the looks see it: nothing is listed again.
    look.lastPid.hold();
    ws.runningApplications();
    QTest::qWait(static_cast<int>(ProcWorkspace::youngSeconds * 1000) + 500 - static_cast<int>(age.elapsed()));
    ASSERT_TRUE(findApp(ws, video->processId()).has_value());

    const auto pid = video->processId(); // a finished QProcess tells none
    video->kill();
    ASSERT_TRUE(video->waitForFinished(5000));
    EXPECT_FALSE(findApp(ws, pid).has_value());
    EXPECT_FALSE(findApp(ws, pid).has_value());
    EXPECT_EQ(launched.count(), 1);
    ws.endWatchingLaunches();
}

// After the looks stopped for more than two minutes, any pid may have been handed out again unseen, however the count
// of pids reads: each pid known is checked to still name the process that was read. Here a pid first read as an ended
// process (a zombie) runs an app after such a pause; a shorter pause leaves it as read.
TEST_F(ProcWorkspaceTest, AfterALongPauseEveryKnownPidIsCheckedForAnotherProcess) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Video"), QStringLiteral("Video"));
    QProcess *video = start(bin);
    ASSERT_TRUE(video->waitForReadyRead(5000));
    const auto pid = static_cast<qint32>(video->processId());
    HeldLook look(sandbox.applicationsDir());
    ProcWorkspace &ws = look.ws;
    qint64 nowMs = 5'000'000;
    ws.setMillisecondClock([&nowMs] { return nowMs; });
    bool zombie = true;
    ws.setStatLineFilter([&](qint32 p, const QByteArray &line) {
        if (p != pid || !zombie)
            return line;
        QByteArray dead = line;
        dead[line.lastIndexOf(')') + 2] = 'Z';
        return dead;
    });
    EXPECT_FALSE(findApp(ws, pid).has_value()); // the first look lists everything, and reads an ended process there
    look.lastPid.hold();
    zombie = false;

    const double pause = 2 * ProcWorkspace::fullScanIntervalMs;
    nowMs += static_cast<qint64>(pause) - 1000;
    EXPECT_FALSE(findApp(ws, pid).has_value()); // no pid handed out since, and a short pause: nothing to check
    nowMs += static_cast<qint64>(pause) + 1000;
    const auto app = findApp(ws, pid);
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->appId, QStringLiteral("org.example.Video"));
}

// The scheduler's beat, set by the test: the jobs of one beat run at one moment.
class BeatScheduler final : public Scheduler {
public:
    TaskId after(double seconds, std::function<void()> work) override { return m_inner.after(seconds, work); }
    TaskId every(double seconds, std::function<void()> work) override { return m_inner.every(seconds, work); }
    void cancel(TaskId id) override { m_inner.cancel(id); }
    quint64 beatUnderWay() const override { return beat; }
    quint64 beat = 0;

private:
    ManualClock m_clock;
    ManualScheduler m_inner{m_clock};
};

TEST_F(ProcWorkspaceTest, TheJobsOfOneBeatShareOneLook) {
    const QString bin = sandbox.addApp(QStringLiteral("org.example.Video"), QStringLiteral("Video"));
    BeatScheduler beats;
    ProcWorkspace ws(beats, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    HeldLastPid lastPid;
    ws.setLastPidSource(lastPid.source());
    ws.runningApplications();

    beats.beat = 7;
    ws.runningApplications();
    const int readsBefore = lastPid.reads;
    QProcess *video = start(bin);
    ASSERT_TRUE(video->waitForReadyRead(5000));
    // The blocker's check and the browser polls of the same beat: the look it began with, and its list.
    EXPECT_FALSE(findApp(ws, video->processId()).has_value());
    EXPECT_FALSE(findApp(ws, video->processId()).has_value());
    EXPECT_EQ(lastPid.reads, readsBefore);
    // The next beat looks again.
    beats.beat = 8;
    EXPECT_TRUE(findApp(ws, video->processId()).has_value());
    EXPECT_EQ(lastPid.reads, readsBefore + 1);
    // Outside a beat every call looks.
    beats.beat = 0;
    ws.runningApplications();
    ws.runningApplications();
    EXPECT_EQ(lastPid.reads, readsBefore + 3);
}

// Caught inside its exec, a process shows the new program with no environment yet: judged then, an app on this
// display would seem to run on none. The kernel's stat line tells, in its fields for where the environment starts
// and ends.
TEST(ProcWorkspaceExec, TellsAnExecThatHasNotFinishedFromTheStatLine) {
    QFile self(QStringLiteral("/proc/self/stat"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray line = self.readAll().trimmed();
    // Fields after the command name, which may hold spaces and parentheses; the environment's start and end are the
    // 48th and 49th.
    const qsizetype close = line.lastIndexOf(')');
    QList<QByteArray> fields = line.mid(close + 2).split(' ');
    ASSERT_GE(fields.size(), 49) << line.constData();
    ASSERT_NE(fields.at(48), "0");
    const auto with = [&](const QByteArray &name, const QList<QByteArray> &rest) {
        return QByteArray("4242 (") + name + ") " + rest.join(' ');
    };
    QList<QByteArray> mid = fields;
    mid[47] = mid[48] = "0";
    QList<QByteArray> halfWritten = fields; // its start set, its end not moved on yet
    halfWritten[48] = halfWritten[47];
    const QList<QByteArray> oldKernel = fields.mid(0, 45); // no fields past the 47th

    struct Case {
        const char *what;
        QByteArray line;
        bool finished;
    };
    const Case cases[] = {
        {"this running process", line, true},
        {"inside an exec", with("slack", mid), false},
        {"inside an exec, named with spaces and parentheses", with("a) (b c)", mid), false},
        {"inside an exec, its environment being written", with("slack", halfWritten), false},
        {"a kernel that does not show the field", with("slack", oldKernel), true},
        {"an unreadable line", QByteArray("garbage"), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProcWorkspace::execFinished(c.line), c.finished) << c.what;
}

TEST(ProcWorkspaceLoginSession, ReadsTheAuditSessionIdOfThisProcess) {
    QtScheduler scheduler;
    ProcWorkspace ws(scheduler);
    QFile own(QStringLiteral("/proc/self/sessionid"));
    if (!own.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this kernel keeps no audit session ids";
    const quint64 id = own.readAll().trimmed().toULongLong();
    if (id == ProcWorkspace::unsetLoginSession)
        EXPECT_FALSE(ws.ownLoginSession().has_value());
    else
        EXPECT_EQ(ws.ownLoginSession(), static_cast<quint32>(id));
}

// The desktop entries are read at the first look, not when the workspace is made: an entry written in between
// (before the folder watch could tell) names its app.
TEST_F(ProcWorkspaceTest, TheDesktopEntriesAreReadAtTheFirstLook) {
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    const QString notesBin = sandbox.addApp(QStringLiteral("org.example.Notes"), QStringLiteral("Notes"));
    QProcess *notes = start(notesBin);
    QThread::msleep(100); // the child execs; no event loop turn, so the folder watch has told nothing yet
    const auto app = findApp(ws, notes->processId());
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->appId, QStringLiteral("org.example.Notes"));
    EXPECT_EQ(app->localizedName, QStringLiteral("Notes"));
}

// Whether the process has come out of its exec, as a look would tell.
bool execFinished(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.open(QIODevice::ReadOnly) && ProcWorkspace::execFinished(stat.readAll());
}

// A dive's first look reads the desktop entries on a worker thread: until they are back, looks wait (nothing is
// listed) and the launch watch holds its first listing; then whoever waited is called on the main thread, the apps
// already running are named by the entries, and only launches after that are announced.
TEST_F(ProcWorkspaceTest, EntriesReadOffTheMainThreadNameTheAppsOfTheFirstLook) {
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    const QString notesBin = sandbox.addApp(QStringLiteral("org.example.Notes"), QStringLiteral("Notes"));
    QProcess *before = start(notesBin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return execFinished(before->processId()); }, 5000));
    QObject waiter;
    std::optional<std::optional<RunningApp>> seen;
    ws.whenReadyToLook(&waiter, [&] { seen = findApp(ws, before->processId()); });
    bool goneCalled = false;
    {
        QObject gone;
        ws.whenReadyToLook(&gone, [&] { goneCalled = true; });
    }
    QSignalSpy launched(&ws, &Workspace::applicationLaunched);
    ws.beginWatchingLaunches();
    EXPECT_TRUE(ws.readsEntries());
    EXPECT_FALSE(seen.has_value());
    EXPECT_TRUE(ws.runningApplications().isEmpty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.has_value(); }, 10000));
    EXPECT_FALSE(ws.readsEntries());
    EXPECT_FALSE(ws.listsInSlices());
    ASSERT_TRUE(seen->has_value());
    EXPECT_EQ((*seen)->appId, QStringLiteral("org.example.Notes"));
    EXPECT_EQ((*seen)->localizedName, QStringLiteral("Notes"));
    EXPECT_FALSE(goneCalled);
    bool atOnce = false;
    ws.whenReadyToLook(&waiter, [&] { atOnce = true; });
    EXPECT_TRUE(atOnce);

    QProcess *after = start(notesBin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.count() >= 1; }, 5000));
    EXPECT_EQ(launched.count(), 1);
    EXPECT_EQ(launched.at(0).at(0).value<RunningApp>().pid, after->processId());
    ws.endWatchingLaunches();
}

// The first listing reads every process a slice a turn of the event loop; looks wait meanwhile. Once through, an app
// whose helper was read in another slice than the app is one app, named by its entry.
TEST_F(ProcWorkspaceTest, TheFirstListingIsReadASliceATurn) {
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    ws.setFirstPassSlice(1);
    const QString chatBin = sandbox.addApp(QStringLiteral("org.example.Chat"), QStringLiteral("Chat"));
    QProcess *chat = start(chatBin, {QStringLiteral("--child")});
    // The app and its helper (a fork that execs the same program) each say "ready" once set up.
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            said += chat->readAllStandardOutput();
            return said.count("ready") == 2;
        },
        5000));
    QObject waiter;
    std::optional<QList<RunningApp>> seen;
    ws.whenReadyToLook(&waiter, [&] { seen = ws.runningApplications(); });
    // The entries come back from the worker: the turn that takes them starts the listing.
    QTimer wake;
    wake.start(50);
    QElapsedTimer budget;
    budget.start();
    while (ws.readsEntries() && budget.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_FALSE(ws.readsEntries());
    ASSERT_TRUE(ws.listsInSlices());
    EXPECT_FALSE(seen.has_value());
    EXPECT_TRUE(ws.runningApplications().isEmpty());
    int turns = 0;
    while (ws.listsInSlices() && budget.elapsed() < 10000) {
        QCoreApplication::processEvents();
        ++turns;
    }
    ASSERT_FALSE(ws.listsInSlices());
    EXPECT_GT(turns, 1);
    ASSERT_TRUE(seen.has_value());
    QList<qint32> chats;
    for (const RunningApp &app : *seen)
        if (app.appId == QStringLiteral("org.example.Chat"))
            chats.append(app.pid);
    EXPECT_EQ(chats, QList<qint32>{static_cast<qint32>(chat->processId())});
}

TEST_F(ProcWorkspaceTest, OwnProgramIsProtected) {
    // An entry naming this very test program: a second copy of us, or us, is never to be quit.
    QFile entry(sandbox.applicationsDir() + QStringLiteral("/org.example.Self.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Self\nExec=%1\n")
                    .arg(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                    .toUtf8());
    entry.close();
    ProcWorkspace ws(scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()});
    const auto self = findApp(ws, ::getpid());
    ASSERT_TRUE(self.has_value());
    EXPECT_TRUE(self->isProtected);
}

TEST(DesktopEntryIndexTest, ParsesEntries) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("apps/kde"));
    auto write = [&](const QString &rel, const QByteArray &text) {
        QFile f(dir.path() + QStringLiteral("/apps/") + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("kde/editor.desktop"),
          "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nExec=env FOO=1 /bin/true --x %F\n"
          "[Desktop Action new]\nExec=/bin/false\n");
    write(QStringLiteral("gone.desktop"),
          "[Desktop Entry]\nType=Application\nName=Gone\nExec=/bin/false\nHidden=true\n");
    write(QStringLiteral("link.desktop"), "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n");
    DesktopEntryIndex index({dir.path() + QStringLiteral("/apps")});
    const auto *editor = index.byId(QStringLiteral("kde-editor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->program, QFileInfo(QStringLiteral("/bin/true")).canonicalFilePath());
    EXPECT_EQ(index.byExecutable(editor->program), editor);
    EXPECT_EQ(index.byProgramName(QStringLiteral("TRUE")), editor);
    EXPECT_EQ(index.byId(QStringLiteral("gone")), nullptr);
    ASSERT_NE(index.byId(QStringLiteral("link")), nullptr);
    EXPECT_FALSE(index.byId(QStringLiteral("link"))->isApplication);
}

TEST(AppAliasesTest, WellKnownAppsGetThePresetIdentifiers) {
    EXPECT_EQ(AppAliases::identifierOf(QStringLiteral("com.discordapp.Discord")), QStringLiteral("com.hnc.Discord"));
    EXPECT_EQ(AppAliases::identifierOf(QStringLiteral("google-chrome")), QStringLiteral("com.google.Chrome"));
    EXPECT_EQ(AppAliases::identifierOf(QStringLiteral("us.zoom.Zoom")), QStringLiteral("us.zoom.xos"));
    EXPECT_EQ(AppAliases::identifierOf(QStringLiteral("thunderbird")), QStringLiteral("org.mozilla.Thunderbird"));
    EXPECT_EQ(AppAliases::identifierOf(QStringLiteral("signal-desktop")), QStringLiteral("org.signal.Signal"));
    EXPECT_EQ(AppAliases::identifierOf(QStringLiteral("org.gnome.Evolution")),
              QStringLiteral("org.mozilla.Thunderbird"));
    EXPECT_EQ(AppAliases::identifierOf(QStringLiteral("firefox")), QStringLiteral("firefox"));
    // The file manager and the settings keep their own ids: the setup finds them by their desktop entries.
    EXPECT_EQ(AppAliases::identifierOf(QStringLiteral("org.gnome.Nautilus")), QStringLiteral("org.gnome.Nautilus"));
    EXPECT_EQ(AppAliases::identifierOf(QStringLiteral("systemsettings")), QStringLiteral("systemsettings"));
}

} // namespace
