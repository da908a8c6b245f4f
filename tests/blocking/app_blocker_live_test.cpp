// The blocker against real processes of this machine, through /proc, pidfds and the Linux script runner.
#include "blocking/app_blocker.h"
#include "platform/linux/proc_workspace.h"
#include "platform/linux/workspace_app_quitter.h"
#include "support/desktop_app_sandbox.h"
#include "support/fake_accessibility.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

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
