#include "platform/linux/autostart_entries.h"
#include "platform/linux/desktop_entry_file.h"
#include "platform/linux/launch_at_login.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// An Exec value (string escapes already undone) split into arguments the way a launcher reads it.
QStringList execArguments(const QString &exec) {
    QStringList args;
    QString current;
    bool quoted = false, inArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1]))
                current += exec[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"') {
            quoted = inArgument = true;
        } else if (c == ' ') {
            if (inArgument)
                args << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        args << current;
    for (QString &a : args)
        a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

struct LaunchAtLoginFixture {
    QTemporaryDir root;
    QString directory = root.filePath(QStringLiteral("config/autostart"));
    InMemoryUserDefaults defaults;
    LogCapture log;
};

TEST(LaunchAtLoginTest, TheEntryFollowsTheSettingWhoeverChangesIt) {
    LaunchAtLoginFixture f;
    LaunchAtLogin launch(f.defaults, QStringLiteral("/opt/halvane/bin/halvane"), f.directory);
    QSignalSpy changed(&launch, &LaunchAtLogin::isRegisteredChanged);
    EXPECT_FALSE(launch.isRegistered());
    EXPECT_EQ(launch.entryPath(), f.directory + "/halvane.desktop");

    f.defaults.setValue(LaunchAtLogin::settingKey, true);
    EXPECT_TRUE(launch.isRegistered());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toBool(), true);
    const auto entry = DesktopEntryFile::read(launch.entryPath());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Exec"), "\"/opt/halvane/bin/halvane\"");
    // A login item like any other.
    EXPECT_EQ(AutostartEntries(QStringList{f.directory}).names(), QStringList{"Halvane"});

    f.defaults.setValue(LaunchAtLogin::settingKey, true); // again: same file, no change reported
    EXPECT_EQ(changed.size(), 1);
    f.defaults.setValue(LaunchAtLogin::settingKey, false);
    EXPECT_FALSE(QFile::exists(launch.entryPath()));
    EXPECT_FALSE(launch.isRegistered());
    EXPECT_EQ(changed.size(), 2);
    f.defaults.setValue(LaunchAtLogin::settingKey, false); // nothing to remove: fine
    EXPECT_EQ(changed.size(), 2);
    EXPECT_TRUE(f.log.contains("✅ Launch at login off"));
}

TEST(LaunchAtLoginTest, EntryStartsAnAwkwardPathExactlyAndPassesTheValidator) {
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils)";
    LaunchAtLoginFixture f;
    const QStringList programs{
        QStringLiteral("/usr/bin/halvane"),
        QStringLiteral("/home/a b/My \"Apps\"/$HOME/`id`/100% sure/back\\slash/tab\there/;|&<>~*?#()'/halvane"),
        QStringLiteral("/home/ünï/Scripts=x/new\nline/halvane"),
    };
    for (const QString &program : programs) {
        SCOPED_TRACE(program.toStdString());
        LaunchAtLogin launch(f.defaults, program, f.directory);
        ASSERT_TRUE(launch.setRegistered(true));
        ASSERT_TRUE(launch.isRegistered());
        QProcess validate;
        validate.start(validator, {launch.entryPath()});
        ASSERT_TRUE(validate.waitForFinished(10000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
        EXPECT_TRUE(validate.readAllStandardOutput().trimmed().isEmpty()); // not even a hint
        const auto entry = DesktopEntryFile::read(launch.entryPath());
        ASSERT_TRUE(entry);
        EXPECT_EQ(execArguments(entry->value("Exec").value_or(QString())), QStringList{program});
        ASSERT_TRUE(launch.setRegistered(false));
    }
}

TEST(LaunchAtLoginTest, DisabledOrForeignEntriesAndFailuresAreToldApart) {
    LaunchAtLoginFixture f;
    LaunchAtLogin launch(f.defaults, QStringLiteral("/usr/bin/halvane"), f.directory);
    ASSERT_TRUE(QDir().mkpath(f.directory));
    auto writeEntry = [&](const QByteArray &text) {
        QFile file(launch.entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    writeEntry("[Desktop Entry]\nType=Application\nName=Halvane\nExec=halvane\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(launch.isRegistered()); // switched off in the desktop's own startup settings
    writeEntry("[Desktop Entry]\nType=Application\nName=Halvane\nExec=halvane\nHidden=true\n");
    EXPECT_FALSE(launch.isRegistered());
    writeEntry("[Desktop Entry]\nType=Application\nName=Halvane\nExec=halvane\n");
    EXPECT_TRUE(launch.isRegistered());

    // A path that no entry can hold is refused, and nothing is written.
    LaunchAtLogin odd(f.defaults, QStringLiteral("/tmp/bell\a/halvane"), f.root.filePath("other"));
    EXPECT_FALSE(odd.setRegistered(true));
    EXPECT_FALSE(QFile::exists(odd.entryPath()));
    EXPECT_TRUE(f.log.anyContains("❌ Cannot launch at login"));

    // A file where the folder should be: reported, not registered.
    QFile blocker(f.root.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LaunchAtLogin blocked(f.defaults, QStringLiteral("/usr/bin/halvane"), f.root.filePath("file/autostart"));
    EXPECT_FALSE(blocked.setRegistered(true));
    EXPECT_FALSE(blocked.isRegistered());
    EXPECT_TRUE(f.log.anyContains("❌ Cannot write login entry"));
}

} // namespace
