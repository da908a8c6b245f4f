/*
 * Widget tests for the onboarding screens: the step buttons, the steps view with its checkbox,
 * links and shortcut row, the login-items review, the brown-noise preference, and
 * MainWindowSetupView, which swaps these screens as SetupFlow moves on. They drive real widgets
 * with QTest mouse and key events over OnboardingFixture's services, and check what is shown,
 * enabled, focused and stored. Each test holds a Motion::ImmediateScope for its whole length. A
 * scan finishes only when the fixture's scheduler is advanced by LoginItemsSetupModel::scanDelay,
 * so every login-items test advances it before reading rows.
 */
#include "hotkey/global_hot_key_manager.h"
#include "hotkey/quick_start_shortcut.h"
#include "onboarding_fixture.h"
#include "support/fake_global_hotkey.h"
#include "support/in_memory_desktop_keyboard_shortcut.h"
#include "support/qt_printers.h"
#include "support/tab_order.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/text_field.h"
#include "ui/common/toggle_switch.h"
#include "ui/onboarding/brown_noise_preference.h"
#include "ui/onboarding/brown_noise_preference_view.h"
#include "ui/onboarding/login_items_setup_view.h"
#include "ui/onboarding/main_window_setup_view.h"
#include "ui/onboarding/onboarding_explanation_view.h"
#include "ui/onboarding/onboarding_widgets.h"
#include "ui/onboarding/permission_step_button.h"
#include "ui/onboarding/setup_steps_view.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Returns the current screen cast to T, or null when there is no screen or one of another type, so
// callers ASSERT on it before use.
template <class T> T *screenAs(MainWindowSetupView &view) {
    return qobject_cast<T *>(view.currentScreen());
}

// Clicks the widget's centre after flushing pending events. A failed ASSERT here ends only this
// helper, not the calling test, so the caller's later checks still run and report their own
// failures.
void click(QWidget *widget) {
    // Widgets added to a shown layout appear on the next turn of the event loop.
    QApplication::processEvents();
    ASSERT_TRUE(widget);
    // Visibility is checked before clicking, because a click on a hidden widget would prove
    // nothing.
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    // Screens leave a click before they hand over.
    QApplication::processEvents();
}

// A pair of ** markers becomes a b tag with the markers dropped, every other character is
// HTML-escaped, and an unpaired ** stays as literal text.
TEST(OnboardingTextTest, EmphasisIsBoldWithoutMarkersAndEverythingElseEscaped) {
    EXPECT_EQ(onboarding::emphasisMarkup("**Surface** keeps <it> & **Deep** too"),
              QStringLiteral("<b>Surface</b> keeps &lt;it&gt; &amp; <b>Deep</b> too"));
    EXPECT_EQ(onboarding::emphasisMarkup("plain"), QStringLiteral("plain"));
    EXPECT_EQ(onboarding::emphasisMarkup("one ** open"), QStringLiteral("one ** open"));
}

// A step button can be pressed only when it is enabled and not completed. Its inner button's
// enabled state matches that, and the checkmark is visible exactly for completed steps, enabled or
// not.
TEST(PermissionStepButtonTest, OnlyAnEnabledOpenStepCanBePressed) {
    const Motion::ImmediateScope immediate;
    const struct {
        bool completed, enabled, pressable, statusShown;
    } cases[] = {
        {false, true, true, true}, {false, false, false, false}, {true, true, false, true}, {true, false, false, true}};
    for (const auto &c : cases) {
        PermissionStepButton button(SetupFlow::Step{2, "Title", "Subtitle", c.completed, c.enabled});
        // Sized and shown, so that isVisible on the symbols reflects what is on screen.
        button.resize(380, 70);
        button.show();
        int presses = 0;
        QObject::connect(&button, &PermissionStepButton::triggered, [&] { ++presses; });
        // Clicks the inner button, so a disabled button swallows the click and triggered is not
        // emitted.
        QTest::mouseClick(button.button(), Qt::LeftButton, {}, button.button()->rect().center());
        EXPECT_EQ(presses, c.pressable ? 1 : 0);
        EXPECT_EQ(button.button()->isEnabled(), c.pressable);
        const auto symbols = button.findChildren<SymbolView *>();
        const bool checkShown = std::any_of(symbols.cbegin(), symbols.cend(), [](SymbolView *s) {
            return s->isVisible() && s->symbol() == QStringLiteral("checkmark.circle.fill");
        });
        EXPECT_EQ(checkShown, c.completed);
    }
}

