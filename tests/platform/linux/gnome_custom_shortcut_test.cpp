#include "platform/linux/gio_library.h"
#include "platform/linux/gnome_custom_shortcut.h"
#include "support/log_capture.h"
#include "support/mapped_libraries.h"
#include "support/qt_printers.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

const QString customPath = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");

// GNOME's real schemas over GLib's keyfile back end in a private config folder: nothing reaches the user's dconf.
// The back end is chosen once per process, so every test of this program shares the one folder.
class GnomeShortcutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir config;
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }

    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
            GTEST_SKIP() << "gsettings is not installed (package libglib2.0-bin)";
        // Asked of the tool: settings opened here would load the back end before the test writes the user's own.
        if (!gsettings({"list-relocatable-schemas"}).split(u'\n').contains(GnomeCustomShortcut::entrySchema))
            GTEST_SKIP() << "GNOME's media-keys schemas are not installed (package gnome-settings-daemon-common)";
    }

    // What another program (GNOME's settings, the user's) reads and writes, through the command-line tool.
    static QString gsettings(const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("gsettings"), arguments);
        process.waitForFinished(10000);
        EXPECT_EQ(process.exitCode(), 0) << arguments.join(u' ').toStdString()
                                         << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    static QString entry(const QString &name) {
        return GnomeCustomShortcut::entrySchema + u':' + customPath + name + u'/';
    }
    static QString get(const QString &name, const QString &key) { return gsettings({"get", entry(name), key}); }
    static QString list() { return gsettings({"get", GnomeCustomShortcut::listSchema, GnomeCustomShortcut::listKey}); }
};

