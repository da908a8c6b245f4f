#include "hotkey/global_hot_key_manager.h"
#include "hotkey/quick_start_shortcut.h"
#include "support/fake_accessibility.h"
#include "support/fake_global_hotkey.h"
#include "support/in_memory_desktop_keyboard_shortcut.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

using Reach = QuickStartShortcut::Reach;
using Route = GlobalHotkey::Route;

// The hotkey service on a desktop that binds no global shortcut for apps but keeps custom shortcuts (GNOME 43).
class QuickStartShortcutTest : public ::testing::Test {
protected:
    QuickStartShortcutTest() {
        accessibility.trusted = true;
        hotKeys = std::make_unique<GlobalHotKeyManager>(defaults, accessibility, keys, scheduler);
        shortcut = std::make_unique<QuickStartShortcut>(*hotKeys, desktop, QStringLiteral("halvane --quick-start"));
        keys.setRoute(Route::desktopUnavailable);
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    InMemoryUserDefaults defaults;
    FakeAccessibility accessibility;
    FakeGlobalHotkey keys;
    InMemoryDesktopKeyboardShortcut desktop;
    LogCapture log;
    std::unique_ptr<GlobalHotKeyManager> hotKeys;
    std::unique_ptr<QuickStartShortcut> shortcut;
};

TEST_F(QuickStartShortcutTest, AddedOnlyWhenAskedThenFollowsRecordingAndGoesWhenSwitchedOff) {
    // Offered, not added on its own: nothing global is bound yet.
    EXPECT_TRUE(shortcut->isOffered());
    EXPECT_FALSE(shortcut->isAdded());
    EXPECT_EQ(desktop.sets, 0);
    EXPECT_EQ(shortcut->reach(), Reach::halvaneWindowsOnly);
    EXPECT_TRUE(log.contains(QStringLiteral("⌨️ GNOME lets no app bind a global shortcut: the hotkey works in "
                                            "Halvane's windows until it is added to GNOME's keyboard shortcuts "
                                            "(Settings › Hotkeys)")));

    ASSERT_TRUE(shortcut->add());
    ASSERT_TRUE(desktop.stored.has_value());
    EXPECT_EQ(desktop.stored->name, QStringLiteral("Halvane Quick Start"));
    EXPECT_EQ(desktop.stored->command, QStringLiteral("halvane --quick-start"));
    EXPECT_EQ(desktop.stored->chord, (KeyChord{Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));
    EXPECT_EQ(shortcut->reach(), Reach::anywhere);
    EXPECT_TRUE(log.contains(
        QStringLiteral("✅ Hotkey added to GNOME's keyboard shortcuts: Shift+Alt+F runs halvane --quick-start")));

    // Recorded anew: ours follows, once per change of the chord.
    hotKeys->setModifier1(HotKeyModifier::control);
    hotKeys->setHotKey(HotKeyKey::k);
    EXPECT_EQ(desktop.stored->chord, (KeyChord{Qt::Key_K, Qt::ControlModifier | Qt::AltModifier}));
    EXPECT_EQ(desktop.sets, 3);
    EXPECT_EQ(shortcut->keysText(), QStringLiteral("Ctrl+Alt+K"));

    // Switched off: ours goes, and switching on again does not bring it back by itself.
    hotKeys->setIsEnabled(false);
    EXPECT_FALSE(desktop.stored.has_value());
    EXPECT_EQ(shortcut->reach(), Reach::off);
    EXPECT_FALSE(shortcut->isOffered());
    hotKeys->setIsEnabled(true);
    EXPECT_FALSE(desktop.stored.has_value());
    EXPECT_TRUE(shortcut->isOffered());
    EXPECT_EQ(shortcut->reach(), Reach::halvaneWindowsOnly);
}

// A recording that keeps the key and changes the modifiers rewrites ours too: the desktop's binding is what a press
// reaches.
TEST_F(QuickStartShortcutTest, ARecordingThatChangesOnlyTheModifiersRewritesOurs) {
    ASSERT_TRUE(shortcut->add());
    hotKeys->setShortcut(HotKeyModifier::control, HotKeyModifier::option, HotKeyKey::f);
    ASSERT_TRUE(desktop.stored.has_value());
    EXPECT_EQ(desktop.stored->chord, (KeyChord{Qt::Key_F, Qt::ControlModifier | Qt::AltModifier}));
    EXPECT_EQ(desktop.sets, 2);
    EXPECT_EQ(shortcut->keysText(), QStringLiteral("Ctrl+Alt+F"));
}

TEST_F(QuickStartShortcutTest, WhatTheUserChangesInTheDesktopIsWhatCounts) {
    ASSERT_TRUE(shortcut->add());
    desktop.changeKeysInDesktop(QStringLiteral("<Super>F5"));
    EXPECT_EQ(shortcut->keysText(), QStringLiteral("Super+F5"));
    EXPECT_EQ(shortcut->reach(), Reach::anywhere);
    // Keys cleared there: nothing is bound.
    desktop.changeKeysInDesktop(QString());
    EXPECT_EQ(shortcut->reach(), Reach::halvaneWindowsOnly);
    // Removed there: offered again.
    desktop.remove();
    EXPECT_FALSE(shortcut->isAdded());
    EXPECT_TRUE(shortcut->isOffered());
}

TEST_F(QuickStartShortcutTest, NeverOfferedWhereTheDesktopBindsShortcutsOrKeepsNone) {
    struct Case {
        Route route;
        bool desktopKeepsShortcuts;
        bool grabbed;
        bool offered;
        Reach reach;
    };
    const Case cases[] = {
        {Route::grab, true, true, false, Reach::anywhere},
        {Route::grab, true, false, false, Reach::halvaneWindowsOnly}, // another program holds the keys
        {Route::desktopPending, true, true, false, Reach::waitingForDesktop},
        {Route::desktopBound, true, true, false, Reach::anywhere},
        {Route::desktopDeclined, true, true, false, Reach::halvaneWindowsOnly},
        {Route::desktopUnavailable, false, true, false, Reach::halvaneWindowsOnly},
        {Route::desktopUnavailable, true, true, true, Reach::halvaneWindowsOnly},
    };
    for (const Case &c : cases) {
        desktop.available = c.desktopKeepsShortcuts;
        keys.grabSucceeds = c.grabbed;
        hotKeys->setIsEnabled(false);
        keys.setRoute(c.route);
        hotKeys->setIsEnabled(true);
        EXPECT_EQ(shortcut->isOffered(), c.offered) << int(c.route);
        EXPECT_EQ(shortcut->reach(), c.reach) << int(c.route);
        EXPECT_EQ(shortcut->add(), c.offered) << int(c.route);
        desktop.stored.reset();
    }
    EXPECT_EQ(desktop.sets, 1);
}

TEST_F(QuickStartShortcutTest, ASettingsStoreThatRefusesIsReportedNotShownAsAdded) {
    desktop.writable = false;
    EXPECT_FALSE(shortcut->add());
    EXPECT_TRUE(shortcut->addFailed());
    EXPECT_FALSE(shortcut->isAdded());
    EXPECT_EQ(shortcut->reach(), Reach::halvaneWindowsOnly);
    EXPECT_TRUE(log.contains(QStringLiteral("❌ The hotkey could not be added to GNOME's keyboard shortcuts")));
}

} // namespace
