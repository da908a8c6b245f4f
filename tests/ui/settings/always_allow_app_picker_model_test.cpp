/*
 * Tests AlwaysAllowAppPickerModel, which gathers apps from a workspace of running apps and from
 * folders of desktop entries, filters them by search text, stores added identifiers in user
 * defaults and reports which identifiers count as allowed. A fixture creates a temporary tree with
 * "user" and "system" folders, writes entries into them, registers running apps in an in-memory
 * workspace and captures log lines. Each test builds a picker over the fixture's defaults,
 * workspace and folder list. Where it needs rows, it calls loadInstalledApps first, then checks
 * the rows, the stored strings, the signals or the log.
 */
#include "support/in_memory_user_defaults.h"
#include "support/in_memory_workspace.h"
#include "support/log_capture.h"
#include "ui/settings/always_allow_app_picker_model.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Info = AlwaysAllowAppPickerModel::InstalledAppInfo;

namespace halvane {
// Google Test looks this overload up by argument-dependent lookup, so it must sit in the type's
// namespace; failed comparisons then print rows as "name (id)" instead of raw bytes.
void PrintTo(const AlwaysAllowAppPickerModel::InstalledAppInfo &a, std::ostream *os) {
    *os << a.name.toStdString() << " (" << a.appId.toStdString() << ")";
}
} // namespace halvane

