#include "platform/linux/linux_script_runner.h"
#include "platform/quit_scripts.h"
#include "support/in_memory_workspace.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

RunningApp app(qint32 pid, const QString &id, const QString &name) {
    RunningApp a;
    a.pid = pid;
    a.bundleIdentifier = id;
    a.localizedName = name;
    return a;
}

TEST(LinuxScriptRunnerTest, QuitScriptsBecomeAPoliteQuit) {
    InMemoryWorkspace ws;
    ws.add(app(10, QStringLiteral("com.hnc.Discord"), QStringLiteral("Discord")));
    ws.add(app(11, QStringLiteral("org.example.\"Odd\""), QStringLiteral("Odd \\ Name")));
    RunningApp session = app(12, QStringLiteral("org.gnome.Shell"), QStringLiteral("Shell"));
    session.isProtected = true;
    ws.add(session);
    LinuxScriptRunner runner(ws);

    const ScriptOutcome se = runner.run(QuitScripts::systemEventsQuit(QStringLiteral("com.hnc.Discord")));
    EXPECT_EQ(se.kind, ScriptOutcome::Kind::Succeeded);
    EXPECT_EQ(se.value.stringValue(), QStringLiteral("OK"));
    EXPECT_EQ(ws.terminateCalls, QList<qint32>{10});

    EXPECT_EQ(runner.run(QuitScripts::quitByBundleId(QStringLiteral("org.example.\"Odd\""))).kind,
              ScriptOutcome::Kind::Succeeded);
    EXPECT_EQ(runner.run(QuitScripts::quitByName(QStringLiteral("Odd \\ Name"))).kind, ScriptOutcome::Kind::Failed)
        << "already quit";

    struct Case {
        QString script;
        qint64 error;
    };
    const QList<Case> failures = {
        {QuitScripts::systemEventsQuit(QStringLiteral("com.hnc.Discord")), -1728}, // gone now
        {QuitScripts::quitByBundleId(QStringLiteral("com.apple.Safari")), -600},
        {QuitScripts::quitByName(QStringLiteral("Safari")), -600},
        {QuitScripts::quitByBundleId(QStringLiteral("org.gnome.Shell")), -10004},
        {QStringLiteral("tell application \"Google Chrome\"\n    get URL of tabs of windows\nend tell"), -600},
    };
    for (const Case &c : failures) {
        const ScriptOutcome out = runner.run(c.script);
        EXPECT_EQ(out.kind, ScriptOutcome::Kind::Failed) << c.script.toStdString();
        EXPECT_EQ(out.errorNumber, c.error) << c.script.toStdString();
    }
    EXPECT_EQ(ws.terminateCalls, (QList<qint32>{10, 11}));
    EXPECT_EQ(runner.run(QStringLiteral("  \n")).kind, ScriptOutcome::Kind::NotCreated);

    runner.addHandler([](const QString &s) -> std::optional<ScriptOutcome> {
        if (s.contains(QStringLiteral("login item")))
            return ScriptOutcome::success(ScriptValue::fromList({}));
        return std::nullopt;
    });
    EXPECT_EQ(runner.run(QStringLiteral("tell application \"System Events\" to get the name of every login item")).kind,
              ScriptOutcome::Kind::Succeeded);
}

} // namespace