// The fixture is untrusted. Step 1 stays disabled until the terms box is ticked, and the checkbox
// symbol, step 1 and the hint all follow that single click.
TEST(SetupStepsViewTest, TheCheckboxEnablesStepOneAndTheHintFollows) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f({.trusted = false});
    SetupStepsView view(*f.flow);
    view.resize(420, 680);
    view.show();
    EXPECT_EQ(view.hintText(), QStringLiteral("Please accept the Terms & Conditions to continue"));
    EXPECT_FALSE(view.stepButtons()[0]->button()->isEnabled());
    EXPECT_EQ(view.termsCheckbox()->symbol(), QStringLiteral("square"));
    click(view.termsCheckbox());
    EXPECT_EQ(view.termsCheckbox()->symbol(), QStringLiteral("checkmark.square.fill"));
    EXPECT_TRUE(view.stepButtons()[0]->button()->isEnabled());
    EXPECT_EQ(view.hintText(), QStringLiteral("Complete step 1 first"));
    click(view.stepButtons()[0]->button());
    EXPECT_EQ(f.accessibility.prompts, 1);
    click(view.termsLink());
    click(view.privacyLink());
    EXPECT_EQ(f.openedPages.size(), 2);
    click(view.systemSettingsButton());
    // GE rather than EQ: the test only requires that the button reached openSystemSettings at
    // least once.
    EXPECT_GE(f.accessibility.settingsOpened, 1);
}

// Without a settings page the system settings button is hidden, while the policy links stay.
TEST(SetupStepsViewTest, NoSystemSettingsButtonWhereThereIsNoSettingsPage) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f({.trusted = false});
    f.accessibility.hasSettings = false;
    SetupStepsView view(*f.flow);
    view.resize(420, 680);
    view.show();
    EXPECT_FALSE(view.systemSettingsButton()->isVisible());
    EXPECT_TRUE(view.termsLink()->isVisible());
}

// Only a Wayland session gets a session note; the default fixture gives nullopt and an empty
// label. On Wayland, step 1 counts as completed as soon as the terms are ticked.
TEST(SetupStepsViewTest, OnlyAWaylandSessionGetsItsOwnLine) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture x11;
    SetupStepsView plain(*x11.flow);
    EXPECT_EQ(x11.flow->sessionNote(), std::nullopt);
    EXPECT_EQ(plain.sessionNoteText(), QString());

    OnboardingFixture wayland({.wayland = true});
    SetupStepsView view(*wayland.flow);
    view.resize(420, 680);
    view.show();
    EXPECT_EQ(view.sessionNoteText(),
              QStringLiteral("On Wayland, quitting distracting apps needs no extra permission, so step 1 completes at "
                             "once."));
    click(view.termsCheckbox());
    EXPECT_TRUE(view.stepButtons()[0]->step().isCompleted); // trusted as on X11
}

