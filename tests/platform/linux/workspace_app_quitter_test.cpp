#include "platform/linux/workspace_app_quitter.h"
#include "support/in_memory_workspace.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

using Outcome = AppQuitter::Outcome;

RunningApp app(qint32 pid, const QString &id, const QString &name) {
    RunningApp a;
    a.pid = pid;
    a.appId = id;
    a.localizedName = name;
    return a;
}

TEST(WorkspaceAppQuitterTest, EveryWayIsAPoliteQuitOfTheFirstAppItNames) {
    InMemoryWorkspace ws;
    ws.add(app(10, QStringLiteral("com.hnc.Discord"), QStringLiteral("Discord")));
    ws.add(app(11, QStringLiteral("org.example.\"Odd\""), QStringLiteral("Odd \\ Name")));
    ws.add(app(13, QStringLiteral("com.hnc.Discord"), QStringLiteral("Discord")));
    WorkspaceAppQuitter quitter(ws);

    EXPECT_EQ(quitter.quitPolitely(QStringLiteral("com.hnc.Discord")), Outcome::sent);
    EXPECT_EQ(ws.terminateCalls, QList<qint32>{10}) << "the first of two with the id";
    EXPECT_EQ(quitter.quitById(QStringLiteral("com.hnc.Discord")), Outcome::sent);
    EXPECT_EQ(quitter.quitPolitely(QStringLiteral("com.hnc.Discord")), Outcome::notRunning) << "both gone now";
    // Ids and names are compared as they are, quotes and backslashes included.
    EXPECT_EQ(quitter.quitByName(QStringLiteral("Odd \\ Name")), Outcome::sent);
    EXPECT_EQ(quitter.quitById(QStringLiteral("org.example.\"Odd\"")), Outcome::notRunning) << "already quit";
    EXPECT_EQ(quitter.quitByName(QStringLiteral("Odd \\\\ Name")), Outcome::notRunning);
    EXPECT_EQ(quitter.quitByName(QStringLiteral("com.hnc.Discord")), Outcome::notRunning) << "a name is not an id";
    EXPECT_EQ(ws.terminateCalls, (QList<qint32>{10, 13, 11}));
}

TEST(WorkspaceAppQuitterTest, ProtectedProcessesAndUndeliverableSignalsAreRefused) {
    InMemoryWorkspace ws;
    RunningApp session = app(12, QStringLiteral("org.gnome.Shell"), QStringLiteral("Shell"));
    session.isProtected = true;
    ws.add(session);
    ws.add(app(20, QStringLiteral("com.spotify.client"), QStringLiteral("Spotify")));
    WorkspaceAppQuitter quitter(ws);

    EXPECT_EQ(quitter.quitPolitely(QStringLiteral("org.gnome.Shell")), Outcome::refused);
    EXPECT_EQ(quitter.quitByName(QStringLiteral("Shell")), Outcome::refused);
    EXPECT_TRUE(ws.terminateCalls.isEmpty()) << "a protected process is never signalled";

    ws.terminateReturns = false;
    EXPECT_EQ(quitter.quitById(QStringLiteral("com.spotify.client")), Outcome::refused);
    EXPECT_EQ(ws.terminateCalls, QList<qint32>{20});
}

} // namespace
