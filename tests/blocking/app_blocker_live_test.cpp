// The blocker against real processes of this machine, through /proc, pidfds and the Linux script runner.
#include "blocking/app_blocker.h"
#include "platform/linux/desktop_session.h"
#include "platform/linux/proc_workspace.h"
#include "platform/linux/workspace_app_quitter.h"
#include "support/desktop_app_sandbox.h"
#include "support/fake_accessibility.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace halvane;
using namespace halvane::test;

namespace {

class AppBlockerLiveTest : public ::testing::Test {
protected:
    ~AppBlockerLiveTest() override { blocker.deactivate(); }
    QProcess *start(const QString &program, const QStringList &args = {}) { return sandbox.start(program, args); }

    DesktopAppSandbox sandbox{QStringLiteral(BLOCKABLE_APP)};
    const QString distraction =
        sandbox.addApp(QStringLiteral("org.example.Distraction"), QStringLiteral("Distraction"));
    const QString work = sandbox.addApp(QStringLiteral("org.example.Work"), QStringLiteral("Work"));
    QtScheduler scheduler;
    ProcWorkspace workspace{scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()}};
    WorkspaceAppQuitter quitter{workspace};
    FakeAccessibility accessibility;
    InMemoryUserDefaults defaults;
    LogCapture log;
    AppBlocker blocker{workspace, quitter, accessibility, defaults, scheduler};
};

TEST_F(AppBlockerLiveTest, QuitsABlockedLaunchAndLeavesOthersAlone) {
    QStringList reported;
    blocker.onAppBlocked = [&](const QString &name) { reported << name; };
    blocker.activate({QStringLiteral("org.example.Distraction")});
    QProcess *allowed = start(work);
    QProcess *blocked = start(distraction);
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocked->state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(reported, QStringList{QStringLiteral("Distraction")});
    EXPECT_TRUE(log.contains(QStringLiteral("🚫 Blocking app: Distraction (org.example.Distraction)")));
    EXPECT_TRUE(log.contains(QStringLiteral("   → Quit request sent")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.contains(QStringLiteral("   ✅ Distraction successfully terminated")); }, 3000));
    QTest::qWait(300);
    EXPECT_EQ(allowed->state(), QProcess::Running);
}

// Without the watch on the blocked apps' programs (no inotify, or a program it cannot see), the once-a-second look
// alone finds a new launch, and the blocker quits it.
TEST_F(AppBlockerLiveTest, TheOnceASecondLookAloneQuitsALaunchWithTheExecWatchOff) {
    workspace.setExecWatchEnabled(false);
    QStringList reported;
    blocker.onAppBlocked = [&](const QString &name) { reported << name; };
    blocker.activate({QStringLiteral("org.example.Distraction")});
    ASSERT_FALSE(workspace.watchesExecutables());
    QProcess *blocked = start(distraction);
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocked->state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(reported, QStringList{QStringLiteral("Distraction")});
    EXPECT_TRUE(log.contains(QStringLiteral("🚫 Blocking app: Distraction (org.example.Distraction)")));
    // The same blocker with the watch back on watches the program again.
    workspace.setExecWatchEnabled(true);
    EXPECT_TRUE(workspace.watchesExecutables());
}

TEST_F(AppBlockerLiveTest, QuitsABlockedAppThatAShellExecsLater) {
    QStringList reported;
    blocker.onAppBlocked = [&](const QString &name) { reported << name; };
    blocker.activate({QStringLiteral("org.example.Distraction")});
    // As a wrapper script or an "sh -c" desktop entry starts it: the process was a shell when first seen.
    QProcess *launch =
        start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 1.5; exec \"$0\""), distraction});
    QTest::qWait(1000);
    EXPECT_EQ(launch->state(), QProcess::Running);
    EXPECT_TRUE(reported.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return launch->state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(launch->exitStatus(), QProcess::CrashExit); // ended by the quit, not by itself
    EXPECT_EQ(reported, QStringList{QStringLiteral("Distraction")});
    EXPECT_TRUE(log.contains(QStringLiteral("🚫 Blocking app: Distraction (org.example.Distraction)")));
}

