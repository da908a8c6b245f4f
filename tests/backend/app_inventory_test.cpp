/*
 * Tests the inventory that names the user's apps and gives each one of eight kinds. A kind comes
 * first from a row of the desktop-category table and otherwise from keywords in the app's name or
 * identifier; a stored "gaming" reads as "entertainment". AppInventoryTest writes desktop entries
 * into a user folder and a system folder, passed in that order together with a folder that does
 * not exist, and pairs them with a fake workspace of running apps and an in-memory list of login
 * items. From these the inventory lists running apps, installed apps, both merged by identifier,
 * and the apps that start at login.
 */
#include "backend/ai_task_analyzer.h"
#include "backend/app_inventory.h"
#include "support/fake_inventory_workspace.h"
#include "support/in_memory_login_items.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gmock/gmock.h>

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

namespace halvane {
// Lets gtest print an app on failure as its id, quoted name, kind and desktop categories joined by
// ';'.
inline void PrintTo(const InstalledApp &app, std::ostream *os) {
    *os << app.appId.toStdString() << " \"" << app.name.toStdString() << "\" " << app.category.toStdString() << " ["
        << app.desktopCategories.join(QLatin1Char(';')).toStdString() << "]";
}
} // namespace halvane

using namespace halvane;
using halvane::test::FakeInventoryWorkspace;
using halvane::test::InMemoryLoginItems;

