/*
 * Tests the general, audio, hotkey and account settings models, each built over fakes: an
 * in-memory defaults store, a manual clock and scheduler, fake accessibility, a fake global hotkey
 * and desktop shortcut store, and a scripted HTTP backend. A test changes a model through its
 * setters or changes a fake's state, then checks the stored defaults, the signals QSignalSpy
 * caught, and the text the model gives the view. The hotkey tests step the fake through its routes
 * because the model derives its notes, captions, tooltips and fallback command from the route
 * combined with the enabled switch.
 */
#include "backend/backend_fixture.h"
#include "backend/focus_session_outbox.h"
#include "blocking/permissions_manager.h"
#include "hotkey/global_hot_key_manager.h"
#include "hotkey/quick_start_shortcut.h"
#include "platform/linux/launch_at_login.h"
#include "session/underwater_audio.h"
#include "support/dive_engine_fixture.h"
#include "support/fake_global_hotkey.h"
#include "support/fake_tray_presence.h"
#include "support/in_memory_desktop_keyboard_shortcut.h"
#include "support/in_memory_user_defaults.h"
#include "ui/settings/account_settings_model.h"
#include "ui/settings/audio_settings_model.h"
#include "ui/settings/general_settings_model.h"
#include "ui/settings/hot_key_settings_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Response = ScriptedHttpServer::Response;