// The quick start shortcut's row under the steps, per desktop: the keys where this program grabs them, the
// portal's answer, GNOME's own shortcut behind a button, the command elsewhere.
TEST(SetupStepsViewTest, TheShortcutRowSaysWhatTheHotkeyReachesOnThisDesktop) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f({.wayland = true});
    FakeGlobalHotkey keys;
    GlobalHotKeyManager hotKeys(f.defaults, f.accessibility, keys, f.scheduler);
    InMemoryDesktopKeyboardShortcut gnome;
    QuickStartShortcut shortcut(hotKeys, gnome, QStringLiteral("halvane --quick-start"));
    // The fixture's services are copied and the shortcut is added to the copy, so the fixture's
    // own services stay without one.
    SetupServices services = *f.services;
    services.quickStartShortcut = &shortcut;
    SetupFlow flow(services);
    SetupStepsView view(flow);
    view.resize(420, 900);
    view.show();
    using Action = SetupFlow::ShortcutRow::Action;
    using Route = GlobalHotkey::Route;

    // X11: this program grabs the keys, so the row only names them, and follows a new recording.
    EXPECT_EQ(
        flow.shortcutRow(),
        (SetupFlow::ShortcutRow{"Shift+Alt+F opens the quick start panel from anywhere.", Action::none, {}, true}));
    EXPECT_EQ(view.shortcutText(), "Shift+Alt+F opens the quick start panel from anywhere.");
    // Here the row is a label only; no button is offered while this program holds the keys.
    EXPECT_TRUE(view.findChild<QWidget *>(QStringLiteral("shortcutText"))->isVisible());
    EXPECT_FALSE(view.shortcutButton()->isVisible());
    // A new recording updates the shown text with no other call.
    hotKeys.setShortcut(HotKeyModifier::control, HotKeyModifier::option, HotKeyKey::k);
    EXPECT_EQ(view.shortcutText(), "Ctrl+Alt+K opens the quick start panel from anywhere.");
    // Shift+Alt+F is put back so that the later route texts can be compared with it.
    hotKeys.setShortcut(HotKeyModifier::shift, HotKeyModifier::option, HotKeyKey::f);

    // A pending desktop route replaces the keys with a confirmation notice and still shows no
    // button.
    keys.setRoute(Route::desktopPending);
    EXPECT_EQ(view.shortcutText(), "Your desktop may ask you once to confirm Halvane's global shortcut.");
    EXPECT_FALSE(view.shortcutButton()->isVisible());
    // Once the desktop has bound the shortcut, the row shows the keys that the route reports.
    keys.setRoute(Route::desktopBound, QStringLiteral("Shift+Alt+F"));
    EXPECT_EQ(
        flow.shortcutRow(),
        (SetupFlow::ShortcutRow{"Quick start shortcut, set by your desktop: Shift+Alt+F", Action::none, {}, true}));

    // GNOME without the portal: added only on the button, then shown as bound.
    keys.setRoute(Route::desktopUnavailable);
    EXPECT_EQ(view.shortcutText(), "To open the quick start panel from anywhere with Shift+Alt+F, add it to GNOME's "
                                   "keyboard shortcuts.");
    // Nothing is written to the GNOME shortcuts until the button is pressed.
    EXPECT_EQ(gnome.sets, 0);
    EXPECT_EQ(view.shortcutButton()->text(), "Add to GNOME Shortcuts"); // the Hotkeys tab's name for it, too
    click(view.shortcutButton());
    // The stored GNOME entry runs the command given to QuickStartShortcut.
    ASSERT_TRUE(gnome.stored.has_value());
    EXPECT_EQ(gnome.stored->command, "halvane --quick-start");
    // Once added, the row reports the binding as one of GNOME's and the button is hidden.
    EXPECT_EQ(flow.shortcutRow(),
              (SetupFlow::ShortcutRow{
                  "Shift+Alt+F opens the quick start panel from anywhere, as one of GNOME's keyboard shortcuts.",
                  Action::none,
                  {},
                  true}));
    EXPECT_FALSE(view.shortcutButton()->isVisible());

    // Another desktop without the portal: the command to copy.
    gnome.remove();
    gnome.available = false;
    keys.setRoute(Route::desktopUnavailable);
    EXPECT_EQ(view.shortcutText(), "This desktop does not let apps set a global shortcut. To open the quick start "
                                   "panel from anywhere, bind this command in your desktop's keyboard settings: "
                                   "halvane --quick-start");
    click(view.shortcutButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "halvane --quick-start");
    // sets stays at 1, the count left by the earlier GNOME button; this button only copies the
    // command to the clipboard.
    EXPECT_EQ(gnome.sets, 1);

    // Switched off: no row.
    hotKeys.setIsEnabled(false);
    EXPECT_EQ(view.shortcutText(), QString());
    EXPECT_FALSE(view.shortcutButton()->isVisible());
}

