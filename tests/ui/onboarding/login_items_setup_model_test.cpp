/*
 * Tests LoginItemsSetupModel. The model scans startup apps and installed apps after a scheduled
 * delay and splits them into essential apps, startup apps, other allowed apps and search results.
 * It keeps a selection, and it saves or skips into the always-allowed store. LoginItemsModelTest
 * fills the fixture's detected and installed lists, then make() builds a model over the fixture's
 * dependencies. load() starts a scan and advances the manual scheduler by exactly scanDelay so the
 * scan finishes. stored() reads the saved ids straight from defaults. Further tests cover category
 * icons and titles, the row tint, and BrownNoisePreference writing through to defaults.
 */
#include "onboarding_fixture.h"
#include "support/qt_printers.h"
#include "ui/onboarding/brown_noise_preference.h"
#include "ui/onboarding/login_item_row.h"
#include "ui/onboarding/login_items_setup_model.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Keeps the model's order, so comparisons also check how each list is ordered.
QStringList names(const QList<InstalledApp> &apps) {
    QStringList out;
    for (const InstalledApp &a : apps)
        out << a.name;
    return out;
}

// A QSet has no defined order, so the ids are sorted before they are compared.
QStringList sorted(QSet<QString> set) {
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

class LoginItemsModelTest : public ::testing::Test {
protected:
    LoginItemsModelTest() {
        // Seven installed apps, two of them in the system category. With the startup apps below,
        // the default selection is 4: two essential plus two startup apps.
        f.installed = {app("org.gnome.Calculator", "Calculator"),
                       app("org.gnome.Nautilus", "Files", "system"),
                       app("com.spotify.client", "Spotify", "entertainment"),
                       app("org.gnome.Settings", "Settings", "system"),
                       app("org.signal.Signal", "Signal"),
                       app("org.mozilla.firefox", "Firefox", "browser"),
                       app("com.dropbox.client", "Dropbox")};
        // Three startup apps. One of them is also essential, so only two show as startup apps.
        f.detected = {app("org.signal.Signal", "Signal"), app("com.dropbox.client", "Dropbox"),
                      app("org.gnome.Nautilus", "Files", "system")};
    }
    // Replaces any earlier model. A reference returned by an earlier call then refers to a
    // destroyed object, so tests that call make twice use the new reference.
    LoginItemsSetupModel &make() {
        model = std::make_unique<LoginItemsSetupModel>(f.loginItemDependencies());
        return *model;
    }
    void load() {
        // Requires make() first, since it goes through model.
        model->loadApps();
        f.scheduler.advance(LoginItemsSetupModel::scanDelay);
    }
    QStringList stored() {
        // Sorted so that comparisons do not depend on the order the store keeps.
        QStringList ids = f.defaults.stringListValue(QStringLiteral("alwaysAllowedBundleIDs")).value;
        ids.sort();
        return ids;
    }

    OnboardingFixture f;
    std::unique_ptr<LoginItemsSetupModel> model;
};

TEST_F(LoginItemsModelTest, LoadingScansLoginItemsFirstAndFillsTheLists) {
    LoginItemsSetupModel &m = make();
    // The model counts as loading even before loadApps is called.
    EXPECT_TRUE(m.isLoading());
    m.loadApps();
    // One hundredth of a second short of scanDelay, nothing has scanned yet. The last 0.01
    // finishes the scan, which asks for startup apps before installed apps.
    f.scheduler.advance(LoginItemsSetupModel::scanDelay - 0.01);
    EXPECT_TRUE(m.isLoading());
    EXPECT_TRUE(f.inventoryCalls.isEmpty());
    f.scheduler.advance(0.01);
    EXPECT_FALSE(m.isLoading());
    EXPECT_EQ(f.inventoryCalls, (QStringList{"detect", "installed"}));

    // The desktop's own file manager and settings, as its desktop entries name them.
    EXPECT_EQ(m.lockedBundleIDs(), (QStringList{"org.gnome.Nautilus", "org.gnome.Settings"}));
    // The startup app that is also essential is listed only as essential.
    EXPECT_EQ(names(m.essentialApps()), (QStringList{"Files", "Settings"}));
    EXPECT_EQ(names(m.loginItems()), (QStringList{"Dropbox", "Signal"}));
    EXPECT_TRUE(m.otherAllowedApps().isEmpty());
    EXPECT_EQ(names(m.allInstalledApps()),
              (QStringList{"Calculator", "Dropbox", "Files", "Firefox", "Settings", "Signal", "Spotify"}));
    EXPECT_EQ(sorted(m.selectedBundleIDs()),
              (QStringList{"com.dropbox.client", "org.gnome.Nautilus", "org.gnome.Settings", "org.signal.Signal"}));
    // 4 is the two essential apps plus the two startup apps.
    EXPECT_EQ(m.summaryText(), QStringLiteral("4 apps will always be allowed"));
    EXPECT_EQ(m.mainButtonTitle(), QStringLiteral("Save & Continue"));
    // The main button offers saving and a skip is shown because the startup list is non-empty;
    // compare the next test.
    EXPECT_TRUE(m.showsSkip());
}

TEST_F(LoginItemsModelTest, NoStartupAppsMeansContinueAndNoSkip) {
    f.detected.clear();
    LoginItemsSetupModel &m = make();
    load();
    EXPECT_TRUE(m.loginItems().isEmpty());
    EXPECT_EQ(m.mainButtonTitle(), QStringLiteral("Continue"));
    EXPECT_FALSE(m.showsSkip());
}

// One startup app is unticked and one other app is ticked. A rescan must restore the startup tick
// and keep the other one.
TEST_F(LoginItemsModelTest, ComingBackRescansAndReselectsWithoutDroppingChoices) {
    LoginItemsSetupModel &m = make();
    load();
    m.toggleSelection(app("org.signal.Signal", "Signal"));
    m.toggleSelection(app("org.mozilla.firefox", "Firefox"));
    EXPECT_FALSE(m.isSelected("org.signal.Signal"));
    QSignalSpy loading(&m, &LoginItemsSetupModel::loadingChanged);
    m.loadApps();
    EXPECT_TRUE(m.isLoading());
    f.scheduler.advance(LoginItemsSetupModel::scanDelay);
    // Two loadingChanged emissions: one entering the loading state and one leaving it.
    EXPECT_EQ(loading.size(), 2);
    EXPECT_TRUE(m.isSelected("org.signal.Signal"));   // startup apps are inserted again
    EXPECT_TRUE(m.isSelected("org.mozilla.firefox")); // nothing is removed
    EXPECT_EQ(names(m.otherAllowedApps()), QStringList{"Firefox"});
    // Four calls: each of the two scans asks for startup apps and then installed apps.
    EXPECT_EQ(f.inventoryCalls.size(), 4);
}

TEST_F(LoginItemsModelTest, SearchListsOtherAppsUpToTen) {
    // Twenty-five apps named Tool 00 to Tool 24, zero-padded, so each prefix such as "Tool 1"
    // matches exactly ten.
    for (int i = 0; i < 25; ++i)
        f.installed.append(InstalledApp::make(QStringLiteral("org.example.Tool%1").arg(i, 2, 10, QLatin1Char('0')),
                                              QStringLiteral("Tool %1").arg(i, 2, 10, QLatin1Char('0')),
                                              QStringLiteral("productivity")));
    LoginItemsSetupModel &m = make();
    load();
    // An empty search lists nothing and shows no line.
    EXPECT_TRUE(m.searchResults().isEmpty());
    EXPECT_FALSE(m.moreResultsLine());
    // 28 is 7 plus 25 installed apps, minus 2 essential and 2 startup apps.
    EXPECT_EQ(m.filteredApps().size(), 28); // every app but the essential and startup ones

    const struct {
        const char *search;
        int rows;
        std::optional<QString> line;
    } cases[] = {
        {"tool", 10, QStringLiteral("Showing 10 of 25 results")},
        {"TOOL 0", 10, std::nullopt}, // exactly ten: no line
        {"Tool 1", 10, std::nullopt},
        {"tool 2", 5, std::nullopt},
        {"sig", 0, std::nullopt},   // a startup app is never a search result
        {"files", 0, std::nullopt}, // nor an essential one
        {"calc", 1, std::nullopt},
        {" ", 10, QStringLiteral("Showing 10 of 25 results")}, // a space is a search
        {"zzz", 0, std::nullopt},
    };
    for (const auto &c : cases) {
        m.setSearchText(QString::fromUtf8(c.search));
        EXPECT_EQ(m.searchResults().size(), c.rows) << c.search;
        EXPECT_EQ(m.moreResultsLine(), c.line) << c.search;
    }
    m.setSearchText(QStringLiteral("tool"));
    // The results start at the lowest-numbered tool.
    EXPECT_EQ(m.searchResults().first().name, QStringLiteral("Tool 00"));
}

TEST_F(LoginItemsModelTest, AnAppTickedInTheSearchJoinsTheAllowedRowsAndStaysThere) {
    LoginItemsSetupModel &m = make();
    load();
    m.setSearchText(QStringLiteral("calc"));
    QSignalSpy lists(&m, &LoginItemsSetupModel::listsChanged);
    // Ticking a search result emits listsChanged once and moves the app into the allowed rows. The
    // summary goes from 4 to 5.
    m.toggleSelection(m.searchResults().constFirst());
    EXPECT_EQ(lists.size(), 1);
    EXPECT_EQ(names(m.otherAllowedApps()), QStringList{"Calculator"});
    EXPECT_TRUE(m.searchResults().isEmpty()); // listed above the search now
    EXPECT_EQ(m.summaryText(), QStringLiteral("5 apps will always be allowed"));
    // Unticked, the row stays in place, open, and is no longer counted.
    m.toggleSelection(app("org.gnome.Calculator", "Calculator"));
    EXPECT_EQ(names(m.otherAllowedApps()), QStringList{"Calculator"});
    EXPECT_FALSE(m.isSelected("org.gnome.Calculator"));
    EXPECT_EQ(m.summaryText(), QStringLiteral("4 apps will always be allowed"));
}

TEST_F(LoginItemsModelTest, TogglingChangesTheSummaryAtOnce) {
    LoginItemsSetupModel &m = make();
    load();
    QSignalSpy selection(&m, &LoginItemsSetupModel::selectionChanged);
    m.toggleSelection(app("com.dropbox.client", "Dropbox"));
    // Unticking one startup app drops 4 to 3. Ticking two other apps then brings it to 5.
    EXPECT_EQ(m.summaryText(), QStringLiteral("3 apps will always be allowed"));
    m.toggleSelection(app("org.mozilla.firefox", "Firefox"));
    m.toggleSelection(app("org.gnome.Calculator", "Calculator"));
    EXPECT_EQ(m.summaryText(), QStringLiteral("5 apps will always be allowed"));
    EXPECT_EQ(selection.size(), 3);
    // An essential app cannot be unticked.
    m.toggleSelection(app("org.gnome.Nautilus", "Files", "system"));
    EXPECT_TRUE(m.isSelected("org.gnome.Nautilus"));
    EXPECT_EQ(selection.size(), 3);
}

TEST_F(LoginItemsModelTest, SavingStoresExactlyTheAllowedRowsTheSummaryCounts) {
    LoginItemsSetupModel &m = make();
    load();
    m.toggleSelection(app("org.signal.Signal", "Signal"));
    EXPECT_EQ(m.summaryText(), QStringLiteral("3 apps will always be allowed"));
    QSignalSpy completed(&m, &LoginItemsSetupModel::completed);
    // Cleared so the log shows only the line that saving writes.
    f.log.clear();
    m.saveAndContinue();
    // Halvane's own id is not stored: the blocker never quits Halvane whatever a list says.
    const QStringList expected{"com.dropbox.client", "org.gnome.Nautilus", "org.gnome.Settings"};
    EXPECT_EQ(sorted(f.alwaysAllowed->alwaysAllowedBundleIDs()), expected);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(f.log.lines(), QStringList{QStringLiteral("💾 Saved 3 always-allowed apps")});
    EXPECT_EQ(completed.size(), 1);
}

TEST_F(LoginItemsModelTest, AppsAllowedBeforeShowAsAllowedRowsAndIdsOfNoAppAreNeitherListedNorCounted) {
    // Allowed in an earlier setup, not a startup app now; and what an earlier version stored for this desktop.
    f.alwaysAllowed->setAlwaysAllowedBundleIDs(
        {"org.mozilla.firefox", "org.example.Uninstalled", "com.halvane.app", "halvane", "com.apple.preferences"});
    f.alwaysAllowed->saveAllowedApps();
    LoginItemsSetupModel &m = make();
    load();
    EXPECT_TRUE(m.isSelected("org.mozilla.firefox"));
    EXPECT_EQ(names(m.otherAllowedApps()), QStringList{"Firefox"});
    // 5 is two essential apps, two startup apps and the one earlier-allowed installed app.
    EXPECT_EQ(m.summaryText(), QStringLiteral("5 apps will always be allowed"));
    m.saveAndContinue();
    EXPECT_EQ(stored(), (QStringList{"com.dropbox.client", "org.gnome.Nautilus", "org.gnome.Settings",
                                     "org.mozilla.firefox", "org.signal.Signal"}));

    // Unticked now, it is dropped on saving.
    LoginItemsSetupModel &again = make();
    load();
    again.toggleSelection(app("org.mozilla.firefox", "Firefox"));
    again.saveAndContinue();
    EXPECT_FALSE(f.alwaysAllowed->alwaysAllowedBundleIDs().contains("org.mozilla.firefox"));
}

TEST_F(LoginItemsModelTest, AppsAllowedInSettingsShowAllowedAndLockedAndStayInSettingsOwnList) {
    // Settings keeps its own comma-separated list under a separate key. Apps in it show as allowed
    // and locked.
    f.defaults.setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("org.mozilla.firefox,com.dropbox.client"));
    LoginItemsSetupModel &m = make();
    load();
    EXPECT_EQ(names(m.otherAllowedApps()), QStringList{"Firefox"});
    EXPECT_TRUE(m.isAllowedInSettings("org.mozilla.firefox"));
    EXPECT_TRUE(m.isLocked("org.mozilla.firefox"));
    EXPECT_TRUE(m.isLocked("com.dropbox.client")); // a startup app allowed in Settings cannot be unticked here
    EXPECT_FALSE(m.isLocked("org.signal.Signal"));
    // Both toggles are ignored because the apps are locked, so the summary stays at 5.
    m.toggleSelection(app("org.mozilla.firefox", "Firefox", "browser"));
    m.toggleSelection(app("com.dropbox.client", "Dropbox"));
    EXPECT_TRUE(m.isSelected("org.mozilla.firefox"));
    EXPECT_TRUE(m.isSelected("com.dropbox.client"));
    EXPECT_EQ(m.summaryText(), QStringLiteral("5 apps will always be allowed"));
    m.saveAndContinue();
    // Saving leaves out the app that only Settings allows, but keeps the startup app. The Settings
    // list itself is not rewritten.
    EXPECT_EQ(stored(),
              (QStringList{"com.dropbox.client", "org.gnome.Nautilus", "org.gnome.Settings", "org.signal.Signal"}));
    EXPECT_EQ(f.defaults.stringValue(QStringLiteral("alwaysAllowedApps")).value,
              QStringLiteral("org.mozilla.firefox,com.dropbox.client"));
}