namespace {

// Accessibility starts trusted, so permission-gated controls show unless a test turns trust off
// before building its own PermissionsManager.
struct GeneralFixture {
    GeneralFixture() { accessibility.trusted = true; }
    ManualClock clock;
    ManualScheduler scheduler{clock};
    InMemoryUserDefaults defaults;
    FakeAccessibility accessibility;
    LogCapture log;
    // The manager is built on the first call and reused after that, so every call in one test sees
    // the same instance and the same stored flags. The lambda returning nullptr fills the
    // manager's last dependency.
    PermissionsManager &permissions() {
        if (!m_permissions)
            m_permissions =
                std::make_unique<PermissionsManager>(accessibility, defaults, scheduler, [] { return nullptr; });
        return *m_permissions;
    }

private:
    std::unique_ptr<PermissionsManager> m_permissions;
};

// Before any write, launch-at-login is off and the dock and loading-animation switches are on.
// Each setter writes at once, so three setters add exactly three writes. The dock spy counts the
// setter's change and the outside write that follows, 2 in all.
TEST(GeneralSettingsModelTest, SwitchDefaultsAndImmediateWrites) {
    GeneralFixture f;
    GeneralSettingsModel model(f.defaults, f.permissions(), nullptr);
    EXPECT_FALSE(model.launchAtLogin());
    EXPECT_TRUE(model.showInDock());
    EXPECT_TRUE(model.showLoadingAnimation());
    QSignalSpy dock(&model, &GeneralSettingsModel::showInDockChanged);
    const int writes = f.defaults.writeCount();
    model.setShowInDock(false);
    model.setShowLoadingAnimation(false);
    model.setLaunchAtLogin(true);
    EXPECT_EQ(f.defaults.writeCount(), writes + 3);
    EXPECT_EQ(f.defaults.boolValue("showInDock").value, false);
    EXPECT_EQ(f.defaults.boolValue("showLoadingAnimation").value, false);
    EXPECT_EQ(f.defaults.boolValue("launchAtLogin").value, true);
    EXPECT_TRUE(model.launchAtLogin());
    f.defaults.setValue("showInDock", true); // changed elsewhere: the switch follows
    EXPECT_EQ(dock.size(), 2);
    EXPECT_TRUE(model.showInDock());
}

// The caption depends on the tray. With no tray object set, or a tray that is shown, it is the
// with-tray text; once the tray hides, it changes and trayShownChanged fires once.
TEST(GeneralSettingsModelTest, TheTaskbarCaptionSaysWhetherATrayHoldsTheProgram) {
    GeneralFixture f;
    GeneralSettingsModel model(f.defaults, f.permissions(), nullptr);
    const QString withTray = QStringLiteral("When enabled, Halvane keeps its main window, with its own entry in the "
                                            "taskbar. The tray icon is always available.");
    EXPECT_EQ(model.showInDockCaption(), withTray); // nothing told: as the program always was
    FakeTrayPresence tray(true);
    model.setTray(&tray);
    EXPECT_EQ(model.showInDockCaption(), withTray);
    QSignalSpy changed(&model, &GeneralSettingsModel::trayShownChanged);
    tray.setShown(false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(model.trayShown());
    EXPECT_EQ(model.showInDockCaption(),
              QStringLiteral("This desktop shows no tray icon, so the main window stays, with its own entry in the "
                             "taskbar, either way. Closing it quits Halvane when no dive is running."));
    // "Either way": the switch changes nothing here, so it is shown on and cannot be flipped; the choice is kept.
    f.defaults.setValue("showInDock", false);
    // With no tray the switch is locked and shown on, while the stored false is left untouched.
    // When the tray returns, the switch unlocks and shows that stored false again.
    EXPECT_FALSE(model.showInDockToggleEnabled());
    EXPECT_TRUE(model.showInDockShownOn());
    EXPECT_EQ(f.defaults.boolValue("showInDock").value, false);
    tray.setShown(true);
    EXPECT_TRUE(model.showInDockToggleEnabled());
    EXPECT_FALSE(model.showInDockShownOn());
}

// The switch reports whether the entry file exists in the temporary folder, not the stored bool,
// so deleting the file outside the program turns it off. Setting it on recreates the entry, and
// setting it off deletes the file.
TEST(GeneralSettingsModelTest, LaunchAtLoginShowsWhetherTheEntryIsThere) {
    GeneralFixture f;
    QTemporaryDir dir;
    LaunchAtLogin launch(f.defaults, QStringLiteral("/usr/bin/halvane"), dir.path());
    GeneralSettingsModel model(f.defaults, f.permissions(), &launch);
    QSignalSpy changed(&model, &GeneralSettingsModel::launchAtLoginChanged);
    model.setLaunchAtLogin(true);
    EXPECT_TRUE(QFile::exists(launch.entryPath()));
    EXPECT_TRUE(model.launchAtLogin());
    EXPECT_GE(changed.size(), 1);
    QFile::remove(launch.entryPath()); // removed with the desktop's own tools
    EXPECT_FALSE(model.launchAtLogin());
    model.setLaunchAtLogin(true);
    EXPECT_TRUE(model.launchAtLogin());
    model.setLaunchAtLogin(false);
    EXPECT_FALSE(QFile::exists(launch.entryPath()));
    EXPECT_FALSE(model.launchAtLogin());
}

// Pressing twice checks that a second reset is harmless. Each reset clears the setup and
// automation flags and writes an explicit false for hasCompletedAppSetup, so the key exists
// afterwards. Accessibility stays granted because it comes from FakeAccessibility, not the stored
// flags.
TEST(GeneralSettingsModelTest, ResetOnboardingOnceOrTwiceBringsTheSetupBack) {
    GeneralFixture f;
    f.permissions().markAppSetupCompleted();
    f.permissions().setHasAutomationPermission(true);
    GeneralSettingsModel model(f.defaults, f.permissions(), nullptr);
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        model.resetOnboarding();
        EXPECT_FALSE(f.permissions().hasCompletedAppSetup());
        EXPECT_FALSE(f.permissions().hasAutomationPermission());
        EXPECT_TRUE(f.permissions().hasAccessibilityPermission()); // trust is not touched
        ASSERT_TRUE(f.defaults.boolValue("hasCompletedAppSetup"));
        EXPECT_FALSE(f.defaults.boolValue("hasCompletedAppSetup").value);
    }
}

// Exactly 0 gives the slash symbol, anything above 0 and below 0.33 gives wave.1, anything from
// 0.33 up to below 0.66 gives wave.2, and 0.66 or more gives wave.3. The 0.3299 and 0.6599 cases
// pin that each upper bound is excluded.
TEST(AudioSettingsModelTest, VolumeSymbolThresholds) {
    const std::pair<double, const char *> cases[] = {
        {0.0, "speaker.slash"},     {1e-9, "speaker.wave.1"}, {0.32, "speaker.wave.1"},
        {0.3299, "speaker.wave.1"}, {0.33, "speaker.wave.2"}, {0.5, "speaker.wave.2"},
        {0.6599, "speaker.wave.2"}, {0.66, "speaker.wave.3"}, {1.0, "speaker.wave.3"},
    };
    for (const auto &[volume, symbol] : cases)
        EXPECT_EQ(AudioSettingsModel::volumeSymbol(volume), QString::fromUtf8(symbol)) << volume;
}

// The volume starts at 0.5, which gives wave.2. Brown noise is switched on so the dive actually
// plays audio, letting the test see a volume change reach the audio manager at once.
TEST(AudioSettingsModelTest, SwitchAndVolumeReachTheEngine) {
    DiveEngineFixture e;
    AudioSettingsModel model(e.defaults, *e.engine);
    EXPECT_TRUE(model.audioEnabled());
    EXPECT_EQ(model.volume(), 0.5);
    EXPECT_EQ(model.volumeSymbol(), "speaker.wave.2");
    QSignalSpy volume(&model, &AudioSettingsModel::volumeChanged);
    e.defaults.setValue(DiveManager::brownNoiseEnabledKey, true);
    e.start(DiveMode::quickDip());
    ASSERT_TRUE(e.engine->isAudioPlaying());
    model.setVolume(0.2); // heard at once while playing
    EXPECT_FLOAT_EQ(e.engine->audioManager().volume(), 0.2f);
    EXPECT_EQ(volume.size(), 1);
    // Turning audio off only writes the key: playback that has already started goes on, and the
    // stored volume is kept for when audio is turned back on.
    model.setAudioEnabled(false); // hides the volume row; what plays goes on
    EXPECT_EQ(e.defaults.boolValue(DiveManager::audioEnabledKey).value, false);
    EXPECT_TRUE(e.engine->isAudioPlaying());
    EXPECT_EQ(model.volume(), 0.2);
}

// Without accessibility trust the controls stay hidden. After the grant, nothing calls the model
// again: one scheduler tick lets the permission poll notice it and emit changed. The auto-dive
// toggle is enabled only while use-AI is on, and turning the hotkey off disables both toggles
// without touching their stored values.
TEST(HotKeySettingsModelTest, GateSwitchesAndTestText) {
    GeneralFixture f;
    f.accessibility.trusted = false;
    PermissionsManager permissions(f.accessibility, f.defaults, f.scheduler, [] { return nullptr; });
    FakeGlobalHotkey keys;
    GlobalHotKeyManager hotKeys(f.defaults, f.accessibility, keys, f.scheduler);
    HotKeySettingsModel model(hotKeys, permissions);
    QSignalSpy changed(&model, &HotKeySettingsModel::changed);
    EXPECT_FALSE(model.showsControls());
    f.accessibility.trusted = true;
    model.requestAccessibility();
    f.scheduler.advance(1); // the tracker's poll sees the grant: the controls appear by themselves
    EXPECT_TRUE(model.showsControls());
    EXPECT_GE(changed.size(), 1);

    EXPECT_EQ(model.testText(), "Press Shift+Alt+F");
    EXPECT_TRUE(model.useAIToggleEnabled());
    EXPECT_TRUE(model.autoDiveToggleEnabled());
    model.setUseAIByDefault(false);
    EXPECT_TRUE(model.useAIToggleEnabled());
    EXPECT_FALSE(model.autoDiveToggleEnabled());
    model.setUseAIByDefault(true);
    model.setAutoDiveAfterAI(true);
    model.setIsEnabled(false);
    EXPECT_FALSE(model.useAIToggleEnabled());
    EXPECT_FALSE(model.autoDiveToggleEnabled());
    EXPECT_TRUE(model.useAIByDefault()); // disabling keeps the stored values
    EXPECT_TRUE(model.autoDiveAfterAI());
    EXPECT_EQ(f.defaults.boolValue("hotKeyEnabled").value, false);
    // The test text follows the recorded keys: with command as the first modifier, no second
    // modifier and K, it reads "Press Super+K".
    hotKeys.setModifier1(HotKeyModifier::command);
    hotKeys.setModifier2(std::nullopt);
    hotKeys.setHotKey(HotKeyKey::k);
    EXPECT_EQ(model.testText(), "Press Super+K");
}

// Each route change emits changed and sets the desktop note. Only desktopUnavailable offers a
// fallback command, ending in " --quick-start". desktopBound with a trigger names those keys in
// the note and in the test text; without a trigger it falls back on the generic note and on the
// recorded shortcut text.
TEST(HotKeySettingsModelTest, WhereTheDesktopOwnsShortcutsItSaysWhatItDid) {
    GeneralFixture f;
    f.accessibility.trusted = true;
    PermissionsManager permissions(f.accessibility, f.defaults, f.scheduler, [] { return nullptr; });
    FakeGlobalHotkey keys;
    GlobalHotKeyManager hotKeys(f.defaults, f.accessibility, keys, f.scheduler);
    HotKeySettingsModel model(hotKeys, permissions);
    QSignalSpy changed(&model, &HotKeySettingsModel::changed);
    using Route = GlobalHotkey::Route;
    struct Case {
        Route route;
        QString trigger;
        QString note;
        bool command;
    };
    const Case cases[] = {
        {Route::grab, {}, {}, false},
        {Route::desktopPending, {}, "Waiting for your desktop to confirm the shortcut.", false},
        {Route::desktopBound, "Ctrl+Alt+H", "Your desktop's shortcut: Ctrl+Alt+H", false},
        {Route::desktopBound,
         {},
         "Your desktop holds the shortcut; choose its keys in the desktop's keyboard settings.",
         false},
        {Route::desktopUnavailable,
         {},
         "This desktop does not let apps set a global shortcut; to open the quick start panel from anywhere, bind "
         "this command in your desktop's keyboard settings:",
         true},
    };
    for (const Case &c : cases) {
        const qsizetype before = changed.size();
        keys.setRoute(c.route, c.trigger);
        EXPECT_GT(changed.size(), before);
        EXPECT_EQ(model.desktopNote(), c.note) << c.note.toStdString();
        EXPECT_EQ(model.fallbackCommand().endsWith(" --quick-start"), c.command) << c.note.toStdString();
    }
    // Without a desktop that binds it, the test card names the shortcut the user recorded.
    EXPECT_EQ(model.testText(), QStringLiteral("Press ") + hotKeys.shortcutText());
    keys.setRoute(Route::desktopBound, "Ctrl+Alt+H");
    EXPECT_EQ(model.testText(), "Press Ctrl+Alt+H");
    // A switched-off hotkey waits for nothing.
    keys.setRoute(Route::desktopPending);
    model.setIsEnabled(false);
    EXPECT_EQ(model.desktopNote(), QString());
}

// A shortcut counts as global only after a successful grab or a desktop binding; every other route
// gives the in-window reach, the plain tooltip and the windows-only caption. Each case switches
// the hotkey off, sets the route and switches it back on, so every case starts from a fresh
// enable.
TEST(HotKeySettingsModelTest, NothingSaysFromAnywhereUnlessSomethingGlobalIsBound) {
    GeneralFixture f;
    PermissionsManager permissions(f.accessibility, f.defaults, f.scheduler, [] { return nullptr; });
    FakeGlobalHotkey keys;
    GlobalHotKeyManager hotKeys(f.defaults, f.accessibility, keys, f.scheduler);
    HotKeySettingsModel model(hotKeys, permissions);
    using Route = GlobalHotkey::Route;
    const QString anywhereTip = "Allows you to quickly open Halvane from anywhere using a keyboard shortcut";
    const QString plainTip = "Allows you to quickly open Halvane using a keyboard shortcut";
    const QString windowsOnly = "On in Halvane's windows only: no global shortcut is bound.";
    struct Case {
        Route route;
        bool grabbed;
        QString reach;
        QString footer;
        QString tip;
        QString caption;
    };
    const Case cases[] = {
        {Route::grab,
         true,
         "from anywhere to open Halvane",
         "Press the hotkey from anywhere to quickly start a focus session.",
         anywhereTip,
         {}},
        {Route::grab, false, "in a Halvane window to open Halvane",
         "Press the hotkey in a Halvane window to quickly start a focus session.", plainTip, windowsOnly},
        {Route::desktopPending,
         true,
         "to open Halvane, once your desktop confirms it",
         "Once your desktop confirms it, press the hotkey to quickly start a focus session.",
         plainTip,
         {}},
        {Route::desktopBound,
         true,
         "from anywhere to open Halvane",
         "Press the hotkey from anywhere to quickly start a focus session.",
         anywhereTip,
         {}},
        {Route::desktopDeclined, true, "in a Halvane window to open Halvane",
         "Press the hotkey in a Halvane window to quickly start a focus session.", plainTip, windowsOnly},
        {Route::desktopUnavailable, true, "in a Halvane window to open Halvane",
         "Press the hotkey in a Halvane window to quickly start a focus session.", plainTip, windowsOnly},
    };
    for (const Case &c : cases) {
        keys.grabSucceeds = c.grabbed;
        model.setIsEnabled(false);
        keys.setRoute(c.route);
        model.setIsEnabled(true);
        EXPECT_EQ(model.testReachText(), c.reach) << c.footer.toStdString();
        EXPECT_EQ(model.footerText(), c.footer);
        EXPECT_EQ(model.enableToolTip(), c.tip) << c.footer.toStdString();
        EXPECT_EQ(model.enableCaption(), c.caption) << c.footer.toStdString();
    }
    // The loop ends on desktopUnavailable, so its note is still the one in place here.
    EXPECT_EQ(model.desktopNote(), "This desktop does not let apps set a global shortcut; to open the quick start "
                                   "panel from anywhere, bind this command in your desktop's keyboard settings:");
    // Switched off on X11: what switching on would give.
    keys.grabSucceeds = true;
    keys.setRoute(Route::grab);
    model.setIsEnabled(false);
    EXPECT_EQ(model.footerText(), "Turn the hotkey on to quickly start a focus session from the keyboard.");
    EXPECT_EQ(model.testReachText(), "to open Halvane, once the hotkey is on");
    EXPECT_EQ(model.enableToolTip(), anywhereTip);
    EXPECT_EQ(model.enableCaption(), QString());
}

// With a QuickStartShortcut and no portal, the model offers a button instead of a command to bind
// by hand, so fallbackCommand is empty and nothing is written to the desktop store until the
// button is pressed.
TEST(HotKeySettingsModelTest, OnGnomeWithoutAPortalTheButtonAddsGnomesOwnShortcut) {
    GeneralFixture f;
    PermissionsManager permissions(f.accessibility, f.defaults, f.scheduler, [] { return nullptr; });
    FakeGlobalHotkey keys;
    GlobalHotKeyManager hotKeys(f.defaults, f.accessibility, keys, f.scheduler);
    InMemoryDesktopKeyboardShortcut gnome;
    QuickStartShortcut shortcut(hotKeys, gnome, QStringLiteral("halvane --quick-start"));
    HotKeySettingsModel model(hotKeys, permissions, &shortcut);
    QSignalSpy changed(&model, &HotKeySettingsModel::changed);
    keys.setRoute(GlobalHotkey::Route::desktopUnavailable);

    EXPECT_TRUE(model.canAddShortcut());
    EXPECT_EQ(model.addShortcutTitle(), "Add to GNOME Shortcuts");
    EXPECT_EQ(model.desktopNote(), "GNOME lets no app set a global shortcut, but it can run Halvane's quick start "
                                   "from a keyboard shortcut of its own.");
    EXPECT_EQ(model.fallbackCommand(), QString()); // the button does it
    EXPECT_EQ(model.enableCaption(), "On in Halvane's windows only: no global shortcut is bound.");
    EXPECT_EQ(gnome.sets, 0);

    const qsizetype before = changed.size();
    // After adding, the button hides and the texts switch to reach from anywhere, naming the keys
    // the desktop holds.
    model.addShortcut();
    EXPECT_GT(changed.size(), before);
    EXPECT_FALSE(model.canAddShortcut());
    EXPECT_EQ(model.desktopNote(),
              "Added to GNOME's keyboard shortcuts: Shift+Alt+F opens the quick start panel from anywhere.");
    EXPECT_EQ(model.enableCaption(), QString());
    EXPECT_EQ(model.footerText(), "Press the hotkey from anywhere to quickly start a focus session.");
    EXPECT_EQ(model.testText(), "Press Shift+Alt+F");

    // Keys changed in GNOME's settings are the ones the tab names.
    gnome.changeKeysInDesktop(QStringLiteral("<Super>h"));
    EXPECT_EQ(model.testText(), "Press Super+H");
    EXPECT_EQ(model.desktopNote(),
              "Added to GNOME's keyboard shortcuts: Super+H opens the quick start panel from anywhere.");

    // Switching the hotkey off removes the stored desktop entry, and the note invites turning the
    // hotkey back on.
    model.setIsEnabled(false);
    EXPECT_FALSE(gnome.stored.has_value());
    EXPECT_EQ(model.desktopNote(), "Turn the hotkey on to add it to GNOME's keyboard shortcuts.");
    EXPECT_FALSE(model.canAddShortcut());

    // GNOME's settings refuse the write: said so, with the command to bind by hand.
    model.setIsEnabled(true);
    // When the desktop store refuses the write, the note says so and the bare command comes back
    // for binding by hand.
    gnome.writable = false;
    model.addShortcut();
    EXPECT_EQ(model.desktopNote(), "GNOME's keyboard settings could not be changed; to open the quick start panel "
                                   "from anywhere, bind this command there:");
    EXPECT_EQ(model.fallbackCommand(), "halvane --quick-start");
}

// Both paths are first created as empty files. When the executable is the one on the PATH, the
// bare name is enough; otherwise the full path is used, in single quotes if it holds a blank or a
// quote, with an embedded quote written as '\''. An empty PATH match gives the full path, unquoted
// when it needs no quotes.
TEST(HotKeySettingsModelTest, TheQuickStartCommandNamesThisProgram) {
    QTemporaryDir dir;
    const QString installed = dir.filePath("bin/halvane");
    const QString spaced = dir.filePath("my build/halvane");
    for (const QString &path : {installed, spaced}) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(HotKeySettingsModel::quickStartCommand(installed, installed), "halvane --quick-start");
    // Another halvane on the PATH is not this one: the full path, quoted where it has a blank or a quote.
    EXPECT_EQ(HotKeySettingsModel::quickStartCommand(spaced, installed), "'" + spaced + "' --quick-start");
    EXPECT_EQ(HotKeySettingsModel::quickStartCommand(installed, QString()), installed + " --quick-start");
    EXPECT_EQ(HotKeySettingsModel::quickStartCommand("/opt/it's/halvane", QString()),
              "'/opt/it'\\''s/halvane' --quick-start");
}

// A stored session valid for 3600 seconds counts as signed in and shows its address, while a
// fixture with no backend does not count as signed in.
TEST(AccountSettingsModelTest, SignedInOnlyWithAUserRecordAndTheAddressOrNoEmail) {
    BackendFixture f(BackendFixture::withStoredSession(3600));
    AccountSettingsModel model(*f.auth);
    ASSERT_TRUE(f.auth->isAuthenticated());
    EXPECT_TRUE(model.showsSignedIn());
    EXPECT_EQ(model.emailText(), "diver@example.org");

    BackendFixture without(BackendFixture::withoutBackend());
    AccountSettingsModel signedOut(*without.auth);
    EXPECT_FALSE(signedOut.showsSignedIn());
}

// Cancel only closes the alert. Confirm closes it and signs out asynchronously against the
// scripted 204 response, so the test waits up to 8000 ms for the signed-in state to drop, with no
// error left behind.
TEST(AccountSettingsModelTest, CancelKeepsTheUserAndConfirmSignsOut) {
    BackendFixture f(BackendFixture::withStoredSession(3600, {Response::json(204, {})}));
    AccountSettingsModel model(*f.auth);
    model.requestSignOut();
    EXPECT_TRUE(model.showSignOutAlert());
    model.cancelSignOut();
    EXPECT_FALSE(model.showSignOutAlert());
    EXPECT_TRUE(model.showsSignedIn());
    QSignalSpy shows(&model, &AccountSettingsModel::showsSignedInChanged);
    model.requestSignOut();
    model.confirmSignOut();
    EXPECT_FALSE(model.showSignOutAlert());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.showsSignedIn(); }, 8000));
    EXPECT_GE(shows.size(), 1);
    EXPECT_EQ(model.signOutError(), "");
}