// For each scan result: the loading state lasts until the scan delay passes, and the essential
// section always shows. The startup section, the skip button and the Save & Continue label appear
// only when startup apps were detected.
TEST(LoginItemsSetupViewTest, ButtonsAndSectionsFollowTheScan) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f;
    f.installed = {app("org.gnome.Nautilus", "Files", "system"), app("org.signal.Signal", "Signal", "communication"),
                   app("org.gnome.Calculator", "Calculator")};
    for (const bool withStartup : {true, false}) {
        f.detected = withStartup ? QList<InstalledApp>{app("org.signal.Signal", "Signal", "communication")}
                                 : QList<InstalledApp>{};
        LoginItemsSetupView view(f.loginItemDependencies(), {});
        view.resize(420, 680);
        view.show();
        // Still loading right after show, because the scheduler has not run the scan yet.
        EXPECT_TRUE(view.showsLoadingState());
        f.scheduler.advance(LoginItemsSetupModel::scanDelay);
        EXPECT_FALSE(view.showsLoadingState());
        EXPECT_TRUE(view.showsEssentialSection());
        EXPECT_EQ(view.showsStartupSection(), withStartup);
        EXPECT_EQ(view.mainButton()->text(),
                  withStartup ? QStringLiteral("Save & Continue") : QStringLiteral("Continue"));
        EXPECT_EQ(view.skipButton()->isVisible(), withStartup);
        EXPECT_EQ(view.searchNote(), QStringLiteral("Type to search all installed apps"));
    }
}

// After the scan, Files, in the system category, is locked and badged, and Signal, detected at
// startup, is selected. A locked row ignores clicks, unticking Signal removes its badge and lowers
// the count, and the summary uses the singular for one app.
TEST(LoginItemsSetupViewTest, RowsToggleAndLockedRowsStay) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f;
    f.installed = {app("org.gnome.Nautilus", "Files", "system"), app("org.signal.Signal", "Signal", "communication"),
                   app("org.gnome.Calculator", "Calculator")};
    f.detected = {app("org.signal.Signal", "Signal", "communication")};
    f.launcher.install("org.signal.Signal", QStringLiteral("/nonexistent/icon.png"));
    // Icon provider: a QIcon from the launcher's icon path, or an empty one when the id cannot be
    // located.
    LoginItemsSetupView view(f.loginItemDependencies(), [&f](const QString &id) {
        const auto location = f.launcher.locate(id);
        return location ? QIcon(location->icon) : QIcon();
    });
    view.resize(420, 680);
    view.show();
    f.scheduler.advance(LoginItemsSetupModel::scanDelay);
    const QList<LoginItemRow *> rows = view.rows();
    ASSERT_EQ(rows.size(), 2);
    LoginItemRow *files = rows[0];
    LoginItemRow *signal = rows[1];
    EXPECT_TRUE(files->isLocked());
    EXPECT_TRUE(files->showsBadge());
    // The path does not exist, so the QIcon built from it cannot be read and the row keeps its
    // placeholder.
    EXPECT_FALSE(signal->hasIcon()); // an icon that cannot be read keeps the placeholder
    EXPECT_EQ(view.summaryLabel()->text(), QStringLiteral("2 apps will always be allowed"));

    click(files->button());
    EXPECT_EQ(view.summaryLabel()->text(), QStringLiteral("2 apps will always be allowed"));
    click(signal->button());
    EXPECT_FALSE(signal->isSelected());
    EXPECT_FALSE(signal->showsBadge());
    EXPECT_EQ(view.summaryLabel()->text(), QStringLiteral("1 app will always be allowed"));

    // Search ignores case: CALC finds Calculator, listed after the two allowed rows.
    view.searchField()->setText(QStringLiteral("CALC"));
    ASSERT_EQ(view.rows().size(), 3);
    EXPECT_EQ(view.rows().last()->app().name, QStringLiteral("Calculator"));
    EXPECT_TRUE(view.clearSearchButton()->isVisible());
    // The other-allowed section is hidden while it holds no ticked search result.
    EXPECT_FALSE(view.showsOtherAllowedSection());
    click(view.rows().last()->button());
    // Ticked, it joins the allowed rows above the search, so what the summary counts is in sight.
    EXPECT_EQ(view.summaryLabel()->text(), QStringLiteral("2 apps will always be allowed"));
    EXPECT_TRUE(view.showsOtherAllowedSection());
    click(view.clearSearchButton());
    // After the search is cleared, the ticked Calculator stays as the third row and stays
    // selected.
    ASSERT_EQ(view.rows().size(), 3);
    EXPECT_EQ(view.rows().last()->app().name, QStringLiteral("Calculator"));
    EXPECT_TRUE(view.rows().last()->isSelected());
    EXPECT_EQ(view.searchNote(), QStringLiteral("Type to search all installed apps"));
}