namespace {

// Keep the list's order, so comparing them checks sorting as well as content.
QStringList names(const QList<InstalledApp> &apps) {
    QStringList out;
    for (const InstalledApp &app : apps)
        out.append(app.name);
    return out;
}

QStringList ids(const QList<InstalledApp> &apps) {
    QStringList out;
    for (const InstalledApp &app : apps)
        out.append(app.appId);
    return out;
}

// Without desktop categories that map, the keywords decide.
TEST(AppInventoryCategoryTest, FirstMatchingListDecidesByNameOrIdentifier) {
    // Keywords match in any letter case and inside words, lists are tried in a fixed order so the
    // first list with a match wins, an identifier alone can decide, and no match at all, even for
    // empty text, gives "productivity".
    struct Case {
        const char *appId;
        const char *name;
        const char *category;
    };
    const Case cases[] = {
        {"com.microsoft.Word", "Microsoft Word", "writing"},
        {"org.example.vault", "Password Vault", "writing"}, // no word boundaries
        {"com.apple.TV", "TV", "entertainment"},
        {"org.example.tvguide", "Guide", "entertainment"},
        {"com.microsoft.teams", "Microsoft Teams TV", "communication"}, // earlier list wins
        {"com.tinyspeck.slackmacgap", "Workspace", "communication"},    // identifier alone
        {"org.gnome.Terminal", "Terminal", "coding"},
        {"com.google.AndroidStudio", "Android Studio", "coding"},
        {"com.apple.Preview", "Preview", "design"},
        {"org.mozilla.firefox", "Firefox Web Browser", "browser"},
        {"org.gnome.Settings", "Settings", "system"},
        {"org.gnome.Calculator", "Calculator", "productivity"},
        {"", "", "productivity"},
        {"COM.APPLE.DT.XCODE", "XCODE", "coding"},
        {"org.example.notes", "Apple Notes", "writing"},
        {"org.gnome.Evolution", "Evolution Mail", "communication"},
    };
    // Each case runs twice, the second time with categories that have no row, which must change
    // nothing.
    for (const Case &c : cases) {
        EXPECT_EQ(AppInventory::categorizeApp(c.appId, c.name).toStdString(), c.category) << c.appId << " / " << c.name;
        // Categories that name no row leave the keywords to decide.
        EXPECT_EQ(AppInventory::categorizeApp(c.appId, c.name, {"GTK", "GNOME", "Qt", "X-Vendor-Thing"}).toStdString(),
                  c.category)
            << c.appId << " / " << c.name;
    }
}

// One case per row of the desktop category table, each a real app's entry: the row decides over the keywords
// (every name here would guess otherwise) and over the broader categories listed beside it.
TEST(AppInventoryCategoryTest, EachDesktopCategoryRowDecidesBeforeBroaderOnesAndTheKeywords) {
    // Each case picks a name whose keywords would give another kind, and the loop checks that, so
    // a pass proves the row decided. The categories also list broader rows beside the deciding
    // one, such as Network before Game.
    struct Case {
        const char *row;
        const char *appId;
        const char *name;
        const char *categories;
        const char *category;
    };
    const Case cases[] = {
        {"Game", "com.valvesoftware.Steam", "Steam", "Network;FileTransfer;Game;", "entertainment"},
        {"Chat", "org.example.Notes", "Team Notes Chat", "Utility;Chat;", "communication"},
        {"InstantMessaging", "org.example.Office", "Office Talk", "Office;InstantMessaging;", "communication"},
        {"IRCClient", "io.github.Halloy", "Halloy Code", "Utility;IRCClient;", "communication"},
        {"VideoConference", "org.jitsi.Meet", "Jitsi TV", "AudioVideo;Video;VideoConference;", "communication"},
        {"Telephony", "org.gnome.Calls", "Calls Music", "AudioVideo;Telephony;", "communication"},
        {"Email", "org.example.Writer", "Writer Post", "GNOME;GTK;Office;Email;Calendar;", "communication"},
        {"WebBrowser", "org.example.Notes", "Notes Reader", "Network;WebBrowser;", "browser"},
        {"IDE", "dev.zed.Zed", "Zed Notes", "Utility;TextEditor;Development;IDE;", "coding"},
        {"Development", "org.gnome.Builder", "Builder Notes", "GNOME;GTK;Development;TextEditor;", "coding"},
        {"TerminalEmulator", "org.gnome.Console", "Console Settings", "GNOME;GTK;System;TerminalEmulator;", "coding"},
        {"AudioVideoEditing", "org.kde.kdenlive", "Kdenlive TV", "Qt;KDE;AudioVideo;Video;AudioVideoEditing;",
         "design"},
        {"Graphics", "org.gnome.Evince", "Document Notes", "GNOME;GTK;Office;Viewer;Graphics;2DGraphics;", "design"},
        {"WordProcessor", "org.example.Draft", "Draft Browser", "Office;WordProcessor;", "writing"},
        {"TextEditor", "org.gnome.gedit", "Text Settings", "GNOME;GTK;Utility;TextEditor;", "writing"},
        {"FileManager", "org.gnome.Nautilus", "Files Music", "GNOME;GTK;Utility;Core;FileManager;", "system"},
        {"Settings", "org.pulseaudio.pavucontrol", "Volume Music", "AudioVideo;Audio;Mixer;GTK;Settings;", "system"},
        {"System", "org.gnome.SystemMonitor", "Monitor TV", "GNOME;GTK;System;Monitor;Utility;", "system"},
        {"Player", "org.example.Browser", "Browser Player", "Network;Player;", "entertainment"},
        {"TV", "io.github.Hypnotix", "Hypnotix Notes", "Network;TV;", "entertainment"},
        {"Video", "org.example.Tube", "Tube Browser", "Network;Video;", "entertainment"},
        {"Audio", "de.haeckerfelix.Shortwave", "Shortwave Notes", "GTK;Audio;Network;", "entertainment"},
        {"AudioVideo", "org.example.Stream", "Stream Notes", "AudioVideo;Utility;", "entertainment"},
        {"Amusement", "org.example.Fortune", "Fortune Notes", "Utility;Amusement;", "entertainment"},
        {"News", "org.example.Reader", "Reader Notes", "Network;News;", "entertainment"},
        {"Feed", "org.gnome.Feeds", "Feeds Notes", "Network;Feed;", "entertainment"},
        {"Office", "org.libreoffice.Calc", "Calc Messages", "Office;Spreadsheet;Network;", "productivity"},
        {"Education", "org.example.Lang", "Language Messages", "Education;Languages;Network;", "productivity"},
        {"Science", "org.example.Plot", "Plot Messages", "Science;Math;Network;", "productivity"},
        {"FileTransfer", "com.transmissionbt.Transmission", "Transmission TV", "Network;FileTransfer;P2P;",
         "productivity"},
        {"RemoteAccess", "org.remmina.Remmina", "Remmina TV", "Network;RemoteAccess;GTK;", "productivity"},
        {"Utility", "org.gnome.Notes", "Notes", "GNOME;GTK;Utility;", "productivity"},
    };
    // Collects the rows covered, so a row added to the table without a case here fails the final
    // check.
    QSet<QString> tested;
    for (const Case &c : cases) {
        const QStringList categories = AppInventory::parseDesktopCategories(QString::fromUtf8(c.categories));
        EXPECT_EQ(AppInventory::categorizeApp(c.appId, c.name, categories).toStdString(), c.category) << c.row;
        EXPECT_NE(AppInventory::categorizeApp(c.appId, c.name).toStdString(), c.category)
            << c.row << ": the keywords alone must guess otherwise, or the case shows nothing";
        tested.insert(QString::fromUtf8(c.row));
    }
    QSet<QString> rows;
    for (const auto &row : AppInventory::desktopCategoryTable())
        rows.insert(row.first);
    EXPECT_EQ(tested, rows) << "every row of the table has its case";
}

// Broad categories that say nothing of distraction have no row: the name-and-id keywords decide such apps.
TEST(AppInventoryCategoryTest, BroadCategoriesLeaveTheKeywordsToDecide) {
    // Network, Monitor and Application have no row, so here the keywords alone give the kind, e.g.
    // "Mail Peek" becomes communication.
    struct Case {
        const char *appId;
        const char *name;
        const char *categories;
        const char *category;
    };
    const Case cases[] = {
        {"org.example.NetMonitor", "Network Monitor", "Network;Monitor;", "productivity"},
        {"org.wireshark.Wireshark", "Wireshark", "Network;Monitor;Qt;", "productivity"},
        {"org.example.MailPeek", "Mail Peek", "Network;", "communication"},
        {"org.example.Radio", "Radio", "Network;Application;", "productivity"},
        {"org.example.Sync", "Sync Settings", "Network;GTK;", "system"},
    };
    for (const Case &c : cases) {
        const QStringList categories = AppInventory::parseDesktopCategories(QString::fromUtf8(c.categories));
        EXPECT_EQ(AppInventory::categorizeApp(c.appId, c.name, categories).toStdString(), c.category)
            << c.name << " [" << c.categories << "]";
    }
}

// The analysis, the stored data and the screens know eight kinds; whatever decides, the inventory gives one of them.
TEST(AppInventoryCategoryTest, EveryKindGivenIsOneOfTheEight) {
    // Checks both every kind in the table and what categorizeApp returns for each table category
    // given alone.
    const QSet<QString> eight = {"communication", "entertainment", "coding", "design",
                                 "writing",       "browser",       "system", "productivity"};
    for (const auto &[desktopCategory, category] : AppInventory::desktopCategoryTable())
        EXPECT_TRUE(eight.contains(category)) << desktopCategory.toStdString() << " -> " << category.toStdString();
    for (const auto &[desktopCategory, category] : AppInventory::desktopCategoryTable())
        EXPECT_TRUE(eight.contains(AppInventory::categorizeApp("org.example.X", "X", {desktopCategory})))
            << desktopCategory.toStdString();
}

// A kind an earlier version stored for games reads as "entertainment" wherever a kind is read: in the record, in the
// fallback's blocking and in what the analysis is sent.
TEST(AppInventoryCategoryTest, AStoredGamingReadsAsEntertainment) {
    // make turns "gaming" into "entertainment"; knownCategory changes only that exact lowercase
    // word and keeps every other string, "Gaming" and the empty string included.
    // isDistractionCategory still accepts "gaming", and requestBody sends the converted kind.
    const InstalledApp game = InstalledApp::make("com.valvesoftware.Steam", "Steam", "gaming");
    EXPECT_EQ(game.category, "entertainment");
    EXPECT_EQ(InstalledApp::knownCategory("gaming"), "entertainment");
    for (const char *kept : {"entertainment", "communication", "productivity", "Gaming", ""})
        EXPECT_EQ(InstalledApp::knownCategory(kept), kept);
    EXPECT_TRUE(AppInventory::isDistractionCategory("gaming"));
    const QJsonArray sent = AITaskAnalyzer::requestBody("Write", {game}).value("apps").toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).toObject().value("category").toString(), "entertainment");
}

