/*
 * Tests how desktop entry files and the autostart folders built from them are read.
 * DesktopEntryFile::parse reads only the [Desktop Entry] group and decodes its escapes.
 * AutostartEntries scans folders given in priority order and keeps application entries that are
 * neither hidden nor switched off, naming each by its Name key or, failing that, its file's base
 * name. A user's file hides a system file of the same name, and OnlyShowIn and NotShowIn are
 * matched against the desktop names passed in. The default folders and desktop names come from XDG
 * environment variables, which ScopedEnv sets for the tests.
 */
#include "platform/linux/autostart_entries.h"
#include "support/scoped_env.h"
#include "platform/linux/desktop_entry_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

TEST(DesktopEntryFileTest, ReadsTheMainGroupWithEscapes) {
    // Spaces around '=' are trimmed, and the first definition of a key wins. Name[de] is a
    // different key from Name. Keys after another group header are not read, so Exec, which
    // appears only in the action group, has no value.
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

    // A file without the main group, binary bytes and a missing path all give no entry rather than
    // an empty one.
    EXPECT_FALSE(DesktopEntryFile::parse("Name=No group\n"));
    EXPECT_FALSE(DesktopEntryFile::parse(QByteArray("\0\xff\xfe garbage", 12)));
    EXPECT_FALSE(DesktopEntryFile::read("/nonexistent/x.desktop"));
}

// The expected names follow file-name order (a- before b-), not Name order or write order.
// f-unnamed has no Name, so its base name without .desktop is used.
TEST(AutostartEntriesTest, NamesTheEnabledApplicationEntriesInFileOrder) {
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &contents) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    // Of the files below, these are left out: Hidden=true, X-GNOME-Autostart-enabled=false,
    // Type=Link, a .txt file, unparseable contents, and a folder whose name ends in .desktop.
    write("b-signal.desktop", "[Desktop Entry]\nType=Application\nName=Signal\nExec=signal-desktop\n");
    write("a-dropbox.desktop", "[Desktop Entry]\nType=Application\nName=Dropbox\n");
    write("c-hidden.desktop", "[Desktop Entry]\nType=Application\nName=Removed\nHidden=true\n");
    write("d-off.desktop", "[Desktop Entry]\nType=Application\nName=Off\nX-GNOME-Autostart-enabled=false\n");
    write("e-link.desktop", "[Desktop Entry]\nType=Link\nName=Link\n");
    write("f-unnamed.desktop", "[Desktop Entry]\nType=Application\n");
    write("g-notes.txt", "[Desktop Entry]\nType=Application\nName=Not an entry\n");
    write("h-broken.desktop", "garbage");
    QDir(dir.path()).mkdir("i-folder.desktop");

    const AutostartEntries entries(QStringList{dir.path()});
    EXPECT_EQ(entries.names(), (QStringList{"Dropbox", "Signal", "f-unnamed"}));
    // loginItems pairs each file name with its display name in the same order, so index 1 is the
    // Signal file.
    EXPECT_EQ(entries.loginItems().value(1), (LoginItems::Item{"b-signal.desktop", "Signal"}));

    // A folder that does not exist gives no names rather than an error.
    EXPECT_TRUE(AutostartEntries(QStringList{dir.filePath("missing")}).names().isEmpty());
}