TEST_F(GnomeShortcutTest, AddReRecordRemoveLeaveTheUsersOwnShortcutsExactlyAsTheyWere) {
    // The user's own shortcuts, as GNOME's settings write them.
    const QString users = QStringLiteral("['%1custom0/', '%1custom1/']").arg(customPath);
    gsettings({"set", GnomeCustomShortcut::listSchema, GnomeCustomShortcut::listKey, users});
    const QStringList keys{"name", "command", "binding"};
    const QList<QStringList> own{{"Terminal", "gnome-terminal", "<Super>t"},
                                 {"Screenshot to 'files'", "sh -c 'gnome-screenshot -f ~/shot.png'", "<Control>Print"}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            gsettings({"set", entry(QStringLiteral("custom%1").arg(i)), keys[k], own[i][k]});
    QStringList before;
    for (int i = 0; i < 2; ++i)
        for (const QString &key : keys)
            before << get(QStringLiteral("custom%1").arg(i), key);

    LogCapture log;
    GnomeCustomShortcut gnome("ubuntu:GNOME");
    ASSERT_TRUE(gnome.isAvailable());
    EXPECT_EQ(gnome.binding(), std::nullopt);

    // Added: appended after the user's, read back by another program.
    ASSERT_TRUE(
        gnome.set("Halvane Quick Start", "halvane --quick-start", {Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));
    EXPECT_EQ(list(), QStringLiteral("['%1custom0/', '%1custom1/', '%1halvane/']").arg(customPath));
    EXPECT_EQ(get("halvane", "name"), "'Halvane Quick Start'");
    EXPECT_EQ(get("halvane", "command"), "'halvane --quick-start'");
    EXPECT_EQ(get("halvane", "binding"), "'<Shift><Alt>f'");
    EXPECT_EQ(gnome.binding(), (DesktopKeyboardShortcut::Binding{
                                   "Halvane Quick Start", "halvane --quick-start",
                                   KeyChord{Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}, "Shift+Alt+F"}));

    // Recorded anew: changed in place, listed once.
    ASSERT_TRUE(
        gnome.set("Halvane Quick Start", "halvane --quick-start", {Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier}));
    EXPECT_EQ(list(), QStringLiteral("['%1custom0/', '%1custom1/', '%1halvane/']").arg(customPath));
    EXPECT_EQ(get("halvane", "binding"), "'<Control><Super>k'");

    // Changed in GNOME's settings: followed.
    QSignalSpy changed(&gnome, &DesktopKeyboardShortcut::changed);
    gsettings({"set", entry("halvane"), "binding", "<Super>F5"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
    ASSERT_TRUE(gnome.binding().has_value());
    EXPECT_EQ(gnome.binding()->keysText, QStringLiteral("Super+F5"));
    EXPECT_EQ(gnome.binding()->chord, std::nullopt); // F5 is not a key the recorder takes

    // Removed: the list is the user's again, and nothing of ours stays.
    ASSERT_TRUE(gnome.remove());
    EXPECT_EQ(list(), users);
    EXPECT_EQ(gnome.binding(), std::nullopt);
    for (const QString &key : keys)
        EXPECT_EQ(get("halvane", key), "''") << key.toStdString();
    QStringList after;
    for (int i = 0; i < 2; ++i)
        for (const QString &key : keys)
            after << get(QStringLiteral("custom%1").arg(i), key);
    EXPECT_EQ(after, before);
    EXPECT_EQ(log.lines(), QStringList());
}

// An entry is ours only by its command: the user's own shortcut that happens to sit at ".../halvane/" is never read
// as Halvane's, rewritten or removed; ours goes to the next free path.
TEST_F(GnomeShortcutTest, TheUsersOwnEntryNamedHalvaneIsNeverTakenOver) {
    // Written by another program, the list last: once this process has seen the list, it has seen the entry too.
    GnomeCustomShortcut watcher("GNOME");
    const QString users = QStringLiteral("['%1custom0/', '%1halvane/']").arg(customPath);
    const QStringList keys{"name", "command", "binding"};
    const QStringList own{"halvane", "notify-send 'Halvane time'", "<Super>h"};
    for (int k = 0; k < 3; ++k)
        gsettings({"set", entry("halvane"), keys[k], own[k]});
    gsettings({"set", GnomeCustomShortcut::listSchema, GnomeCustomShortcut::listKey, users});
    // Seen as the user's: ours would go to the next path.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.path() == customPath + "halvane-2/"; }, 5000));
    const auto usersEntry = [&] {
        QStringList values;
        for (const QString &key : keys)
            values << get("halvane", key);
        return values;
    };
    const QStringList before = usersEntry();

    LogCapture log;
    GnomeCustomShortcut gnome("GNOME");
    ASSERT_TRUE(gnome.isAvailable());
    EXPECT_EQ(gnome.binding(), std::nullopt) << "the user's entry is not reported as ours";

    ASSERT_TRUE(gnome.set("Halvane Quick Start", "'/opt/my apps/halvane' --quick-start", {Qt::Key_F, Qt::AltModifier}));
    EXPECT_EQ(list(), QStringLiteral("['%1custom0/', '%1halvane/', '%1halvane-2/']").arg(customPath));
    EXPECT_EQ(usersEntry(), before);
    EXPECT_EQ(get("halvane-2", "command"), "\"'/opt/my apps/halvane' --quick-start\"");
    EXPECT_EQ(gnome.path(), customPath + "halvane-2/");
    ASSERT_TRUE(gnome.binding().has_value());
    EXPECT_EQ(gnome.binding()->keysText, QStringLiteral("Alt+F"));

    // Recorded anew: ours is found again (by a fresh reader too) and changed in place.
    GnomeCustomShortcut later("GNOME");
    ASSERT_TRUE(later.set("Halvane Quick Start", "halvane --quick-start", {Qt::Key_K, Qt::AltModifier}));
    EXPECT_EQ(list(), QStringLiteral("['%1custom0/', '%1halvane/', '%1halvane-2/']").arg(customPath));
    EXPECT_EQ(get("halvane-2", "binding"), "'<Alt>k'");
    EXPECT_EQ(usersEntry(), before);

    // Turned off: only ours goes; a second removal finds nothing of ours and touches nothing.
    ASSERT_TRUE(later.remove());
    EXPECT_EQ(list(), users);
    EXPECT_EQ(usersEntry(), before);
    ASSERT_TRUE(later.remove());
    EXPECT_EQ(list(), users);
    EXPECT_EQ(usersEntry(), before);
    EXPECT_EQ(later.binding(), std::nullopt);

    // A command that is not our quick start is never written.
    EXPECT_FALSE(gnome.set("Halvane Quick Start", "notify-send hi", {Qt::Key_F, Qt::AltModifier}));
    EXPECT_EQ(list(), users);
    EXPECT_EQ(log.lines(), QStringList{"⚠️ Only Halvane's quick start goes into GNOME's keyboard shortcuts"});

    // The user's entry left the list (and so GNOME's use): still theirs, never written while it holds values.
    QSignalSpy seen(&gnome, &DesktopKeyboardShortcut::changed);
    gsettings({"set", GnomeCustomShortcut::listSchema, GnomeCustomShortcut::listKey,
               QStringLiteral("['%1custom0/']").arg(customPath)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 5000));
    GnomeCustomShortcut third("GNOME");
    ASSERT_TRUE(third.set("Halvane Quick Start", "halvane --quick-start", {Qt::Key_F, Qt::AltModifier}));
    EXPECT_EQ(list(), QStringLiteral("['%1custom0/', '%1halvane-2/']").arg(customPath));
    EXPECT_EQ(usersEntry(), before);
    ASSERT_TRUE(third.remove());
    for (const QString &key : keys)
        gsettings({"reset", entry("halvane"), key});
}

// Ours left outside the list (another program rewrote the list, or a removal was cut short): it is still ours, so
// the next add takes its place up again rather than pass over it, and a removal clears it.
TEST_F(GnomeShortcutTest, OurEntryLeftOutsideTheListIsTakenUpAgainAndCleared) {
    GnomeCustomShortcut gnome("GNOME");
    ASSERT_TRUE(gnome.isAvailable());
    QSignalSpy changed(&gnome, &DesktopKeyboardShortcut::changed);
    const QString others = list();
    ASSERT_TRUE(gnome.set("Halvane Quick Start", "halvane --quick-start", {Qt::Key_F, Qt::AltModifier}));
    const QString ours = gnome.path();
    const QString name = ours.mid(customPath.size()).chopped(1);
    const auto unlistOurs = [&] {
        changed.clear();
        gsettings({"set", GnomeCustomShortcut::listSchema, GnomeCustomShortcut::listKey, others});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
        ASSERT_EQ(gnome.binding(), std::nullopt);
        ASSERT_EQ(get(name, "command"), "'halvane --quick-start'"); // left behind
    };

    unlistOurs();
    ASSERT_TRUE(gnome.set("Halvane Quick Start", "halvane --quick-start", {Qt::Key_K, Qt::AltModifier}));
    EXPECT_EQ(gnome.path(), ours);
    EXPECT_TRUE(list().contains(ours));
    EXPECT_EQ(get(name, "binding"), "'<Alt>k'");
    EXPECT_EQ(get(name + "-2", "command"), "''"); // nothing went to the next place

    unlistOurs();
    ASSERT_TRUE(gnome.remove());
    for (const char *key : {"name", "command", "binding"})
        EXPECT_EQ(get(name, QLatin1String(key)), "''") << key;
    EXPECT_EQ(list(), others);
}

TEST(GnomeQuickStartCommand, OnlyAProgramNamedHalvaneWithTheQuickStartOptionIsOurs) {
    for (const char *ours : {"halvane --quick-start", "/usr/bin/halvane --quick-start",
                             "'/opt/my apps/halvane' --quick-start", "'/opt/it'\\''s/halvane' --quick-start"})
        EXPECT_TRUE(GnomeCustomShortcut::isQuickStartCommand(QString::fromUtf8(ours))) << ours;
    for (const char *theirs : {"halvane", "notify-send halvane", "myhalvane --quick-start", "halvane --quick-start-x",
                               "/usr/bin/halvane-other --quick-start", ""})
        EXPECT_FALSE(GnomeCustomShortcut::isQuickStartCommand(QString::fromUtf8(theirs))) << theirs;
}

TEST_F(GnomeShortcutTest, OffGnomeNothingIsOpenedOrWritten) {
    const QString listed = list();
    const bool openedBefore = GioLibrary::isOpen(); // by an earlier case, where several run in one process
    GnomeCustomShortcut kde("KDE");
    if (!openedBefore) {
        EXPECT_FALSE(GioLibrary::isOpen());
        EXPECT_FALSE(test::isMapped("libgio-2.0"));
    }
    EXPECT_FALSE(kde.isAvailable());
    EXPECT_FALSE(kde.set("Halvane Quick Start", "halvane --quick-start", {Qt::Key_F, Qt::AltModifier}));
    EXPECT_FALSE(kde.remove());
    EXPECT_EQ(list(), listed);
    EXPECT_FALSE(GnomeCustomShortcut::isGnome(""));
    EXPECT_TRUE(GnomeCustomShortcut::isGnome("GNOME-Classic:GNOME"));
}

TEST(GnomeAccelerator, WrittenAndReadBackAsGnomeDoes) {
    struct Case {
        KeyChord chord;
        QString accelerator;
        QString shown;
    };
    const Case cases[] = {
        {{Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}, "<Shift><Alt>f", "Shift+Alt+F"},
        {{Qt::Key_Space, Qt::ControlModifier | Qt::MetaModifier}, "<Control><Super>space", "Ctrl+Super+Space"},
        {{Qt::Key_Up, Qt::ShiftModifier}, "<Shift>Up", "Shift+Up"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GnomeCustomShortcut::acceleratorFor(c.chord), c.accelerator);
        EXPECT_EQ(GnomeCustomShortcut::chordFrom(c.accelerator), c.chord);
        EXPECT_EQ(GnomeCustomShortcut::keysTextFor(c.accelerator), c.shown);
    }
    // Other spellings GNOME reads; keys or modifiers the recorder cannot take have no chord but are still shown.
    EXPECT_EQ(GnomeCustomShortcut::chordFrom("<Primary><Mod1>K"),
              (KeyChord{Qt::Key_K, Qt::ControlModifier | Qt::AltModifier}));
    EXPECT_EQ(GnomeCustomShortcut::chordFrom("<Hyper>k"), std::nullopt);
    EXPECT_EQ(GnomeCustomShortcut::keysTextFor("<Alt><Hyper>Print"), "Alt+Hyper+Print");
    EXPECT_EQ(GnomeCustomShortcut::keysTextFor(""), QString());
    EXPECT_EQ(GnomeCustomShortcut::acceleratorFor({Qt::Key_F5, Qt::AltModifier}), QString());
}

} // namespace