// With no startup app detected, the main button reads Continue, and Space on it emits completed
// exactly once.
TEST(LoginItemsSetupViewTest, TabWalksTheRowsTheSearchAndContinueAndSpaceOnContinueMovesOn) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f;
    f.installed = {app("org.gnome.Nautilus", "Files", "system"), app("org.signal.Signal", "Signal", "communication"),
                   app("org.gnome.Calculator", "Calculator")};
    f.detected = {};
    LoginItemsSetupView view(f.loginItemDependencies(), {});
    view.resize(420, 680);
    view.show();
    f.scheduler.advance(LoginItemsSetupModel::scanDelay);
    view.searchField()->setText(QStringLiteral("calc"));
    view.mainButton()->setFocus(Qt::TabFocusReason); // Tab goes round from the last stop to the first

    const QList<QWidget *> stops = tabStops(&view);
    // The stops must be visible and in reading order before their identities are checked.
    expectVisibleStopsInReadingOrder(stops);
    // The locked row changes nothing: no stop. Then the search, its clear button, the result, Continue.
    ASSERT_EQ(stops.size(), 4) << describe(stops.value(0)).toStdString();
    EXPECT_EQ(stops[0], view.searchField());
    EXPECT_EQ(stops[1], view.clearSearchButton());
    EXPECT_EQ(stops[2], view.rows().last()->button());
    EXPECT_EQ(stops[3], view.mainButton());
    EXPECT_EQ(view.mainButton()->text(), QStringLiteral("Continue"));

    // Reached by Tab, Continue shows its ring, and Space does what a click does: with no startup app to choose,
    // the step moves on (storing the locked apps).
    view.mainButton()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(view.mainButton()->showsFocusRing());
    QSignalSpy completed(&view, &LoginItemsSetupView::completed);
    QTest::keyClick(view.mainButton(), Qt::Key_Space);
    // Events are flushed, so any deferred handling of the key has run before the count is taken.
    QApplication::processEvents();
    EXPECT_EQ(completed.count(), 1);
}