void writeFile(const QString &path, const QByteArray &contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

TEST(AutostartEntriesTest, UsersEntriesReplaceTheSystemsAndTheDesktopDecides) {
    QTemporaryDir user;
    QTemporaryDir system;
    // Builds a minimal application entry with the given Name, with any extra lines appended after
    // it.
    const auto entry = [](const char *name, const char *extra = "") {
        return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\n" + extra;
    };
    writeFile(system.filePath("org.gnome.Software.desktop"), entry("Software"));
    writeFile(system.filePath("tracker.desktop"), entry("Tracker"));
    writeFile(user.filePath("tracker.desktop"), entry("Tracker", "Hidden=true\n")); // the user switched it off
    writeFile(system.filePath("gnome-only.desktop"), entry("GNOME Only", "OnlyShowIn=GNOME;Unity;\n"));
    writeFile(system.filePath("not-kde.desktop"), entry("Not on KDE", "NotShowIn=KDE;\n"));
    writeFile(user.filePath("signal.desktop"), entry("Signal", "X-GNOME-Autostart-enabled=true\n"));
    writeFile(system.filePath("signal.desktop"), entry("System Signal")); // hidden by the user's copy

    // With no desktop names, OnlyShowIn entries are left out and NotShowIn entries are kept. A
    // matching name counts wherever it sits in the list, but a name in a different letter case
    // does not match.
    const struct {
        QStringList desktops;
        QStringList expected;
    } cases[] = {
        {{}, {"Not on KDE", "Signal", "Software"}},
        {{"GNOME"}, {"GNOME Only", "Not on KDE", "Signal", "Software"}},
        {{"ubuntu", "GNOME"}, {"GNOME Only", "Not on KDE", "Signal", "Software"}},
        {{"KDE"}, {"Signal", "Software"}},
        {{"gnome"}, {"Not on KDE", "Signal", "Software"}}, // desktop names are compared exactly
    };
    for (const auto &c : cases) {
        // The desktop names are passed explicitly, so the environment's XDG_CURRENT_DESKTOP plays
        // no part in these cases.
        const AutostartEntries entries({user.path(), system.path()}, c.desktops);
        QStringList names;
        for (const auto &e : entries.entries())
            names << e.name;
        // The names are sorted before comparing, because the order of the entries is checked
        // separately below.
        names.sort();
        EXPECT_EQ(names, c.expected) << c.desktops.join(':').toStdString();
    }
    const AutostartEntries gnome({user.path(), system.path()}, {"GNOME"});
    // The first entry is gnome-only.desktop from the system folder, ahead of the user's
    // signal.desktop. So entries from both folders come out in one file-name order rather than
    // folder by folder, and each records its file name.
    EXPECT_EQ(gnome.entries().first(), (AutostartEntries::Entry{"gnome-only.desktop", "GNOME Only"}));
    EXPECT_TRUE(gnome.entries().contains(AutostartEntries::Entry{"org.gnome.Software.desktop", "Software"}));
}

// defaultDirectories puts XDG_CONFIG_HOME/autostart first, then appends /autostart to each
// absolute entry of XDG_CONFIG_DIRS. The relative entry is dropped, and an empty XDG_CONFIG_DIRS
// falls back to /etc/xdg.
TEST(AutostartEntriesTest, DefaultDirectoriesFollowTheBaseDirectoryVariables) {
    const ScopedEnv home("XDG_CONFIG_HOME", "/home/u/.config");
    {
        const ScopedEnv dirs("XDG_CONFIG_DIRS", "/etc/xdg/xdg-ubuntu:relative/dir:/etc/xdg");
        EXPECT_EQ(AutostartEntries::defaultDirectories(),
                  (QStringList{"/home/u/.config/autostart", "/etc/xdg/xdg-ubuntu/autostart", "/etc/xdg/autostart"}));
    }
    {
        const ScopedEnv dirs("XDG_CONFIG_DIRS", "");
        EXPECT_EQ(AutostartEntries::defaultDirectories(),
                  (QStringList{"/home/u/.config/autostart", "/etc/xdg/autostart"}));
    }
    // currentDesktopNames splits XDG_CURRENT_DESKTOP on colons and keeps the order.
    const ScopedEnv desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    EXPECT_EQ(AutostartEntries::currentDesktopNames(), (QStringList{"ubuntu", "GNOME"}));
}

TEST(AutostartEntriesTest, TheLoginItemsAreReadFromTheUsersAndTheSystemsAutostartDirs) {
    QTemporaryDir config;
    QTemporaryDir systemConfig;
    const ScopedEnv systemDirs("XDG_CONFIG_DIRS", QFile::encodeName(systemConfig.path()));
    // The previous value is null when the variable was unset, which decides at the end whether to
    // unset it or put it back.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    writeFile(systemConfig.filePath("autostart/dropbox.desktop"), "[Desktop Entry]\nType=Application\nName=Dropbox\n");
    QDir(config.path()).mkpath("autostart");
    QFile file(config.filePath("autostart/signal.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Signal\n");
    file.close();

    // The default constructor reads the XDG variables itself. The system folder's dropbox comes
    // before the user folder's signal, consistent with one file-name order.
    const AutostartEntries fromEnvironment;
    // Reading through the LoginItems base reference checks that the interface returns the same
    // list.
    const LoginItems &items = fromEnvironment;
    EXPECT_EQ(items.loginItems(),
              (QList<LoginItems::Item>{{"dropbox.desktop", "Dropbox"}, {"signal.desktop", "Signal"}}));

    if (previous.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previous);
}

} // namespace
