#include "platform/clock.h"
#include "platform/linux/json_file_user_defaults.h"
#include "session/focus_pattern_storage.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace halvane;

namespace {

// The real app on a home that is a small file system of its own (a private mount namespace, and a private PID
// namespace for the dive): the disk fills, a dive completes, the user is told once why Halvane cannot save, the space
// comes back, and the settings catch up by themselves.
TEST(HalvaneAppSaveProblem, AFullDiskIsToldOnceAndTheSettingsCatchUpWhenSpaceReturns) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const char *name : {"home", "runtime", "out"})
        ASSERT_TRUE(QDir(root.path()).mkdir(QLatin1String(name)));
    QFile::setPermissions(root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString home = root.filePath("home");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root.filePath("runtime/no-bus"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString anchor = QStringLiteral("Outline the chapter");
    const QString script = QStringLiteral("mount -t tmpfs -o size=2m,mode=0700 halvane-test \"$1\" || exit 77\n"
                                          "mkdir -p \"$1/config\" \"$1/data\" \"$1/cache\"\n"
                                          "\"$2\" \"$3\"; code=$?\n"
                                          "cp -a \"$1/config/halvane\" \"$4/\"\n"
                                          "exit $code\n");
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral("unshare"),
                {"--mount", "--propagation", "private", "--pid", "--fork", "--mount-proc", "--", "sh", "-c", script,
                 "sh", home, QStringLiteral(SAVE_PROBLEM_PROBE), anchor, root.filePath("out")});
    ASSERT_TRUE(probe.waitForStarted(5000));
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    if (probe.exitCode() == 77 || (probe.exitCode() != 0 && output.isEmpty()))
        GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(probe.exitCode(), 0) << output.toStdString();

    QStringList said;
    for (const QString &line : output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("probe: ")))
            said << line.mid(7);
    ASSERT_EQ(said.size(), 6) << output.toStdString();
    EXPECT_EQ(said.takeFirst(), QStringLiteral("no notice window"));
    EXPECT_EQ(said[0], QStringLiteral("disk full"));
    EXPECT_EQ(said[1], QStringLiteral("dive completed"));
    EXPECT_EQ(said[2],
              QStringLiteral("notice: Halvane can't save your changes | The disk is full. Your settings, statistics "
                             "and dives are kept only in memory for now: quitting Halvane would lose the changes. "
                             "Free up some space and Halvane saves everything by itself."));
    EXPECT_EQ(said[3], QStringLiteral("space freed"));
    EXPECT_EQ(said[4], QStringLiteral("notice: Halvane is saving again | Your settings, statistics and dives are "
                                      "safely on disk again."));
    EXPECT_EQ(output.count(QStringLiteral("⚠️ Told the user that Halvane cannot save: The disk is full.")), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("No space left on device"))) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("✅ Settings are saved again in ")), 1);

    // What the dive left in the statistics reached the disk once space came back.
    JsonFileUserDefaults saved(root.filePath("out/halvane/defaults.json"));
    SystemClock clock;
    FocusPatternStorage statistics(saved, clock);
    ASSERT_EQ(statistics.patterns().completedSessions.size(), 1);
    EXPECT_EQ(statistics.patterns().completedSessions.first().anchor, anchor);
}

} // namespace