namespace {

// The picker keeps added identifiers here as one comma-separated string, as the adding test
// checks.
const QString appsKey = QStringLiteral("alwaysAllowedApps");

struct PickerFixture {
    PickerFixture() {
        QDir(root.path()).mkpath("user");
        QDir(root.path()).mkpath("system");
    }
    // Writes the body untouched, so tests can also create malformed files and files that are not
    // desktop entries.
    void entry(const QString &dir, const QString &fileName, const QByteArray &body) {
        QFile file(root.filePath(dir + "/" + fileName));
        file.open(QIODevice::WriteOnly);
        file.write(body);
    }
    // Builds the smallest Application entry with Name and Exec; the extra text is appended after
    // Exec, e.g. a NoDisplay=true line or a localised Name line.
    void app(const QString &dir, const QString &id, const QString &name, const QByteArray &extra = {}) {
        entry(dir, id + ".desktop", "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=x\n" + extra);
    }
    void running(qint32 pid, const QString &id, const QString &name,
                 ActivationPolicy policy = ActivationPolicy::regular) {
        RunningApp a;
        a.pid = pid;
        a.appId = id;
        a.localizedName = name;
        a.activationPolicy = policy;
        workspace.add(a);
    }
    // "missing" is never created, which produces the "Cannot read directory" log line. The order
    // matters: when an identifier appears in two folders, the earlier folder's copy wins ("zeta"
    // over "Zeta from the system").
    QStringList dirs() const { return {root.filePath("user"), root.filePath("missing"), root.filePath("system")}; }
    QStringList ids(const QList<Info> &apps) const {
        QStringList out;
        for (const Info &a : apps)
            out << a.appId;
        return out;
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir root;
    InMemoryUserDefaults defaults;
    InMemoryWorkspace workspace;
    LogCapture log;
};

// Prohibited, own-id and duplicate running copies drop out, and so do "other.halvane", the
// NoDisplay entry, the Link entry and unparsable files. A running app's name replaces its
// installed entry's name. The plain Name is used, not Name[xx]. Sorting ignores letter case:
// alpha, Text Editor, Tray Agent, zeta, Zeta.
TEST(AlwaysAllowAppPickerModelTest, RunningAndInstalledAppsOnceEachSortedByName) {
    PickerFixture f;
    f.workspace.ownAppId = QStringLiteral("halvane");
    f.running(1, "org.gnome.TextEditor", "Text Editor (running)");
    f.running(2, "agent.tray", "Tray Agent", ActivationPolicy::accessory);
    f.running(3, "daemon.x", "Daemon", ActivationPolicy::prohibited);
    f.running(4, "halvane", "Halvane");
    f.running(5, "other.halvane", "My Halvane helper");
    f.running(6, "org.gnome.TextEditor", "Second copy");
    f.app("user", "org.gnome.TextEditor", "Text Editor");
    f.app("user", "b.zeta", "zeta");
    f.app("system", "a.Zeta", "Zeta");
    f.app("system", "b.zeta", "Zeta from the system"); // a later folder's copy of a seen identifier
    f.app("system", "halvane", "Halvane");
    f.app("system", "c.alpha", "alpha", "Name[xx]=Alpha localised\n");
    f.app("system", "d.hidden", "Hidden one", "NoDisplay=true\n");
    f.entry("system", "e.link.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://x\n");
    f.entry("system", "broken.desktop", "no group here");
    f.entry("system", "readme.txt", "not an entry");
    f.entry("system", "upper.DESKTOP", "[Desktop Entry]\nType=Application\nName=Upper\n");

    AlwaysAllowAppPickerModel picker(f.defaults, f.workspace, f.dirs());
    picker.loadInstalledApps();
    // Running first, then by folder; "zeta" and "Zeta" compare equal and keep the order in which they were found.
    EXPECT_EQ(picker.installedApps(), (QList<Info>{{"c.alpha", "alpha", "c.alpha", "c.alpha"},
                                                   {"org.gnome.TextEditor", "Text Editor (running)",
                                                    "org.gnome.TextEditor", "org.gnome.TextEditor"},
                                                   {"agent.tray", "Tray Agent", "agent.tray", "agent.tray"},
                                                   {"b.zeta", "zeta", "b.zeta", "b.zeta"},
                                                   {"a.Zeta", "Zeta", "a.Zeta", "a.Zeta"}}));
    // Per-folder counts take every file ending in lower-case ".desktop" before filtering. For
    // "system" that is seven: a.Zeta, b.zeta, halvane, c.alpha, d.hidden, e.link and broken.
    // readme.txt and upper.DESKTOP are not counted.
    const QStringList expectedLines{
        "📱 Running app: Text Editor (running) (org.gnome.TextEditor)",
        "📱 Running app: Tray Agent (agent.tray)",
        "📁 Scanning " + f.root.filePath("user") + ": 2 apps found",
        "📁 Cannot read directory: " + f.root.filePath("missing"),
        "📁 Scanning " + f.root.filePath("system") + ": 7 apps found",
        "⚠️ Cannot read desktop entry for: broken.desktop",
        "📱 Loaded 5 total apps",
    };
    EXPECT_EQ(f.log.lines(), expectedLines);
}

// With an empty search all three show, sorted by name: Calculator, Firefox Web Browser, Visual
// Studio Code.
TEST(AlwaysAllowAppPickerModelTest, SearchMatchesNameOrIdentifierInAnyLetterCaseUntrimmed) {
    PickerFixture f;
    f.app("user", "org.mozilla.firefox", "Firefox Web Browser");
    f.app("user", "com.visualstudio.code", "Visual Studio Code");
    f.app("user", "org.gnome.Calculator", "Calculator");
    AlwaysAllowAppPickerModel picker(f.defaults, f.workspace, f.dirs());
    picker.loadInstalledApps();
    const std::pair<const char *, QStringList> cases[] = {
        {"", {"org.gnome.Calculator", "org.mozilla.firefox", "com.visualstudio.code"}},
        {"FIREFOX", {"org.mozilla.firefox"}},
        {"studio", {"com.visualstudio.code"}},
        {"gnome", {"org.gnome.Calculator"}},
        {" web", {"org.mozilla.firefox"}},
        {" calc", {}},
        {"zzz", {}},
    };
    // SCOPED_TRACE tags any failure with the search text being tried.
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        // " web" matches because "Firefox Web Browser" has a space before "Web". " calc" finds
        // nothing because "Calculator" begins the name, so no space precedes it; the text is not
        // trimmed.
        picker.setSearchText(QString::fromUtf8(text));
        EXPECT_EQ(f.ids(picker.filteredApps()), expected);
    }
    // After filtering down to nothing with "zzz", showing again clears the search, so all three
    // rows return.
    picker.prepareForShowing(); // each showing starts with an empty search and a fresh scan
    EXPECT_EQ(picker.searchText(), "");
    EXPECT_EQ(picker.filteredApps().size(), 3);
}

// The first addition is stored alone and the second is appended after a comma. Identifiers that
// contain a comma or a newline are refused with false and leave the stored string unchanged.
// Membership is case-sensitive, so the lower-case calculator id is absent.
TEST(AlwaysAllowAppPickerModelTest, AddingWritesTheIdentifierAloneFirstThenAfterACommaAndShowsItAllowed) {
    PickerFixture f;
    AlwaysAllowAppPickerModel picker(f.defaults, f.workspace, f.dirs());
    EXPECT_TRUE(picker.allowedBundleIDs().isEmpty());
    EXPECT_TRUE(picker.addApp("org.mozilla.firefox"));
    EXPECT_EQ(f.defaults.stringValue(appsKey).value, "org.mozilla.firefox");
    EXPECT_TRUE(picker.addApp("org.gnome.Calculator"));
    EXPECT_EQ(f.defaults.stringValue(appsKey).value, "org.mozilla.firefox,org.gnome.Calculator");
    EXPECT_EQ(picker.allowedBundleIDs(), (QSet<QString>{"org.mozilla.firefox", "org.gnome.Calculator"}));
    EXPECT_FALSE(picker.allowedBundleIDs().contains("org.gnome.calculator"));
    EXPECT_FALSE(picker.addApp("a,b"));
    EXPECT_FALSE(picker.addApp("a\nb"));
    EXPECT_EQ(f.defaults.stringValue(appsKey).value, "org.mozilla.firefox,org.gnome.Calculator");
}

// An app the workspace knows by the id the presets use shows its own desktop entry's id, never that one.
TEST(AlwaysAllowAppPickerModelTest, RowsShowTheDesktopEntrysIdOrTheProgramNeverAnotherSystemsId) {
    // The alias maps the entry id "slack" to the running app's id. Slack therefore gets one row
    // that carries the running id and name, with "slack" as its fourth field. The tool has no
    // entry, so its fourth field is its executable's file name, "sometool-bin".
    PickerFixture f;
    f.workspace.desktopAliases.insert("slack", "com.tinyspeck.slackmacgap");
    f.app("system", "slack", "Slack");
    f.app("system", "org.gnome.Calculator", "Calculator");
    RunningApp slack;
    slack.pid = 9;
    slack.appId = QStringLiteral("com.tinyspeck.slackmacgap");
    slack.localizedName = QStringLiteral("Slack");
    slack.executablePath = QStringLiteral("/usr/lib/slack/slack");
    f.workspace.add(slack);
    RunningApp tool;
    tool.pid = 10;
    tool.appId = QStringLiteral("sometool");
    tool.localizedName = QStringLiteral("Some Tool");
    tool.executablePath = QStringLiteral("/opt/sometool/bin/sometool-bin");
    f.workspace.add(tool);
    AlwaysAllowAppPickerModel picker(f.defaults, f.workspace, f.dirs());
    picker.loadInstalledApps();
    EXPECT_EQ(picker.installedApps(),
              (QList<Info>{{"org.gnome.Calculator", "Calculator", "org.gnome.Calculator", "org.gnome.Calculator"},
                           {"com.tinyspeck.slackmacgap", "Slack", "com.tinyspeck.slackmacgap", "slack"},
                           {"sometool", "Some Tool", "sometool", "sometool-bin"}}));
    // Searching the id it shows finds it; the id it is stored under still does too.
    picker.setSearchText(QStringLiteral("SLACK"));
    // Upper-case "SLACK" still finds the row, since matching ignores letter case.
    EXPECT_EQ(f.ids(picker.filteredApps()), QStringList{"com.tinyspeck.slackmacgap"});
}

// What the setup allowed, and office suites while their switch is on, show as allowed here: no "Add" for them.
TEST(AlwaysAllowAppPickerModelTest, AppsAllowedByTheSetupOrTheOfficeSwitchShowAllowed) {
    // The Nautilus id comes from the setup list under "alwaysAllowedBundleIDs". The Writer entry
    // counts as allowed while "alwaysAllowMicrosoftOffice" is unset. Calculator is in neither, so
    // it stays addable.
    PickerFixture f;
    f.app("system", "org.gnome.Nautilus", "Files");
    f.app("system", "libreoffice-writer", "LibreOffice Writer");
    f.app("system", "org.gnome.Calculator", "Calculator");
    f.defaults.setValue(QStringLiteral("alwaysAllowedBundleIDs"), QStringList{QStringLiteral("org.gnome.Nautilus")});
    AlwaysAllowAppPickerModel picker(f.defaults, f.workspace, f.dirs());
    picker.loadInstalledApps();
    EXPECT_EQ(picker.allowedBundleIDs(), (QSet<QString>{"org.gnome.Nautilus", "libreoffice-writer"}));
    QSignalSpy changed(&picker, &AlwaysAllowAppPickerModel::allowedChanged);
    // Turning the office switch off emits allowedChanged exactly once and removes the Writer id
    // from the allowed set.
    f.defaults.setValue(QStringLiteral("alwaysAllowMicrosoftOffice"), false);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(picker.allowedBundleIDs(), QSet<QString>{"org.gnome.Nautilus"});
}

// installedAppNames is static and reads the folders and workspace on each call. The earlier
// folder's name wins for a duplicated id, so the map holds two names.
TEST(AlwaysAllowAppPickerModelTest, NamesOfInstalledAppsForTheChips) {
    PickerFixture f;
    f.app("user", "org.mozilla.firefox", "Firefox");
    f.app("system", "org.mozilla.firefox", "Firefox (system)");
    f.app("system", "org.gnome.Calculator", "Calculator");
    const auto names = AlwaysAllowAppPickerModel::installedAppNames(f.workspace, f.dirs());
    EXPECT_EQ(names.value("org.mozilla.firefox"), "Firefox");
    EXPECT_EQ(names.value("org.gnome.Calculator"), "Calculator");
    EXPECT_EQ(names.size(), 2);
    // A running app without an entry is an app of this system too.
    f.running(3, "sometool", "Some Tool");
    // Called again after registering a running app that has no entry: that app's localised name
    // now appears under its identifier.
    EXPECT_EQ(AlwaysAllowAppPickerModel::installedAppNames(f.workspace, f.dirs()).value("sometool"), "Some Tool");
}

} // namespace
