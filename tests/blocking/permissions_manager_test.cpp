/*
 * Tests the permissions manager against fakes, with time advanced by hand. A manual clock and
 * scheduler control timing, in-memory defaults hold the setup flag, a fake accessibility service
 * supplies trust, prompts and settings openings, and a log capture keeps every line the manager
 * writes. Each test builds a manager, changes the fakes, advances the scheduler and checks flags,
 * stored defaults, pending work and log lines. The manager reaches the hotkey service only through
 * a callback that reads the fixture's pointer when called, so a test may create or reset that
 * service after building the manager.
 */
#include "blocking/permissions_manager.h"
#include "hotkey/global_hot_key_manager.h"
#include "support/fake_accessibility.h"
#include "support/fake_global_hotkey.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using ::testing::ElementsAre;

namespace {

class PermissionsTest : public ::testing::Test {
protected:
    // The callback returns whatever hotKeys holds at call time, which is null until a test assigns
    // it.
    std::unique_ptr<PermissionsManager> make() {
        return std::make_unique<PermissionsManager>(accessibility, defaults, scheduler,
                                                    [this] { return hotKeys.get(); });
    }

    ManualClock clock;
    // Members are built in declaration order, so clock exists before the scheduler that is
    // constructed from it.
    ManualScheduler scheduler{clock};
    InMemoryUserDefaults defaults;
    FakeAccessibility accessibility;
    FakeGlobalHotkey keys;
    std::unique_ptr<GlobalHotKeyManager> hotKeys;
    LogCapture log;
};

// Two launches over the same defaults: the stored flag counts only when accessibility is trusted.
TEST_F(PermissionsTest, LaunchReadsTheSetupFlagOnlyWhenTrusted) {
    defaults.setValue(PermissionsManager::appSetupCompletedKey, true);
    accessibility.trusted = true;
    auto trusted = make();
    EXPECT_TRUE(trusted->hasCompletedAppSetup());
    EXPECT_TRUE(trusted->hasCheckedPermissions());
    // With browser scripting available, automation permission starts false.
    EXPECT_FALSE(trusted->hasAutomationPermission());
    EXPECT_THAT(log.lines(),
                ElementsAre(QStringLiteral("📋 Permissions check:"), QStringLiteral("   Accessibility: true"),
                            QStringLiteral("   App setup completed: true")));

    accessibility.trusted = false;
    auto untrusted = make();
    EXPECT_FALSE(untrusted->hasCompletedAppSetup());
    // The flag was stored as true above, but the untrusted launch leaves it stored as false.
    EXPECT_EQ(defaults.boolValue(PermissionsManager::appSetupCompletedKey).value, false);
    EXPECT_TRUE(log.contains(QStringLiteral("   Accessibility: false")));

    untrusted->markAppSetupCompleted();
    EXPECT_TRUE(untrusted->hasCompletedAppSetup());
    EXPECT_EQ(defaults.boolValue(PermissionsManager::appSetupCompletedKey).value, true);
    EXPECT_EQ(log.lines().last(), QStringLiteral("✅ App setup completed"));
}

TEST_F(PermissionsTest, WithoutBrowserScriptingAutomationHoldsAtEveryStart) {
    defaults.setValue(PermissionsManager::appSetupCompletedKey, true);
    accessibility.trusted = true;
    // Two starts show that automation permission is granted anew each time rather than remembered.
    for (int start = 0; start < 2; ++start) {
        log.clear();
        PermissionsManager manager(
            accessibility, defaults, scheduler, [] { return nullptr; },
            PermissionsManager::BrowserScripting::unavailable);
        EXPECT_FALSE(manager.browserScriptingAvailable());
        EXPECT_TRUE(manager.hasAutomationPermission());
        EXPECT_TRUE(manager.hasCompletedAppSetup());
        EXPECT_EQ(
            log.lines().last(),
            QStringLiteral("   Browser scripting: none on this system (tabs are not steered; apps are still quit)"));
    }
    EXPECT_FALSE(defaults.contains(QStringLiteral("hasAutomationPermission"))); // never stored
    EXPECT_TRUE(make()->browserScriptingAvailable());
}

TEST_F(PermissionsTest, RequestWhileTrustedDoesNothingElse) {
    auto manager = make();
    accessibility.trusted = true;
    log.clear();
    manager->requestAccessibilityPermission();
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("🔐 Requesting accessibility permission..."),
                                         QStringLiteral("✅ Already trusted!")));
    EXPECT_TRUE(manager->hasAccessibilityPermission());
    EXPECT_EQ(accessibility.prompts, 0);
    // When already trusted, nothing is scheduled, so advancing 5 seconds opens no settings.
    EXPECT_EQ(scheduler.pendingCount(), 0);
    scheduler.advance(5);
    EXPECT_EQ(accessibility.settingsOpened, 0);
}

