#include "platform/linux/autostart_entries.h"
#include "platform/linux/desktop_entry_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

TEST(DesktopEntryFileTest, ReadsTheMainGroupWithEscapes) {
    const auto entry = DesktopEntryFile::parse("# comment\n"
                                               "[Desktop Entry]\n"
                                               "Type = Application\n"
                                               "Name=Two\\sWords\\\\and\\ttab\n"
                                               "Name[de]=Zwei\n"
                                               "Name=Second definition ignored\n"
                                               "Hidden=true\n"
                                               "[Desktop Action new]\n"
                                               "Name=Action\n"
                                               "Exec=other\n");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isApplication());
    EXPECT_EQ(entry->value("Name"), QStringLiteral("Two Words\\and\ttab"));
    EXPECT_FALSE(entry->value("Exec"));
    EXPECT_TRUE(entry->isTrue("Hidden"));
    EXPECT_FALSE(entry->isTrue("NoDisplay"));

    EXPECT_FALSE(DesktopEntryFile::parse("Name=No group\n"));
    EXPECT_FALSE(DesktopEntryFile::parse(QByteArray("\0\xff\xfe garbage", 12)));
    EXPECT_FALSE(DesktopEntryFile::read("/nonexistent/x.desktop"));
}

TEST(AutostartEntriesTest, NamesTheEnabledApplicationEntriesInFileOrder) {
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &contents) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    write("b-signal.desktop", "[Desktop Entry]\nType=Application\nName=Signal\nExec=signal-desktop\n");
    write("a-dropbox.desktop", "[Desktop Entry]\nType=Application\nName=Dropbox\n");
    write("c-hidden.desktop", "[Desktop Entry]\nType=Application\nName=Removed\nHidden=true\n");
    write("d-off.desktop", "[Desktop Entry]\nType=Application\nName=Off\nX-GNOME-Autostart-enabled=false\n");
    write("e-link.desktop", "[Desktop Entry]\nType=Link\nName=Link\n");
    write("f-unnamed.desktop", "[Desktop Entry]\nType=Application\n");
    write("g-notes.txt", "[Desktop Entry]\nType=Application\nName=Not an entry\n");
    write("h-broken.desktop", "garbage");
    QDir(dir.path()).mkdir("i-folder.desktop");

    const AutostartEntries entries(dir.path());
    EXPECT_EQ(entries.names(), (QStringList{"Dropbox", "Signal", "f-unnamed"}));
    const ScriptValue value = entries.loginItemNames();
    ASSERT_EQ(value.type, ScriptValue::Type::List);
    ASSERT_EQ(value.items.size(), 3);
    EXPECT_EQ(value.items[1].stringValue(), QStringLiteral("Signal"));

    EXPECT_TRUE(AutostartEntries(dir.filePath("missing")).names().isEmpty());
}

TEST(AutostartEntriesTest, AnswersOnlyTheLoginItemQueryFromTheUsersAutostartDir) {
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QDir(config.path()).mkpath("autostart");
    QFile file(config.filePath("autostart/signal.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Signal\n");
    file.close();

    const auto answer = AutostartEntries::answerLoginItemsQuery(AutostartEntries::loginItemNamesQuery());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, ScriptOutcome::Kind::Succeeded);
    EXPECT_EQ(answer->value, ScriptValue::fromList({ScriptValue::fromText("Signal")}));
    EXPECT_FALSE(AutostartEntries::answerLoginItemsQuery("tell application \"System Events\" to get name"));

    if (previous.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previous);
}

} // namespace