TEST_F(AppBlockerLiveTest, NeverSignalsAProcessOfAnotherLoginSession) {
    // The same user logged in twice: the other session's copies of the app are not ours to quit.
    workspace.setLoginSessionSource(DesktopAppSandbox::loginSessionsByArgument(1));
    const QStringList otherSession{QStringLiteral("--login-session=2")};
    QProcess *runningElsewhere = start(distraction, otherSession);
    QProcess *runningHere = start(distraction);
    QStringList reported;
    blocker.onAppBlocked = [&](const QString &name) { reported << name; };
    blocker.activate({QStringLiteral("org.example.Distraction")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return runningHere->state() == QProcess::NotRunning; }, 5000));
    QProcess *launchedElsewhere = start(distraction, otherSession);
    QProcess *launchedHere = start(distraction);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launchedHere->state() == QProcess::NotRunning; }, 5000));
    // Past the force-quit checks and several polls.
    QTest::qWait(2500);
    EXPECT_EQ(runningElsewhere->state(), QProcess::Running);
    EXPECT_EQ(launchedElsewhere->state(), QProcess::Running);
    EXPECT_EQ(reported, (QStringList{QStringLiteral("Distraction"), QStringLiteral("Distraction")}));
}

// The first check of a dive waits for the desktop entries, read off the main thread, and then quits the blocked app
// that was already running: no poll is needed for it (this scheduler never runs one).
TEST(AppBlockerLiveFirstCheck, QuitsAnAppAlreadyRunningOnceTheEntriesAreRead) {
    DesktopAppSandbox sandbox{QStringLiteral(BLOCKABLE_APP)};
    const QString distraction =
        sandbox.addApp(QStringLiteral("org.example.Distraction"), QStringLiteral("Distraction"));
    ManualClock clock;
    ManualScheduler scheduler{clock};
    ProcWorkspace workspace{scheduler, QStringLiteral("halvane"), {sandbox.applicationsDir()}};
    WorkspaceAppQuitter quitter{workspace};
    FakeAccessibility accessibility;
    InMemoryUserDefaults defaults;
    LogCapture log;
    AppBlocker blocker{workspace, quitter, accessibility, defaults, scheduler};
    QProcess *running = sandbox.start(distraction);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(running->processId()));
            return stat.open(QIODevice::ReadOnly) && ProcWorkspace::execFinished(stat.readAll());
        },
        5000));

    blocker.activate({QStringLiteral("org.example.Distraction")});
    EXPECT_TRUE(workspace.readsEntries());
    EXPECT_FALSE(log.contains(QStringLiteral("🚫 Blocking app: Distraction (org.example.Distraction)")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return running->state() == QProcess::NotRunning; }, 10000));
    EXPECT_TRUE(log.contains(QStringLiteral("🚫 Blocking app: Distraction (org.example.Distraction)")));
    blocker.deactivate();
}

// How the blocker judges real processes of this user: by the program each runs, and by the desktop its environment
// names against ours. Our desktop is given here, not this machine's, so the cases hold anywhere; each row runs the
// stand-in through "env -i" with exactly the environment shown.
struct JudgedProcess {
    const char *what;
    bool oursWayland;        // our desktop names only the Wayland socket R/wayland-0, else only the X display ":130"
    bool renamed;            // the stand-in's own program, not an app's, under the app's command name
    QStringList environment; // the whole environment
    QStringList args;
    bool quit;
};