// A sign-out drops the account's dives that have not reached it: the confirmation says how many, and only then.
TEST(AccountSettingsModelTest, TheConfirmationCountsTheAccountsDivesNotYetSent) {
    // The outbox's sends fail, so each record stays queued. Only records whose user id is the
    // signed-in account's are counted, and the alert grows a sentence only when that count is
    // above zero, singular for one dive and plural for more.
    BackendFixture f(BackendFixture::withStoredSession(3600)); // every insert fails: the records stay
    InMemoryUserDefaults defaults;
    AccountSettingsModel model(*f.auth);
    EXPECT_EQ(model.alertText(), AccountSettingsModel::alertMessage);
    FocusSessionOutbox outbox(*f.auth, defaults, f.scheduler);
    model.setOutbox(&outbox);
    const auto dive = [&](const QString &user) {
        AuthManager::FocusSessionRecord record;
        record.id = QUuid::createUuid();
        record.user_id = QUuid::fromString(user);
        record.ended_at = QDateTime(QDate(2026, 3, 10), QTime(9, 25), Qt::UTC);
        record.started_at = record.ended_at.addSecs(-1500);
        outbox.add(record);
    };
    EXPECT_EQ(model.alertText(), AccountSettingsModel::alertMessage);

    dive(QStringLiteral("0b6e2f1a-93c4-4d7e-8a2b-5c1d9e7f3a40")); // another account's: not this sign-out's
    EXPECT_EQ(model.unsyncedDives(), 0);
    EXPECT_EQ(model.alertText(), AccountSettingsModel::alertMessage);
    dive(userId);
    EXPECT_EQ(model.unsyncedDives(), 1);
    EXPECT_EQ(model.alertText(), AccountSettingsModel::alertMessage +
                                     "\n\n1 dive has not reached your account yet. It will not be sent once you "
                                     "sign out.");
    dive(userId);
    dive(userId);
    EXPECT_EQ(model.alertText(), AccountSettingsModel::alertMessage +
                                     "\n\n3 dives have not reached your account yet. They will not be sent once "
                                     "you sign out.");
}

// A 500 reply carrying a message fails the sign-out, and the model's error is the auth manager's
// errorMessage, which must not be empty.
TEST(AccountSettingsModelTest, AFailedSignOutLeavesTheAccountManagersMessage) {
    BackendFixture f(BackendFixture::withStoredSession(3600, {Response::json(500, {{"msg", "Database unavailable"}})}));
    AccountSettingsModel model(*f.auth);
    QSignalSpy error(&model, &AccountSettingsModel::signOutErrorChanged);
    model.requestSignOut();
    model.confirmSignOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return error.size() > 0; }, 8000));
    ASSERT_TRUE(f.auth->errorMessage());
    EXPECT_EQ(model.signOutError(), *f.auth->errorMessage());
    EXPECT_FALSE(model.signOutError().isEmpty());
}

} // namespace
