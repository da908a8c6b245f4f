/*
 * Tests for the Linux desktop-entry launcher: DesktopExec::split turns an Exec value into an
 * argument list, and DesktopEntryLauncher finds entries across an ordered list of application
 * directories, builds a command and starts it. Entries are written as files into temporary
 * directories, a fake workspace supplies the identifier mapping, and a manual clock and scheduler
 * decide when open reports back. Open takes the location that locate returns, so locating comes
 * first.
 */
#include "platform/linux/desktop_entry_launcher.h"
#include "platform/linux/desktop_exec.h"
#include "support/fake_inventory_workspace.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Field codes vanish even inside an argument (--file=%f gives "--file="), %% yields one %, and
// shell characters such as ; | $( ) stay literal. An empty value, one holding only field codes, or
// an unclosed quote yields no list.
TEST(DesktopExecTest, SplitsByTheQuotingRulesAndDropsFieldCodes) {
    const struct {
        const char *exec;
        std::optional<QStringList> expected;
    } cases[] = {
        {"firefox %u", QStringList{"firefox"}},
        {"/usr/bin/app --new-window %U", QStringList{"/usr/bin/app", "--new-window"}},
        {"app %f %F %i %c %k %d %D %n %N %v %m", QStringList{"app"}},
        {"app --file=%f x%%y", QStringList{"app", "--file=", "x%y"}},
        {"\"/opt/My App/run\" --flag", QStringList{"/opt/My App/run", "--flag"}},
        {R"(app "a \"quoted\" \$HOME \`cmd\` \\ end")", QStringList{"app", R"(a "quoted" $HOME `cmd` \ end)"}},
        {"app \"\" last", QStringList{"app", "", "last"}},
        {"app  ;rm -rf ~ $(id) | cat", QStringList{"app", ";rm", "-rf", "~", "$(id)", "|", "cat"}},
        {"   app   ", QStringList{"app"}},
        {"", std::nullopt},
        {"%U", std::nullopt},
        {"app \"open quote", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesktopExec::split(QString::fromUtf8(c.exec)), c.expected) << c.exec;
}

// Fixture giving each test fresh temporary directories and a scheduler whose queued work the test
// flushes with runDue.
class LauncherTest : public ::testing::Test {
protected:
    // Writes into apps unless another directory is given; a failed ASSERT returns only from this
    // helper, so the calling test goes on.
    void write(const QString &fileName, const QByteArray &contents, const QString &dir = {}) {
        const QString path = QDir(dir.isEmpty() ? apps.path() : dir).filePath(fileName);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QTemporaryDir apps;
    QTemporaryDir userApps;
    QTemporaryDir out;
    ManualClock clock;
    ManualScheduler scheduler{clock};
    FakeInventoryWorkspace workspace;
};

TEST_F(LauncherTest, LocatesByTheIdentifierTheWorkspaceGivesTheEntry) {
    write("org.gnome.Epiphany.desktop", "[Desktop Entry]\nType=Application\nName=Web\nIcon=org.gnome.Epiphany\n"
                                        "Exec=epiphany %U\n");
    write("org.gnome.Epiphany.desktop", "[Desktop Entry]\nType=Application\nName=Web\nExec=epiphany\n",
          userApps.path());
    write("hidden.desktop", "[Desktop Entry]\nType=Application\nName=H\nHidden=true\nExec=h\n");
    // The workspace reports the Epiphany entry under com.apple.Safari, so that identifier is the
    // one that finds it.
    workspace.desktopAliases.insert("org.gnome.Epiphany", "com.apple.Safari");

    // Directories are searched in the given order, so the userApps file shadows the apps file of
    // the same name.
    DesktopEntryLauncher launcher(workspace, scheduler, {userApps.path(), apps.path()});
    const auto safari = launcher.locate("com.apple.Safari");
    ASSERT_TRUE(safari);
    // The user's copy comes first and names no icon.
    EXPECT_EQ(*safari, (AppLocation{"com.apple.Safari", userApps.filePath("org.gnome.Epiphany.desktop"), QString()}));
    // Once an alias exists, the file's own name no longer locates it, and Hidden=true entries are
    // skipped.
    EXPECT_FALSE(launcher.locate("org.gnome.Epiphany"));
    EXPECT_FALSE(launcher.locate("hidden"));
    EXPECT_FALSE(launcher.locate("com.google.Chrome"));
}

TEST_F(LauncherTest, OpensWithoutAShellAndReportsOnTheMainThreadLater) {
    const QString touch = QStandardPaths::findExecutable("touch");
    ASSERT_FALSE(touch.isEmpty());
    // A shell would expand $HOME, split at ';' and run `id`; started directly, touch gets two literal names.
    write("maker.desktop", QByteArray("[Desktop Entry]\nType=Application\nName=Maker\nExec=touch \"") +
                               QFile::encodeName(out.path()) + "/a b\" \"" + QFile::encodeName(out.path()) +
                               "/\\\\$HOME;\\\\$(id)\" %U\n");
    // Each of these three entries fails in its own way and reports its own message.
    write("terminal.desktop", "[Desktop Entry]\nType=Application\nName=T\nTerminal=true\nExec=touch /tmp/x\n");
    write("missing.desktop", "[Desktop Entry]\nType=Application\nName=M\nExec=/nonexistent/program\n");
    write("open-quote.desktop", "[Desktop Entry]\nType=Application\nName=Q\nExec=\"touch\n");

    DesktopEntryLauncher launcher(workspace, scheduler, {apps.path()});
    const auto cmd = DesktopEntryLauncher::command(apps.filePath("maker.desktop"), nullptr);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->program, touch);
    EXPECT_EQ(cmd->arguments, (QStringList{out.filePath("a b"), out.filePath("$HOME;$(id)")}));

    QList<std::optional<QString>> results;
    for (const char *id : {"maker", "terminal", "missing", "open-quote"}) {
        const auto location = launcher.locate(QString::fromLatin1(id));
        ASSERT_TRUE(location) << id;
        launcher.open(*location, [&](std::optional<QString> error) { results.append(error); });
    }
    EXPECT_TRUE(results.isEmpty()); // never within the call
    // Running due tasks delivers the four callbacks in the order open was called.
    scheduler.runDue();
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(results[0], std::nullopt);
    EXPECT_EQ(results[1], QStringLiteral("The application runs in a terminal."));
    EXPECT_EQ(results[2], QStringLiteral("The application's program cannot be found."));
    EXPECT_EQ(results[3], QStringLiteral("The application's desktop entry has no usable Exec line."));

    // The started process runs on its own, so the test polls for up to five seconds for both
    // files.
    QElapsedTimer waited;
    waited.start();
    while (!(QFileInfo::exists(out.filePath("a b")) && QFileInfo::exists(out.filePath("$HOME;$(id)"))) &&
           waited.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(out.filePath("a b")));
    EXPECT_TRUE(QFileInfo::exists(out.filePath("$HOME;$(id)")));
    // Exactly two files show that neither argument was split any further.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2);
}

} // namespace