TEST_F(LoginItemsModelTest, SkipLeavesTheStoreAlone) {
    f.alwaysAllowed->setAlwaysAllowedBundleIDs({"org.example.Kept"});
    f.alwaysAllowed->saveAllowedApps();
    LoginItemsSetupModel &m = make();
    load();
    QSignalSpy completed(&m, &LoginItemsSetupModel::completed);
    f.log.clear();
    // Skip completes the step without writing the store or logging anything.
    m.skip();
    EXPECT_EQ(completed.size(), 1);
    EXPECT_EQ(f.defaults.stringListValue(QStringLiteral("alwaysAllowedBundleIDs")).value,
              QStringList{"org.example.Kept"});
    EXPECT_TRUE(f.log.lines().isEmpty());
}

TEST_F(LoginItemsModelTest, WithoutAFileManagerOrSettingsNoneIsShownCountedOrStored) {
    f.installed = {app("org.gnome.Calculator", "Calculator")};
    f.detected.clear();
    // With no essential ids, no startup apps and only one installed app, the summary reads 0 and
    // saving stores an empty list.
    f.essentialAppIds.clear();
    LoginItemsSetupModel &m = make();
    load();
    EXPECT_TRUE(m.essentialApps().isEmpty());
    EXPECT_EQ(m.summaryText(), QStringLiteral("0 apps will always be allowed"));
    m.saveAndContinue();
    EXPECT_TRUE(f.alwaysAllowed->alwaysAllowedBundleIDs().isEmpty());
}