TEST_F(AppBlockerLiveTest, JudgesEachProcessByTheProgramItRunsAndTheDesktopItsEnvironmentNames) {
    // Runtime folders are only compared, never opened.
    const QString ourFolder = QStringLiteral("/nonexistent/halvane-runtime-ours");
    const QString otherFolder = QStringLiteral("/nonexistent/halvane-runtime-other");
    const QString runtimeOurs = QStringLiteral("XDG_RUNTIME_DIR=") + ourFolder;
    const QString runtimeOther = QStringLiteral("XDG_RUNTIME_DIR=") + otherFolder;
    // A class name of its own (command names hold 15 bytes), so no other test's program answers to it.
    const QString fakeClass =
        QStringLiteral("hvfake%1").arg(QRandomGenerator::global()->bounded(1000000000u), 9, 10, QLatin1Char('0'));
    const QString onX = sandbox.addApp(QStringLiteral("org.example.Chat"), QStringLiteral("Chat"),
                                       QStringLiteral("StartupWMClass=%1\n").arg(fakeClass));
    const QString onWayland = sandbox.addApp(QStringLiteral("org.example.Stream"), QStringLiteral("Stream"));

    const JudgedProcess cases[] = {
        {"on our display", false, false, {QStringLiteral("DISPLAY=:130"), runtimeOurs}, {}, true},
        {"on another display", false, false, {QStringLiteral("DISPLAY=:131.0"), runtimeOurs}, {}, false},
        {"another program that names itself as the app", false, true, {QStringLiteral("DISPLAY=:130")}, {}, false},
        {"started with no environment at all",
         false,
         false,
         {},
         {QStringLiteral("-display"), QStringLiteral(":130")},
         true},
        {"an environment that names no display",
         false,
         false,
         {QStringLiteral("HOME=/nonexistent"), runtimeOurs},
         {},
         false},
        {"Wayland only, in our runtime folder",
         false,
         false,
         {QStringLiteral("WAYLAND_DISPLAY=wayland-0"), runtimeOurs},
         {},
         true},
        {"Wayland only, in another runtime folder",
         false,
         false,
         {QStringLiteral("WAYLAND_DISPLAY=wayland-0"), runtimeOther},
         {},
         false},
        {"Wayland only, a socket path in another runtime folder",
         false,
         false,
         {QStringLiteral("WAYLAND_DISPLAY=") + otherFolder + QStringLiteral("/wayland-0"), runtimeOurs},
         {},
         false},
        {"X only, in our runtime folder", true, false, {QStringLiteral("DISPLAY=:0"), runtimeOurs}, {}, true},
        {"X only, in another runtime folder", true, false, {QStringLiteral("DISPLAY=:0"), runtimeOther}, {}, false},
        {"X only, no runtime folder: nothing to compare", true, false, {QStringLiteral("DISPLAY=:0")}, {}, true},
    };

    // One blocker per desktop, each blocking only its own app: neither quits the other's processes.
    struct Desk {
        Desk(const QString &applications, QtScheduler &scheduler, FakeAccessibility &accessibility,
             InMemoryUserDefaults &defaults, const DesktopSession::Displays &ours)
            : workspace(scheduler, QStringLiteral("halvane"), {applications}), quitter(workspace),
              blocker(workspace, quitter, accessibility, defaults, scheduler) {
            DesktopSession::Evidence evidence;
            evidence.displays = ours;
            workspace.setDesktopSession(DesktopSession(evidence));
        }
        ~Desk() { blocker.deactivate(); }
        ProcWorkspace workspace;
        WorkspaceAppQuitter quitter;
        AppBlocker blocker;
    };
    Desk xDesk(sandbox.applicationsDir(), scheduler, accessibility, defaults,
               DesktopSession::displaysFrom(":130", {}, ourFolder.toLocal8Bit()));
    Desk waylandDesk(sandbox.applicationsDir(), scheduler, accessibility, defaults,
                     DesktopSession::displaysFrom({}, "wayland-0", ourFolder.toLocal8Bit()));

    QList<QProcess *> processes;
    for (const JudgedProcess &c : cases) {
        QStringList args{QStringLiteral("-i")};
        args << c.environment;
        if (c.renamed)
            args << QStringLiteral(BLOCKABLE_APP) << QStringLiteral("--name=") + fakeClass;
        else
            args << (c.oursWayland ? onWayland : onX);
        args << c.args;
        processes << start(QStringLiteral("/usr/bin/env"), args);
    }
    for (qsizetype i = 0; i < processes.size(); ++i)
        ASSERT_TRUE(processes.at(i)->waitForReadyRead(5000)) << cases[i].what; // its name is set from here on

    xDesk.blocker.activate({QStringLiteral("org.example.Chat")});
    waylandDesk.blocker.activate({QStringLiteral("org.example.Stream")});
    // A program started with no environment is judged once it is no longer young.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (qsizetype i = 0; i < processes.size(); ++i)
                if (cases[i].quit && processes.at(i)->state() != QProcess::NotRunning)
                    return false;
            return true;
        },
        static_cast<int>(ProcWorkspace::youngSeconds * 1000) + 5000));
    // Past the force-quit checks and a poll.
    QTest::qWait(static_cast<int>(AppBlocker::pollInterval * 1000) + 500);
    for (qsizetype i = 0; i < processes.size(); ++i)
        EXPECT_EQ(processes.at(i)->state(), cases[i].quit ? QProcess::NotRunning : QProcess::Running) << cases[i].what;
}

TEST_F(AppBlockerLiveTest, ForceQuitsAnAppThatIgnoresThePoliteQuit) {
    QProcess *stubborn = start(distraction, {QStringLiteral("--ignore-term")});
    ASSERT_TRUE(stubborn->waitForReadyRead(5000));                 // SIGTERM is ignored from here on
    blocker.activate({QStringLiteral("org.example.Distraction")}); // already running: found by the first look
    ASSERT_TRUE(QTest::qWaitFor([&] { return stubborn->state() == QProcess::NotRunning; }, 5000));
    EXPECT_TRUE(log.contains(QStringLiteral("   ⚠️ Distraction still running after all attempts")));
    EXPECT_TRUE(log.contains(QStringLiteral("   → Final forceTerminate() returned: true")));
    EXPECT_EQ(stubborn->exitStatus(), QProcess::CrashExit);
}

} // namespace