// Ticking a result with Space removes it from the results, so the focus must move. It goes to the
// result that takes its place, to the one before when the last is ticked, and to the search field
// when none are left.
TEST(LoginItemsSetupViewTest, AResultTickedBySpaceHandsTheFocusToTheResultThatTakesItsPlace) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f;
    f.installed = {app("org.gnome.Nautilus", "Files", "system"), app("org.gnome.Calculator", "Calculator"),
                   app("org.gnome.Calendar", "Calendar"), app("org.gnome.Camera", "Camera")};
    f.detected = {};
    LoginItemsSetupView view(f.loginItemDependencies(), {});
    view.resize(420, 680);
    view.show();
    f.scheduler.advance(LoginItemsSetupModel::scanDelay);
    view.activateWindow();
    // Waits for the window to become active, since the focus and key clicks land only in an active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.searchField()->setText(QStringLiteral("ca"));
    // Unselected rows are the remaining search results; selected ones have joined the allowed
    // rows.
    const auto results = [&view] {
        QStringList names;
        for (LoginItemRow *row : view.rows())
            if (!row->isSelected())
                names << row->app().name;
        return names;
    };
    ASSERT_EQ(results(),
              (QStringList{QStringLiteral("Calculator"), QStringLiteral("Calendar"), QStringLiteral("Camera")}));
    // Finds a result's button by name among the unselected rows, or null once that app is no
    // longer a result.
    const auto resultButton = [&view](const QString &name) -> QWidget * {
        for (LoginItemRow *row : view.rows())
            if (row->app().name == name && !row->isSelected())
                return row->button();
        return nullptr;
    };

    resultButton(QStringLiteral("Calendar"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(results(), (QStringList{QStringLiteral("Calculator"), QStringLiteral("Camera")}));
    EXPECT_EQ(QApplication::focusWidget(), resultButton(QStringLiteral("Camera")));
    // The last result ticked: the one before it; none left: the search.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), resultButton(QStringLiteral("Calculator")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(results(), QStringList{});
    EXPECT_EQ(QApplication::focusWidget(), view.searchField());
    // Files plus the three ticked results make four allowed apps.
    EXPECT_EQ(view.summaryLabel()->text(), QStringLiteral("4 apps will always be allowed"));
}

// An id stored under alwaysAllowedApps shows locked and selected with the caption Allowed in
// Settings. Files keeps its System caption, and both count in the summary.
TEST(LoginItemsSetupViewTest, AnAppAllowedInSettingsShowsLockedWithWhereItIsAllowed) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f;
    f.installed = {app("org.gnome.Nautilus", "Files", "system"), app("org.mozilla.firefox", "Firefox", "browser")};
    f.defaults.setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("org.mozilla.firefox"));
    LoginItemsSetupView view(f.loginItemDependencies(), {});
    view.resize(420, 680);
    view.show();
    f.scheduler.advance(LoginItemsSetupModel::scanDelay);
    ASSERT_EQ(view.rows().size(), 2);
    LoginItemRow *firefox = view.rows()[1];
    EXPECT_TRUE(firefox->isLocked());
    EXPECT_TRUE(firefox->isSelected());
    EXPECT_EQ(firefox->caption(), QStringLiteral("Allowed in Settings"));
    EXPECT_EQ(view.rows()[0]->caption(), QStringLiteral("System"));
    EXPECT_EQ(view.summaryLabel()->text(), QStringLiteral("2 apps will always be allowed"));
}

// The switch writes brownNoiseEnabled at once, the complete button emits completed without storing
// anything, and a write to the key from elsewhere updates the switch.
TEST(BrownNoisePreferenceViewTest, TheSwitchWritesAtOnceAndCompleteStoresNothing) {
    const Motion::ImmediateScope immediate;
    InMemoryUserDefaults defaults;
    BrownNoisePreference preference(defaults);
    BrownNoisePreferenceView view(preference);
    view.resize(420, 680);
    view.show();
    EXPECT_FALSE(view.toggle()->isChecked());
    EXPECT_EQ(view.speaker()->symbol(), QStringLiteral("speaker.slash"));
    int completed = 0;
    QObject::connect(&view, &BrownNoisePreferenceView::completed, [&] { ++completed; });
    click(view.completeButton());
    EXPECT_EQ(completed, 1);
    // Completing before the switch is touched leaves the key absent, not false.
    EXPECT_FALSE(defaults.contains(QStringLiteral("brownNoiseEnabled")));
    click(view.toggle());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("brownNoiseEnabled")).value, true);
    EXPECT_EQ(view.speaker()->symbol(), QStringLiteral("speaker.wave.3.fill"));
    defaults.setValue(QStringLiteral("brownNoiseEnabled"), false); // from elsewhere
    EXPECT_FALSE(view.toggle()->isChecked());
}