TEST(AppInventoryCategoryTest, CategoriesParseAsListedAndMatchInAnyCase) {
    // Split on ';', with blanks trimmed and empty pieces dropped.
    EXPECT_EQ(AppInventory::parseDesktopCategories(" Network;;Game ;"), (QStringList{"Network", "Game"}));
    EXPECT_TRUE(AppInventory::parseDesktopCategories("").isEmpty());
    // Row names match in any case; "X-Game" names no row, and no row shows as an empty string.
    EXPECT_EQ(AppInventory::categorizeApp("org.example.Sword", "Sword Fight", {"game"}), "entertainment");
    EXPECT_EQ(AppInventory::categoryFromDesktopCategories({"GTK", "X-Game"}), "");
}

// Only these three exact strings are distracting; the check is case-sensitive, so "Gaming" is not.
TEST(AppInventoryCategoryTest, DistractingKindsAreTheFallbacksBlockedOnes) {
    for (const char *category : {"communication", "entertainment", "gaming"})
        EXPECT_TRUE(AppInventory::isDistractionCategory(category)) << category;
    for (const char *category : {"coding", "design", "writing", "browser", "system", "productivity", "", "Gaming"})
        EXPECT_FALSE(AppInventory::isDistractionCategory(category)) << category;
}

// Each test gets fresh temporary folders and fakes, so entries and running apps never leak between
// tests.
class AppInventoryTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(userDir.isValid() && systemDir.isValid()); }

    // Creates parent folders first, which the nested "kde/" entry needs.
    static void write(const QTemporaryDir &dir, const QString &fileName, const QByteArray &contents) {
        QDir().mkpath(QFileInfo(dir.filePath(fileName)).absolutePath());
        QFile file(dir.filePath(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // Writes the smallest Application entry with a name; extra lines are appended inside the same
    // group.
    static void app(const QTemporaryDir &dir, const QString &fileId, const QString &name,
                    const QByteArray &extra = {}) {
        write(dir, fileId, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=x\n" + extra);
    }

    // Built anew per call, so it reads the folders and fakes as they are at that moment; the user
    // folder comes before the system folder, which lets the user's copy of an entry hide the
    // system's.
    AppInventory inventory() {
        return AppInventory(workspace, loginItems, {userDir.path(), systemDir.path(), missing});
    }

    QTemporaryDir userDir;
    QTemporaryDir systemDir;
    QString missing = QStringLiteral("/nonexistent/halvane/applications");
    FakeInventoryWorkspace workspace;
    InMemoryLoginItems loginItems;
};

// Only apps with the regular policy, both an id and a name, and other than the workspace's own app
// are listed. Duplicates stay, two Firefox entries here, and the list is sorted by name.
TEST_F(AppInventoryTest, RunningAppsAreRegularNamedOnesOtherThanHalvaneOrderedByName) {
    workspace.addRunning("org.gnome.Terminal", "terminal");
    workspace.addRunning("com.tinyspeck.slackmacgap", "Slack");
    workspace.addRunning("org.example.agent", "Agent", ActivationPolicy::accessory);
    workspace.addRunning("org.example.daemon", "Daemon", ActivationPolicy::prohibited);
    workspace.addRunning("com.halvane.focus", "Halvane");
    workspace.addRunning("org.mozilla.firefox", "Firefox");
    workspace.addRunning("org.mozilla.firefox", "Firefox");
    RunningApp nameless;
    nameless.appId = QStringLiteral("org.example.nameless");
    RunningApp idless;
    idless.localizedName = QStringLiteral("Idless");
    workspace.apps << nameless << idless;

    const QList<InstalledApp> apps = inventory().getRunningApps();
    EXPECT_EQ(names(apps), (QStringList{"Firefox", "Firefox", "Slack", "terminal"}));
    EXPECT_EQ(apps.last(), InstalledApp::make("org.gnome.Terminal", "terminal", "coding"));
    EXPECT_EQ(apps.first().id, "org.mozilla.firefox");

    // With no own id set, the Halvane process is listed, so it is left out by identifier, not by
    // name.
    workspace.ownAppId.reset();
    EXPECT_TRUE(names(inventory().getRunningApps()).contains("Halvane"));
}

// Only top-level files ending in lowercase ".desktop" with a [Desktop Entry] group and
// Type=Application count; Hidden and NoDisplay entries and the own app are left out. An entry
// without Name takes its file id as its name. Sorting is case-sensitive: "calculator" lands after
// "Sword Fight".
TEST_F(AppInventoryTest, InstalledAppsComeFromTopLevelApplicationEntries) {
    app(userDir, "org.gnome.Calculator.desktop", "calculator");
    app(userDir, "org.mozilla.firefox.desktop", "Firefox Web Browser");
    app(systemDir, "org.mozilla.firefox.desktop", "Firefox (system copy)"); // hidden by the user's copy
    app(userDir, "org.example.Hidden.desktop", "Hidden One", "Hidden=true\n");
    app(systemDir, "org.example.Hidden.desktop", "Hidden One"); // removed by the user
    app(systemDir, "org.example.Helper.desktop", "Helper", "NoDisplay=true\n");
    app(systemDir, "kde/org.kde.Nested.desktop", "Nested"); // subfolders are not searched
    app(systemDir, "org.example.Backup.desktop.bak", "Backup");
    app(systemDir, "org.example.Upper.DESKTOP", "Upper");
    app(systemDir, "com.halvane.focus.desktop", "Halvane");
    write(systemDir, "org.example.Link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://x\n");
    write(systemDir, "org.example.Broken.desktop", "Name=No group\n");
    write(systemDir, "org.example.Unnamed.desktop", "[Desktop Entry]\nType=Application\nExec=x\n");
    app(systemDir, "org.libreoffice.Writer.desktop", "LibreOffice Writer");
    app(systemDir, "org.example.swordfight.desktop", "Sword Fight", "Categories=Game;ArcadeGame;\n");

    const QList<InstalledApp> apps = inventory().scanInstalledApps();
    EXPECT_EQ(names(apps), (QStringList{"Firefox Web Browser", "LibreOffice Writer", "Sword Fight", "calculator",
                                        "org.example.Unnamed"}));
    EXPECT_EQ(apps[0], InstalledApp::make("org.mozilla.firefox", "Firefox Web Browser", "browser"));
    EXPECT_EQ(apps[1].category, "writing");
    // A game says so in its entry, whatever its name contains ("word").
    EXPECT_EQ(apps[2],
              InstalledApp::make("org.example.swordfight", "Sword Fight", "entertainment", {"Game", "ArcadeGame"}));
    EXPECT_EQ(apps[3].category, "productivity");
}

// A running app takes its kind from its entry, even a NoDisplay one, and keeps its running name,
// as "Tube Writer" does. An entry whose categories have no row, or no entry at all, leaves the
// keywords to decide.
TEST_F(AppInventoryTest, RunningAppsTakeTheirKindFromTheirDesktopEntry) {
    app(systemDir, "com.valvesoftware.Steam.desktop", "Steam", "Categories=Network;FileTransfer;Game;\n");
    // A running app's entry counts even when menus do not show it.
    app(systemDir, "org.example.Player.desktop", "Player", "NoDisplay=true\nCategories=AudioVideo;Player;\n");
    app(systemDir, "org.example.Notes.desktop", "Notes", "Categories=GTK;\n"); // no row: keywords
    workspace.addRunning("com.valvesoftware.Steam", "Steam");
    workspace.addRunning("org.example.Player", "Tube Writer");
    workspace.addRunning("org.example.Notes", "Notes");
    workspace.addRunning("org.example.Slacker", "Slacker"); // no entry: keywords

    const QList<InstalledApp> apps = inventory().getInstalledApps();
    EXPECT_EQ(names(apps), (QStringList{"Notes", "Slacker", "Steam", "Tube Writer"}));
    EXPECT_EQ(apps[0].category, "writing");
    EXPECT_EQ(apps[1].category, "communication");
    EXPECT_EQ(apps[2], InstalledApp::make("com.valvesoftware.Steam", "Steam", "entertainment",
                                          {"Network", "FileTransfer", "Game"}));
    EXPECT_EQ(apps[3].category, "entertainment");
    EXPECT_EQ(inventory().getRunningApps(), apps);
}

// An app with two entries (a hidden URL handler beside its menu entry, both named for one identifier): the entry read
// first says nothing of its kind, the listed one does, and decides.
TEST_F(AppInventoryTest, ARunningAppTakesItsKindFromTheEntryThatStatesOne) {
    // The alias ties the handler's file id to the app. The user folder is read first, but its
    // entry states no categories, so the system entry's InstantMessaging row decides.
    workspace.desktopAliases.insert("chat-url-handler", "org.example.Chat");
    app(userDir, "chat-url-handler.desktop", "Chat Link", "NoDisplay=true\nMimeType=x-scheme-handler/chat;\n");
    app(systemDir, "org.example.Chat.desktop", "Chat", "Categories=Network;InstantMessaging;\n");
    workspace.addRunning("org.example.Chat", "Notes Hub"); // the keywords would guess "writing"

    const QList<InstalledApp> running = inventory().getRunningApps();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running[0],
              InstalledApp::make("org.example.Chat", "Notes Hub", "communication", {"Network", "InstantMessaging"}));
    EXPECT_EQ(inventory().getInstalledApps(), running);
}

// Running names replace entry names for the same identifier, e.g. "Firefox" over "Firefox Web
// Browser". Of two running copies, sorting puts "Alpha" first and "zeta" later, and the later one
// is kept.
TEST_F(AppInventoryTest, InventoryListsEachIdentifierOnceAndPrefersTheRunningName) {
    app(systemDir, "org.mozilla.firefox.desktop", "Firefox Web Browser");
    app(systemDir, "org.gnome.Calculator.desktop", "Calculator");
    workspace.addRunning("org.mozilla.firefox", "Firefox");
    workspace.addRunning("org.example.Running", "zeta");
    workspace.addRunning("org.example.Running", "Alpha"); // the later one in name order wins

    const QList<InstalledApp> apps = inventory().getInstalledApps();
    EXPECT_EQ(names(apps), (QStringList{"Calculator", "Firefox", "zeta"}));
    EXPECT_EQ(ids(apps), (QStringList{"org.gnome.Calculator", "org.mozilla.firefox", "org.example.Running"}));
}

// A name-only item selects the first installed app, in name order, whose name contains it in any
// case. Each app appears once, and results come in name order, not item order.
TEST_F(AppInventoryTest, LoginItemNamesSelectInstalledApps) {
    app(systemDir, "org.example.Dropper.desktop", "Dropper");
    app(systemDir, "org.example.SuperDropper.desktop", "A Super Dropper");
    app(systemDir, "org.signal.Signal.desktop", "Signal");
    app(systemDir, "org.example.Other.desktop", "Other");

    struct Case {
        const char *label;
        QStringList items;
        QStringList expected;
    };
    const QList<Case> cases = {
        // The first app in name order containing the name; an app once however often it matches.
        {"names", {"signal", "dropper", "SIGNAL", "Nothing Like It"}, {"A Super Dropper", "Signal"}},
        {"one name", {"Other"}, {"Other"}},
        {"an empty name matches nothing", {"", "Other"}, {"Other"}},
        {"no login items", {}, {}},
    };
    for (const Case &c : cases) {
        // The fixture is shared across the cases, so the previous case's items are cleared first.
        loginItems.items.clear();
        for (const QString &name : c.items)
            loginItems.items.append({QString(), name}); // known by name only
        EXPECT_EQ(names(inventory().detectLoginItemApps()), c.expected) << c.label;
    }
}

// A file id is looked up first, through the workspace alias where one exists; only when it names
// no app does the item's name decide. That is why the Software item picks org.gnome.Software over
// "A Software Center", which a name match would choose.
TEST_F(AppInventoryTest, AutostartEntriesMatchByDesktopFileIdThenByName) {
    app(systemDir, "org.gnome.Software.desktop", "Software");
    app(systemDir, "a-software-center.desktop", "A Software Center"); // would win a name match
    app(systemDir, "slack.desktop", "Slack");
    app(systemDir, "org.example.Notes.desktop", "Notes");
    workspace.desktopAliases.insert("slack", "com.tinyspeck.slackmacgap");
    loginItems.items = {
        {"org.gnome.Software.desktop", "Software"},
        {"slack.desktop", "Slack Autostart"},   // by id, through the alias the workspace gives it
        {"notes-sync.desktop", "notes"},        // no such id: by name
        {"unknown.desktop", "Nothing Like It"}, // neither
        {"empty-name.desktop", ""},             // an empty name matches nothing
    };
    EXPECT_EQ(ids(inventory().detectLoginItemApps()),
              (QStringList{"org.example.Notes", "com.tinyspeck.slackmacgap", "org.gnome.Software"}));
}

// Spotify, installed and running as a regular app, is found even with no login item, as the second
// check shows. Dropbox runs as an accessory, Raycast has no entry, and Docker is not running, so
// none of them is listed.
TEST_F(AppInventoryTest, KnownUtilitiesCountOnlyWhenInstalledAndRunningAsRegularApps) {
    app(systemDir, "com.spotify.client.desktop", "Spotify");
    app(systemDir, "com.dropbox.client.desktop", "Dropbox");
    app(systemDir, "com.docker.docker.desktop", "Docker Desktop");
    app(systemDir, "org.example.Notes.desktop", "Notes");
    workspace.addRunning("com.spotify.client", "Spotify");
    workspace.addRunning("com.dropbox.client", "Dropbox", ActivationPolicy::accessory);
    workspace.addRunning("com.raycast.macos", "Raycast"); // running, not installed
    loginItems.items = {{QString(), "notes"}, {QString(), "spotify"}};

    const QList<InstalledApp> apps = inventory().detectLoginItemApps();
    EXPECT_EQ(ids(apps), (QStringList{"org.example.Notes", "com.spotify.client"}));

    loginItems.items.clear();
    EXPECT_EQ(ids(inventory().detectLoginItemApps()), QStringList{"com.spotify.client"});
}

} // namespace