TEST_F(PermissionsTest, RequestPromptsOpensSettingsAndPollsUntilGranted) {
    hotKeys = std::make_unique<GlobalHotKeyManager>(defaults, accessibility, keys, scheduler);
    auto manager = make();
    log.clear();
    manager->requestAccessibilityPermission();
    manager->requestAccessibilityPermission(); // a second request replaces the poll
    EXPECT_EQ(accessibility.prompts, 2);
    EXPECT_TRUE(log.contains(QStringLiteral("🔐 Display access check returned: false")));
    // Each request schedules its own fallback at 0.5 s, but only one poll survives, so there are 2
    // + 1 pending tasks.
    EXPECT_EQ(scheduler.pendingCount(), 3); // two fallbacks, one poll
    log.clear();
    scheduler.advance(0.5);
    EXPECT_EQ(accessibility.settingsOpened, 2);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("🔐 Opening the desktop's access settings as a fallback..."),
                                         QStringLiteral("🔐 Opening the desktop's access settings as a fallback...")));
    log.clear();
    // At 1.0 s the poll's first check runs and reports untrusted.
    scheduler.advance(0.5);
    EXPECT_THAT(log.lines(),
                ElementsAre(QStringLiteral("📋 Permissions check:"), QStringLiteral("   Accessibility: false")));

    accessibility.trusted = true;
    // Trust set at 1.0 s is not yet seen at 1.3 s because the next poll check falls at 2.0 s,
    // which the following 0.7 s reaches.
    scheduler.advance(0.3);
    EXPECT_FALSE(manager->hasAccessibilityPermission());
    // The hotkey is grabbed only once the grant is seen, not when trust changes.
    EXPECT_FALSE(keys.grabbed.has_value());
    log.clear();
    scheduler.advance(0.7);
    EXPECT_TRUE(manager->hasAccessibilityPermission());
    // On the grant the poll stops and its timer is cleared, leaving no pending work.
    EXPECT_FALSE(manager->permissionTimer().has_value());
    EXPECT_THAT(log.lines(),
                ElementsAre(QStringLiteral("📋 Permissions check:"), QStringLiteral("   Accessibility: true"),
                            QStringLiteral("✅ Accessibility permission granted!"),
                            QStringLiteral("✅ Starting global hotkey monitoring: Shift+Alt+F")));
    EXPECT_TRUE(keys.grabbed.has_value());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    // The accessibility grant does not change automation permission.
    EXPECT_FALSE(manager->hasAutomationPermission());
}

// Linux has no settings page that grants access: the fallback says what is true there and opens nothing.
TEST_F(PermissionsTest, WithoutASettingsPageTheFallbackSaysWhatHelpsAndOpensNothing) {
    // With no settings page, the fallback logs a hint instead of opening settings.
    accessibility.hasSettings = false;
    auto manager = make();
    manager->requestAccessibilityPermission();
    log.clear();
    scheduler.advance(0.5);
    EXPECT_EQ(accessibility.settingsOpened, 0);
    EXPECT_EQ(log.lines().value(0), QStringLiteral("🔐 Still no access: Halvane cannot reach the display; start it "
                                                   "inside your desktop session"));
    EXPECT_FALSE(log.anyContains(QStringLiteral("System Settings")));
}

// Where trust can never arrive (no X11 session) the poll goes on for ever: it reports its first answer and then
// only a change, not two lines a second.
TEST_F(PermissionsTest, AnEndlessPollLogsOnlyItsFirstAnswerAndChanges) {
    auto manager = make();
    manager->requestAccessibilityPermission();
    scheduler.advance(0.5);
    log.clear();
    // After its first answer at 1.0 s, a minute of unchanged polling adds no lines.
    scheduler.advance(60);
    EXPECT_THAT(log.lines(),
                ElementsAre(QStringLiteral("📋 Permissions check:"), QStringLiteral("   Accessibility: false")));
    EXPECT_TRUE(manager->permissionTimer().has_value());

    // A new request starts a new run, whose first answer is reported again.
    manager->requestAccessibilityPermission();
    log.clear();
    scheduler.advance(30);
    // The new request's run reports its first answer once, then stays quiet for the rest of the 30
    // s.
    EXPECT_EQ(log.lines().count(QStringLiteral("   Accessibility: false")), 1);

    log.clear();
    accessibility.trusted = true;
    // A change of answer is reported, along with the grant.
    scheduler.advance(1);
    EXPECT_THAT(log.lines(),
                ElementsAre(QStringLiteral("📋 Permissions check:"), QStringLiteral("   Accessibility: true"),
                            QStringLiteral("✅ Accessibility permission granted!")));
}

TEST_F(PermissionsTest, GrantDoesNotStartADisabledOrRunningHotkey) {
    // The hotkey is disabled in defaults before its manager is built, so the grant leads to no
    // grab call.
    defaults.setValue(GlobalHotKeyManager::enabledKey, false);
    hotKeys = std::make_unique<GlobalHotKeyManager>(defaults, accessibility, keys, scheduler);
    auto manager = make();
    manager->requestAccessibilityPermission();
    accessibility.trusted = true;
    scheduler.advance(1.0);
    EXPECT_EQ(keys.grabCalls, 0);

    // No hotkey service yet: the grant is still recorded.
    hotKeys.reset();
    accessibility.trusted = false;
    auto early = make();
    early->requestAccessibilityPermission();
    accessibility.trusted = true;
    scheduler.advance(1.0);
    EXPECT_TRUE(early->hasAccessibilityPermission());
}

} // namespace