// A full run through MainWindowSetupView by clicks. Without browser scripting and with a trusted
// fixture, automation already holds once the view is shown, so step 3 waits only for the terms.
// Setup is completed only by Dive In, which leaves the view on the steps again.
TEST(MainWindowSetupViewTest, AClickThroughFromTheStepsToTheFinish) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f({.browserScripting = false});
    f.installed = {app("org.gnome.Nautilus", "Files", "system"), app("org.signal.Signal", "Signal", "communication")};
    f.detected = {app("org.signal.Signal", "Signal", "communication")};
    f.alwaysAllowed->setAlwaysAllowedBundleIDs({"org.example.AllowedBefore"});
    MainWindowSetupView view(*f.services);
    view.resize(420, 680);
    view.show();

    auto *steps = screenAs<SetupStepsView>(view);
    ASSERT_TRUE(steps);
    EXPECT_TRUE(f.permissions->hasAutomationPermission());
    EXPECT_FALSE(steps->stepButtons()[2]->button()->isEnabled()); // the terms first
    click(steps->termsCheckbox());
    click(steps->stepButtons()[2]->button());

    auto *review = screenAs<LoginItemsSetupView>(view);
    ASSERT_TRUE(review);
    f.scheduler.advance(LoginItemsSetupModel::scanDelay);
    // With a startup app detected this button is Save & Continue, which stores the allowed rows.
    click(review->mainButton());

    auto *noise = screenAs<BrownNoisePreferenceView>(view);
    ASSERT_TRUE(noise);
    QStringList stored = f.defaults.stringListValue(QStringLiteral("alwaysAllowedBundleIDs")).value;
    // Sorted, because the stored order is not part of the check.
    stored.sort();
    // The allowed rows shown: an id that names no app here is neither shown nor kept.
    EXPECT_EQ(stored, (QStringList{"org.gnome.Nautilus", "org.signal.Signal"}));
    click(noise->toggle());
    click(noise->completeButton());

    auto *explanation = screenAs<OnboardingExplanationView>(view);
    ASSERT_TRUE(explanation);
    // Reaching the explanation screen does not complete setup yet.
    EXPECT_FALSE(f.permissions->hasCompletedAppSetup());
    click(explanation->diveInButton());
    EXPECT_TRUE(f.permissions->hasCompletedAppSetup());
    // The brown-noise switch turned on earlier is stored by now.
    EXPECT_EQ(f.defaults.boolValue(QStringLiteral("brownNoiseEnabled")).value, true);
    EXPECT_TRUE(screenAs<SetupStepsView>(view));
}

// Space on step 3 must leave the keyboard focus on the review screen. Keys typed before the scan
// finishes end up in the search field, which has the focus once the rows appear.
TEST(MainWindowSetupViewTest, StepThreeChosenWithSpaceTakesTheTypingIntoItsSearch) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f({.browserScripting = false});
    f.installed = {app("org.gnome.Nautilus", "Files", "system"), app("org.mozilla.firefox", "Firefox", "browser")};
    f.detected = {};
    MainWindowSetupView view(*f.services);
    view.resize(420, 680);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto *steps = screenAs<SetupStepsView>(view);
    ASSERT_TRUE(steps);
    click(steps->termsCheckbox());
    steps->stepButtons()[2]->button()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QApplication::processEvents();
    auto *review = screenAs<LoginItemsSetupView>(view);
    ASSERT_TRUE(review);
    ASSERT_NE(QApplication::focusWidget(), nullptr) << "the keyboard went nowhere";
    // Typed while the apps are still read: kept, and the search has the focus once they show.
    QTest::keyClicks(QApplication::focusWidget(), "fire");
    f.scheduler.advance(LoginItemsSetupModel::scanDelay);
    QApplication::processEvents();
    EXPECT_EQ(review->searchField()->text(), QStringLiteral("fire"));
    EXPECT_EQ(QApplication::focusWidget(), review->searchField());
    QTest::keyClicks(QApplication::focusWidget(), "fox");
    EXPECT_EQ(review->searchField()->text(), QStringLiteral("firefox"));

    // The cross goes with the text it clears: the keyboard goes back to the search.
    review->clearSearchButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(review->searchField()->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), review->searchField());
}