TEST(LoginItemsCategoryTest, IconsAndTitlesPerCategory) {
    const struct {
        const char *category, *icon, *title;
    } cases[] = {
        {"communication", "bubble.left.and.bubble.right", "Communication"},
        {"entertainment", "play.circle", "Entertainment"},
        {"gaming", "play.circle", "Entertainment"}, // stored by an earlier version
        {"coding", "chevron.left.forwardslash.chevron.right", "Coding"},
        {"design", "paintbrush", "Design"},
        {"writing", "doc.text", "Writing"},
        {"browser", "globe", "Browser"},
        {"system", "gear", "System"},
        {"productivity", "app", "Productivity"},
        {"System", "app", "System"}, // compared exactly
        {"two words", "app", "Two Words"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LoginItemsSetupModel::categoryIcon(QString::fromUtf8(c.category)), QString::fromUtf8(c.icon));
        EXPECT_EQ(LoginItemsSetupModel::categoryTitle(QString::fromUtf8(c.category)), QString::fromUtf8(c.title));
    }
}

// A kind stored by an earlier version for games is drawn as entertainment.
TEST(LoginItemsCategoryTest, AStoredGamingIsTintedAsEntertainment) {
    QWidget widget;
    // The colours are compared for the same widget, so only the category mapping differs between
    // the two calls.
    EXPECT_EQ(LoginItemRow::categoryColor(QStringLiteral("gaming"), &widget),
              LoginItemRow::categoryColor(QStringLiteral("entertainment"), &widget));
    EXPECT_NE(LoginItemRow::categoryColor(QStringLiteral("entertainment"), &widget),
              LoginItemRow::categoryColor(QStringLiteral("productivity"), &widget));
}

TEST(BrownNoisePreferenceTest, AbsentUntilTouchedThenStoredAtOnce) {
    InMemoryUserDefaults defaults;
    BrownNoisePreference preference(defaults);
    // The key is absent until the first set, and an absent key reads as disabled.
    EXPECT_FALSE(preference.isEnabled());
    EXPECT_FALSE(defaults.contains(QStringLiteral("brownNoiseEnabled")));
    QSignalSpy changes(&preference, &BrownNoisePreference::enabledChanged);
    preference.setEnabled(true);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("brownNoiseEnabled")).value, true);
    // Setting false stores an explicit false instead of removing the key.
    preference.setEnabled(false);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("brownNoiseEnabled")).status, UserDefaults::Status::Present);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("brownNoiseEnabled")).value);
    // A write made directly to defaults is seen by the preference and emits enabledChanged. That
    // is the third emission after true and false, and it carries true.
    defaults.setValue(QStringLiteral("brownNoiseEnabled"), true); // changed elsewhere
    EXPECT_TRUE(preference.isEnabled());
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes.last().at(0).toBool(), true);
}

} // namespace
