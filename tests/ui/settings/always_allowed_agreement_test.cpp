// The two always-allowed lists as a person meets them: chosen in the first-run setup, added in Settings, and then
// a dive's review screen and the blocker, which must tell the same story for an app of each list.

#include "blocking/app_blocker.h"
#include "blocking/blocking_settings.h"
#include "session/always_allowed_apps.h"
#include "support/settings_fixture.h"
#include "support/setup_flow_fixture.h"
#include "ui/common/chip.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/motion.h"
#include "ui/onboarding/login_items_setup_view.h"
#include "ui/popover/popover_flow.h"
#include "ui/settings/always_allow_app_picker.h"
#include "ui/settings/blocking_settings_view.h"
#include "ui/settings/settings_view.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

QStringList names(const QList<InstalledApp> &apps) {
    QStringList list;
    for (const InstalledApp &app : apps)
        list << app.name;
    list.sort();
    return list;
}

QStringList chipTexts(const QList<Chip *> &chips) {
    QStringList texts;
    for (const Chip *chip : chips)
        texts << chip->text();
    return texts;
}

struct Agreement : ::testing::Test {
    Agreement() {
        settings.addDesktopApp(QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack"));
        settings.addDesktopApp(QStringLiteral("org.gnome.Music"), QStringLiteral("Music"));
        settings.addDesktopApp(QStringLiteral("com.hnc.Discord"), QStringLiteral("Discord"));
        settings.addDesktopApp(QStringLiteral("org.gnome.Nautilus"), QStringLiteral("Files"));
        for (const RunningApp &app : {DiveEngineFixture::app(11, QStringLiteral("com.tinyspeck.slackmacgap"), "Slack"),
                                      DiveEngineFixture::app(12, QStringLiteral("org.gnome.Music"), "Music"),
                                      DiveEngineFixture::app(13, QStringLiteral("com.hnc.Discord"), "Discord")})
            dive.workspace.add(app);
        permissions = trustedPermissions(dive, true);
        history = std::make_unique<TaskHistoryManager>(dive.defaults);
        popover = std::make_unique<PopoverFlow>(PopoverFlow::Dependencies{
            *dive.engine, *permissions, *history, [this] { return installed; }, analyses.step()});
        popover->setAlwaysAllowedRule(AlwaysAllowedApps::rule(dive.defaults));
    }

    // The popover's review after a failed analysis, whose fallback blocks every chat and entertainment app.
    void review() {
        popover->selectMode(DiveMode::quickDip());
        popover->setAnchor(QStringLiteral("Write the report"));
        popover->startAnalysis();
        analyses.answer(std::nullopt);
        ASSERT_EQ(popover->screen(), PopoverFlow::Screen::approval);
    }

    const Motion::ImmediateScope immediate;
    DiveEngineFixture dive;
    SettingsFixture settings{dive};
    QList<InstalledApp> installed = {InstalledApp::make("com.hnc.Discord", "Discord", "communication"),
                                     InstalledApp::make("org.gnome.Music", "Music", "entertainment"),
                                     InstalledApp::make("com.tinyspeck.slackmacgap", "Slack", "communication"),
                                     InstalledApp::make("org.gnome.Nautilus", "Files", "system")};
    HeldAnalyses analyses;
    std::unique_ptr<PermissionsManager> permissions;
    std::unique_ptr<TaskHistoryManager> history;
    std::unique_ptr<PopoverFlow> popover;
};

TEST_F(Agreement, AnAppOfEachListShowsAllowedOnTheReviewAndTheBlockerLeavesItRunning) {
    // The first-run setup: Slack starts at login and stays ticked; Save & Continue.
    LoginItemsSetupView setup(
        {settings.alwaysAllowed,
         [] { return QList<InstalledApp>{InstalledApp::make("com.tinyspeck.slackmacgap", "Slack", "communication")}; },
         [this] { return installed; }, dive.scheduler, [] { return QStringList{QStringLiteral("org.gnome.Nautilus")}; },
         [this] { return BlockingSettings::alwaysAllowedApps(dive.defaults); }},
        {});
    setup.resize(420, 680);
    setup.show();
    dive.advance(LoginItemsSetupModel::scanDelay);
    EXPECT_EQ(setup.summaryLabel()->text(), QStringLiteral("2 apps will always be allowed")); // Files and Slack
    ASSERT_EQ(setup.mainButton()->text(), QStringLiteral("Save & Continue"));
    setup.mainButton()->click();
    QCoreApplication::processEvents(); // the step saves once the click is handled
    ASSERT_EQ(settings.alwaysAllowed.alwaysAllowedBundleIDs(),
              (QSet<QString>{QStringLiteral("org.gnome.Nautilus"), QStringLiteral("com.tinyspeck.slackmacgap")}));

    // Settings › Blocking: Add App… for Music. The tab lists both lists, saying where each came from.
    SettingsView window(settings.context());
    AlwaysAllowAppPicker picker(window.pickerModel());
    picker.show();
    ASSERT_TRUE(picker.addButtonFor(QStringLiteral("org.gnome.Music")));
    picker.addButtonFor(QStringLiteral("org.gnome.Music"))->click();
    picker.close();
    EXPECT_EQ(chipTexts(window.blocking()->allowedChipWidgets()), (QStringList{"Halvane", "Music"}));
    EXPECT_EQ(chipTexts(window.blocking()->setupChipWidgets()), (QStringList{"Files", "Slack"}));
    EXPECT_FALSE(picker.addButtonFor(QStringLiteral("com.tinyspeck.slackmacgap"))); // allowed already: a check mark

    // A dive's review shows Slack (setup) and Music (Settings) allowed, though the fallback would block both.
    review();
    EXPECT_EQ(names(popover->allowedApps()), (QStringList{"Files", "Music", "Slack"}));
    EXPECT_EQ(names(popover->blockedApps()), QStringList{"Discord"});
    // Moving one across does not make it blocked: the blocker would skip it.
    popover->setBlockedApps(popover->blockedApps() + QList<InstalledApp>{installed[2]});
    EXPECT_EQ(names(popover->blockedApps()), QStringList{"Discord"});

    // A dive that lists all three (an older recent task, say) still quits only the app the review shows blocked.
    // (The dive drops the review it did not come from: what it showed is taken first.)
    const QStringList shownBlocked = names(popover->blockedApps());
    dive.start(DiveMode::quickDip(), QStringLiteral("Write the report"), kNoPomodoro,
               {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("org.gnome.Music"),
                QStringLiteral("com.hnc.Discord")});
    EXPECT_EQ(dive.engine->appBlocker().blockedAppNames(), shownBlocked);
    EXPECT_EQ(dive.engine->appBlocker().blockedAppNames(), QStringList{"Discord"});
}

TEST_F(Agreement, RemovedInSettingsFromEitherListTheAppIsBlockedAgainEverywhere) {
    settings.alwaysAllowed.setAlwaysAllowedBundleIDs({QStringLiteral("com.tinyspeck.slackmacgap")});
    settings.alwaysAllowed.saveAllowedApps();
    dive.defaults.setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("org.gnome.Music"));
    SettingsView window(settings.context());
    BlockingSettingsView &tab = *window.blocking();
    ASSERT_EQ(chipTexts(tab.setupChipWidgets()), QStringList{"Slack"});
    tab.setupChipWidgets().constFirst()->trailingClicked();
    tab.allowedChipWidgets().last()->trailingClicked();
    EXPECT_FALSE(tab.showsSetupChips());
    EXPECT_TRUE(settings.alwaysAllowed.alwaysAllowedBundleIDs().isEmpty());

    review();
    EXPECT_EQ(names(popover->blockedApps()), (QStringList{"Discord", "Music", "Slack"}));
    popover->startDive(*popover->selectedMode());
    QStringList quit = dive.engine->appBlocker().blockedAppNames();
    quit.sort();
    EXPECT_EQ(quit, (QStringList{"Discord", "Music", "Slack"}));
}

} // namespace