// Continue pressed by keyboard: the next screen's first control takes the keyboard, with its ring, so the user sees
// where the next key goes.
TEST(MainWindowSetupViewTest, ContinueByKeyboardHandsTheNextScreensFirstControlTheKeyboardWithItsRing) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f({.browserScripting = false});
    f.installed = {app("org.gnome.Nautilus", "Files", "system")};
    f.detected = {};
    MainWindowSetupView view(*f.services);
    view.resize(420, 680);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto *steps = screenAs<SetupStepsView>(view);
    ASSERT_TRUE(steps);
    click(steps->termsCheckbox());
    click(steps->stepButtons()[2]->button());
    auto *review = screenAs<LoginItemsSetupView>(view);
    ASSERT_TRUE(review);
    f.scheduler.advance(LoginItemsSetupModel::scanDelay);
    click(review->mainButton());
    auto *noise = screenAs<BrownNoisePreferenceView>(view);
    ASSERT_TRUE(noise);

    // The focus is given with the Tab reason, as a keyboard user would reach the button.
    noise->completeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QApplication::processEvents();
    auto *explanation = screenAs<OnboardingExplanationView>(view);
    ASSERT_TRUE(explanation);
    EXPECT_EQ(QApplication::focusWidget(), explanation->diveInButton());
    EXPECT_TRUE(explanation->diveInButton()->showsFocusRing());
}

// Made by the main window, the view makes its first screen only when shown, after the appearance check; where the
// check moves the main window on at once (hiding the view, as the main window does), it makes none.
TEST(MainWindowSetupViewTest, TheMainWindowsViewMakesItsFirstScreenWhenShownAndOnlyIfItStays) {
    const Motion::ImmediateScope immediate;
    for (const bool movesOn : {false, true}) {
        SCOPED_TRACE(movesOn ? "the check moves the window on" : "the setup stays");
        OnboardingFixture f({.browserScripting = false});
        // The default-constructed view takes its services from the shared pointer. The pointer is
        // reset at the end of each iteration, because the fixture it points to is destroyed when
        // the iteration ends.
        SetupServices::setShared(f.services.get());
        f.permissions->setHasAutomationPermission(false); // as at every start: the check finds it again
        MainWindowSetupView view;
        // No screen exists before the first show.
        EXPECT_EQ(view.currentScreen(), nullptr);
        if (movesOn)
            QObject::connect(f.permissions.get(), &PermissionsManager::hasAutomationPermissionChanged, &view,
                             [&view] { view.hide(); });
        view.resize(420, 680);
        view.show();
        EXPECT_TRUE(f.permissions->hasAutomationPermission()); // the check ran
        if (movesOn)
            EXPECT_EQ(view.currentScreen(), nullptr);
        else
            EXPECT_TRUE(screenAs<SetupStepsView>(view));
        SetupServices::setShared(nullptr);
    }
}

// Signed out, the view shows an AuthView, checked by class name, and its mask is not empty.
TEST(MainWindowSetupViewTest, SignedOutShowsTheSignInScreen) {
    const Motion::ImmediateScope immediate;
    OnboardingFixture f({.signedIn = false});
    MainWindowSetupView view(*f.services);
    view.resize(420, 680);
    view.show();
    EXPECT_EQ(view.flow().screen(), SetupFlow::Screen::signIn);
    EXPECT_STREQ(view.currentScreen()->metaObject()->className(), "halvane::AuthView");
    EXPECT_FALSE(view.currentScreen()->mask().isEmpty());
}

} // namespace
