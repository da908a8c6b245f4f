#include "backend/app_inventory.h"
#include "support/fake_inventory_workspace.h"
#include "support/in_memory_login_items.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace halvane;
using halvane::test::FakeInventoryWorkspace;
using halvane::test::InMemoryLoginItems;

namespace {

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

TEST(AppInventoryCategoryTest, FirstMatchingListDecidesByNameOrIdentifier) {
    struct Case {
        const char *appId;
        const char *name;
        const char *category;
    };
    const Case cases[] = {
        {"com.microsoft.Word", "Microsoft Word", "writing"},
        {"org.example.swordfight", "Sword Fight", "writing"}, // no word boundaries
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
    for (const Case &c : cases)
        EXPECT_EQ(AppInventory::categorizeApp(c.appId, c.name).toStdString(), c.category)
            << c.appId << " / " << c.name;
}

class AppInventoryTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(userDir.isValid() && systemDir.isValid()); }

    static void write(const QTemporaryDir &dir, const QString &fileName, const QByteArray &contents) {
        QDir().mkpath(QFileInfo(dir.filePath(fileName)).absolutePath());
        QFile file(dir.filePath(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    static void app(const QTemporaryDir &dir, const QString &fileId, const QString &name,
                    const QByteArray &extra = {}) {
        write(dir, fileId, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=x\n" + extra);
    }

    AppInventory inventory() {
        return AppInventory(workspace, loginItems, {userDir.path(), systemDir.path(), missing});
    }

    QTemporaryDir userDir;
    QTemporaryDir systemDir;
    QString missing = QStringLiteral("/nonexistent/halvane/applications");
    FakeInventoryWorkspace workspace;
    InMemoryLoginItems loginItems;
};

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

    workspace.ownAppId.reset();
    EXPECT_TRUE(names(inventory().getRunningApps()).contains("Halvane"));
}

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

    const QList<InstalledApp> apps = inventory().scanInstalledApps();
    EXPECT_EQ(names(apps),
              (QStringList{"Firefox Web Browser", "LibreOffice Writer", "calculator", "org.example.Unnamed"}));
    EXPECT_EQ(apps[0], InstalledApp::make("org.mozilla.firefox", "Firefox Web Browser", "browser"));
    EXPECT_EQ(apps[1].category, "writing");
    EXPECT_EQ(apps[2].category, "productivity");
}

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
        loginItems.items.clear();
        for (const QString &name : c.items)
            loginItems.items.append({QString(), name}); // known by name only
        EXPECT_EQ(names(inventory().detectLoginItemApps()), c.expected) << c.label;
    }
}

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
