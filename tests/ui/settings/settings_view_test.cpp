/*
 * Drives the settings window through Qt Test and GoogleTest the way a user would, with clicks, key
 * presses and presses on a chip's remove cross, and then reads back the stored defaults, the
 * engine state, the widgets' texts, their focus and their Tab stops. Each test builds a
 * ViewFixture or the BlockingWindow built on it. That fixture holds an immediate-motion scope, the
 * dive engine fakes, the settings fixture made from them, and the SettingsView made from that
 * settings context. Members are declared in that order, so each one is built after what it needs
 * and the view is destroyed first. Several tests call processEvents before pressing a chip, so
 * that newly built chips have been laid out and their cross sits at a real position.
 */
#include "hotkey/global_hot_key_manager.h"
#include "platform/app_version.h"
#include "session/underwater_audio.h"
#include "support/fake_tray_presence.h"
#include "support/focus_shown.h"
#include "support/settings_fixture.h"
#include "support/site_spellings.h"
#include "support/tab_order.h"
#include "ui/common/chip.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/text_field.h"
#include "ui/common/toggle_switch.h"
#include "ui/settings/about_view.h"
#include "ui/settings/account_settings_view.h"
#include "ui/settings/always_allow_app_picker.h"
#include "ui/settings/always_allow_app_picker_model.h"
#include "ui/settings/audio_settings_view.h"
#include "ui/settings/blocking_settings_view.h"
#include "ui/settings/general_settings_view.h"
#include "ui/settings/hot_key_capture_field.h"
#include "ui/settings/hot_key_settings_view.h"
#include "ui/settings/settings_view.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Response = ScriptedHttpServer::Response;

namespace {

// Shared setup for the tests below: one SettingsView over fresh fakes, plus helpers to read and
// press chips.
struct ViewFixture {
    // The settings member is initialised from dive, which works only because dive is declared
    // before settings. Options let a test start signed in or without accessibility trust.
    explicit ViewFixture(SettingsFixture::Options options = {}) : settings(dive, options) {
        // The view is made in the body, once the settings context it reads exists.
        view = std::make_unique<SettingsView>(settings.context());
    }
    // Keeps the chips' order, so tests can compare against an exact expected list, duplicates
    // included.
    QStringList chipTexts(const QList<Chip *> &chips) const {
        QStringList texts;
        for (const Chip *chip : chips)
            texts << chip->text();
        return texts;
    }
    // Presses a chip's remove cross as a user does.
    static void removeWith(Chip *chip) {
        // The click lands in the centre of the chip's trailing rect. That rect only means
        // something once the chip has been laid out, which is why callers process events before
        // pressing a chip that was just built.
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->trailingRect().center().toPoint());
    }
    // Declared first, so it is built before every other member and destroyed after all of them.
    Motion::ImmediateScope immediate;
    DiveEngineFixture dive;
    SettingsFixture settings;
    // Held by pointer so a test can move the view into another window and hand it back without a
    // second owner.
    std::unique_ptr<SettingsView> view;
};

// Checks the tab table, the tab buttons built from it, which page each index shows, and the page
// area's fixed size.
TEST(SettingsViewTest, SixTabsInOrderWithGeneralFirstAndAFixedPage) {
    ViewFixture f;
    const QList<std::pair<const char *, const char *>> expected{
        {"General", "gear"},         {"Hotkeys", "keyboard"},      {"Audio", "speaker.wave.2"},
        {"Blocking", "hand.raised"}, {"Account", "person.circle"}, {"About", "info.circle"},
    };
    // Asserts the count first, so the indexed reads in the loop cannot run past either list.
    ASSERT_EQ(SettingsView::tabs().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(SettingsView::tabs().at(i).title, expected.at(i).first);
        EXPECT_EQ(SettingsView::tabs().at(i).symbol, expected.at(i).second);
        PlainButton *button = f.view->tabButton(i);
        ASSERT_TRUE(button);
        // The button's label and symbol are found as children, which is how they are drawn, not
        // read back from the table.
        EXPECT_EQ(button->findChild<ElidedLabel *>()->text(), expected.at(i).first);
        EXPECT_EQ(button->findChild<SymbolView *>()->symbol(), expected.at(i).second);
    }
    // A new view opens on the first tab.
    EXPECT_EQ(f.view->currentIndex(), 0);
    EXPECT_EQ(f.view->page(0), f.view->general());
    EXPECT_EQ(f.view->page(1), f.view->hotKeys());
    EXPECT_EQ(f.view->page(2), f.view->audio());
    EXPECT_EQ(f.view->page(3), f.view->blocking());
    EXPECT_EQ(f.view->page(4), f.view->account());
    EXPECT_EQ(f.view->page(5), f.view->about());
    // Equal size, minimum and maximum show that the page area is fixed at 500 by 400 rather than
    // sized by its page.
    EXPECT_EQ(f.view->pageArea()->size(), QSize(500, 400));
    EXPECT_EQ(f.view->pageArea()->minimumSize(), QSize(500, 400));
    EXPECT_EQ(f.view->pageArea()->maximumSize(), QSize(500, 400));
    // A click on the fourth tab button is expected to switch the current index to 3.
    f.view->tabButton(3)->click();
    EXPECT_EQ(f.view->currentIndex(), 3);
}

// Opening the window and visiting every tab must not store anything; only changes the user makes
// may write.
TEST(SettingsViewTest, OpeningTheWindowAndEveryTabWritesNothing) {
    Motion::ImmediateScope immediate;
    DiveEngineFixture dive;
    SettingsFixture settings(dive);
    // The baseline is taken before the view is built, so any write made while constructing it
    // would count against the test.
    const int writes = dive.defaults.writeCount();
    SettingsView view(settings.context());
    view.show();
    for (int i = 0; i < SettingsView::tabs().size(); ++i)
        view.tabButton(i)->click();
    // The slider follows a volume changed in the engine, and that must not be stored as if the
    // user had moved it.
    dive.engine->setAudioVolume(0.8); // followed by the slider, not written back
    settings.hotKeys->setIsEnabled(true);
    const int afterHotKeys = dive.defaults.writeCount();
    // Enabling hotkeys through the service adds exactly one write, the service's own, and none
    // from the view reacting to it.
    EXPECT_EQ(afterHotKeys, writes + 1); // only the service's own write
    EXPECT_FALSE(dive.defaults.contains("hotKeyUseAIByDefault"));
    EXPECT_FALSE(dive.defaults.contains("audioEnabled"));
    EXPECT_FALSE(dive.defaults.contains("showInDock"));
}

// Each General switch writes its key as soon as it is clicked, and a switch also follows its key
// when the key is changed elsewhere.
TEST(SettingsViewTest, GeneralSwitchesWriteAtOnceAndFollowChangesElsewhere) {
    ViewFixture f;
    GeneralSettingsView *general = f.view->general();
    EXPECT_FALSE(general->launchAtLoginToggle()->isChecked());
    EXPECT_TRUE(general->showInDockToggle()->isChecked());
    EXPECT_TRUE(general->showLoadingAnimationToggle()->isChecked());
    general->showLoadingAnimationToggle()->click();
    EXPECT_EQ(f.dive.defaults.boolValue("showLoadingAnimation").value, false);
    general->launchAtLoginToggle()->click();
    EXPECT_EQ(f.dive.defaults.boolValue("launchAtLogin").value, true);
    // Changing the stored value directly is expected to update the switch without any click.
    f.dive.defaults.setValue("showInDock", false);
    EXPECT_FALSE(general->showInDockToggle()->isChecked());

    f.settings.permissions->markAppSetupCompleted();
    f.settings.permissions->setHasAutomationPermission(true);
    // Pressed twice to check that a second reset keeps both the setup flag and the automation
    // permission cleared.
    general->resetOnboardingButton()->click();
    general->resetOnboardingButton()->click();
    EXPECT_FALSE(f.settings.permissions->hasCompletedAppSetup());
    EXPECT_FALSE(f.settings.permissions->hasAutomationPermission());
    EXPECT_EQ(f.dive.defaults.boolValue("hasCompletedAppSetup").value, false);
}

// With no tray the main window cannot be hidden, so the taskbar switch is shown on and disabled
// whatever is stored.
TEST(SettingsViewTest, WithoutATrayTheTaskbarSwitchIsOnAndDisabledAndWritesNothing) {
    Motion::ImmediateScope immediate;
    DiveEngineFixture dive;
    SettingsFixture settings(dive);
    FakeTrayPresence tray(false);
    SettingsContext context = settings.context();
    // The context is copied and given the fake tray before the view is built, because the view
    // reads the tray from the context it receives.
    context.tray = &tray;
    SettingsView view(context);
    // False is stored here, yet the switch below still reads checked, because without a tray the
    // stored value is not what it shows.
    dive.defaults.setValue("showInDock", false);
    ToggleSwitch *toggle = view.general()->showInDockToggle();
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(toggle->isChecked()); // the main window stays either way
    EXPECT_EQ(toggle->toolTip(), "No tray icon on this desktop: the main window always stays");
    // Once a tray appears, the switch is enabled again and shows the stored false.
    tray.setShown(true); // a tray host starts: the choice counts again
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());
}

// The slider maps volume to integer steps by a factor of 1000: volume 0.5 shows as 500, slider 320
// sets 0.32, and engine volume 0.66 shows as 660. The symbol picks a level from the volume: 0 is
// slash, 0.32 is wave.1, 0.5 is wave.2 and 0.66 is wave.3.
TEST(SettingsViewTest, AudioRowFollowsTheSwitchAndTheSliderDrivesTheEngine) {
    ViewFixture f;
    AudioSettingsView *audio = f.view->audio();
    // The Audio tab is selected before show, because isVisible on the row is only true for a shown
    // page.
    f.view->setCurrentIndex(2);
    f.view->show();
    EXPECT_TRUE(audio->volumeRow()->isVisible());
    EXPECT_EQ(audio->volumeSlider()->value(), 500);
    EXPECT_EQ(audio->volumeSymbol()->symbol(), "speaker.wave.2");
    audio->volumeSlider()->setValue(0);
    EXPECT_EQ(f.dive.engine->audioVolume(), 0.0);
    EXPECT_EQ(audio->volumeSymbol()->symbol(), "speaker.slash");
    audio->volumeSlider()->setValue(320);
    EXPECT_FLOAT_EQ(f.dive.engine->audioManager().volume(), 0.32f);
    EXPECT_EQ(audio->volumeSymbol()->symbol(), "speaker.wave.1");
    f.dive.engine->setAudioVolume(0.66); // changed elsewhere
    EXPECT_EQ(audio->volumeSlider()->value(), 660);
    EXPECT_EQ(audio->volumeSymbol()->symbol(), "speaker.wave.3");
    // Turning audio off hides the volume row and stores false, but leaves the engine's volume at
    // 0.66.
    audio->audioToggle()->click();
    EXPECT_FALSE(audio->volumeRow()->isVisible());
    EXPECT_EQ(f.dive.defaults.boolValue("audioEnabled").value, false);
    EXPECT_EQ(f.dive.engine->audioVolume(), 0.66);
}

// Stored block-list entries that match no single site still get a chip, marked not applied, with
// the reason as tooltip and accessible description. Other entries show exactly as they were
// stored.
TEST(SettingsViewTest, AStoredEntryThatBlocksNothingSaysSoOnItsChipAndASiteShowsAsTyped) {
    ViewFixture f;
    BlockingSettingsView *blocking = f.view->blocking();
    f.view->setCurrentIndex(3);
    f.view->show();
    // The chips follow the stored list without any reload, in the stored order.
    f.dive.defaults.setValue(QStringLiteral("defaultBlockedDomains"),
                             QString::fromUtf8("reddit.com,com,bücher.de,*.co.uk,github.io"));
    EXPECT_EQ(f.chipTexts(blocking->domainChipWidgets()),
              (QStringList{QStringLiteral("reddit.com"), QStringLiteral("com \u00B7 not applied"),
                           QString::fromUtf8("bücher.de"), QStringLiteral("*.co.uk \u00B7 not applied"),
                           QStringLiteral("github.io")}));
    EXPECT_EQ(blocking->domainChipWidgets().at(1)->toolTip(),
              QStringLiteral("Not applied: \u201Ccom\u201D is an ending many sites share, not one site."));
    // The tooltip names the shared ending without the wildcard: the entry "*.co.uk" is explained
    // as "co.uk".
    EXPECT_EQ(blocking->domainChipWidgets().at(3)->toolTip(),
              QStringLiteral("Not applied: \u201Cco.uk\u201D is an ending many sites share, not one site."));
    // An applied entry, accented letters included, has no tooltip.
    EXPECT_EQ(blocking->domainChipWidgets().at(2)->toolTip(), QString());
    for (const int i : {1, 3})
        EXPECT_EQ(blocking->domainChipWidgets().at(i)->accessibleDescription(),
                  blocking->domainChipWidgets().at(i)->toolTip());
    // The same chip, with its reason, for every kind of entry that blocks nothing.
    for (const auto &[entry, reason] : notAppliedEntries) {
        SCOPED_TRACE(entry);
        // A normal site is put first, so index 1 is always the entry under test and index 0 gives
        // an applied chip to compare colours against.
        f.dive.defaults.setValue(QStringLiteral("defaultBlockedDomains"),
                                 QStringLiteral("x.com,") + QString::fromUtf8(entry));
        const auto chips = blocking->domainChipWidgets();
        ASSERT_EQ(chips.size(), 2);
        EXPECT_EQ(chips.at(1)->text(), QString::fromUtf8(entry) + QStringLiteral(" \u00B7 not applied"));
        EXPECT_EQ(chips.at(1)->accessibleDescription(), QString::fromUtf8(reason));
        // Not-applied chips are drawn gray; applied chips keep the orange content colour.
        EXPECT_EQ(chips.at(1)->contentColor(), theme::gray(chips.at(1)));
        EXPECT_EQ(chips.at(0)->contentColor(), theme::orange(chips.at(0)));
    }
    // The first list is restored so the removal below has a known result.
    f.dive.defaults.setValue(QStringLiteral("defaultBlockedDomains"),
                             QString::fromUtf8("reddit.com,com,bücher.de,*.co.uk,github.io"));
    // Still removable like any other entry.
    QCoreApplication::processEvents();
    // Removing the not-applied chip at index 1 drops only that entry and keeps the others in their
    // stored order.
    f.removeWith(blocking->domainChipWidgets().at(1));
    EXPECT_EQ(f.dive.defaults.stringValue("defaultBlockedDomains").value,
              QString::fromUtf8("reddit.com,bücher.de,*.co.uk,github.io"));
}

// Covers the two app lists, the domain field's normalising and refusals, and the history count and
// its clear button.
TEST(SettingsViewTest, BlockingChipsFieldAndHistory) {
    ViewFixture f;
    f.settings.addDesktopApp("org.mozilla.firefox", "Firefox");
    BlockingSettingsView *blocking = f.view->blocking();
    f.view->setCurrentIndex(3);
    f.view->show();
    EXPECT_EQ(f.chipTexts(blocking->allowedChipWidgets()), QStringList{"Halvane"});
    // The program's own chip is always listed and cannot be removed, so pressing it changes
    // nothing and stores nothing.
    f.removeWith(blocking->allowedChipWidgets().first()); // Halvane stays, whatever is pressed
    EXPECT_EQ(f.chipTexts(blocking->allowedChipWidgets()), QStringList{"Halvane"});
    EXPECT_FALSE(f.dive.defaults.contains("alwaysAllowedApps"));
    // The default block list gives eight domain chips. The Add button stays disabled while the
    // field is empty.
    EXPECT_EQ(blocking->domainChipWidgets().size(), 8);
    EXPECT_FALSE(blocking->addDomainButton()->isEnabled());
    EXPECT_EQ(blocking->domainField()->placeholderText(), "Add domain (e.g., example.com)");

    // The picker writes; the tab's chips follow while it is open.
    f.view->pickerModel().loadInstalledApps();
    f.view->pickerModel().addApp("org.mozilla.firefox");
    f.settings.addDesktopApp("org.gnome.Calculator", "Calculator");
    f.view->pickerModel().loadInstalledApps(); // the chips' names follow each scan of the picker
    // The stored list holds an id with no installed app and the same id twice, so the chips are
    // expected to skip the unknown id and show the duplicate twice.
    f.dive.defaults.setValue("alwaysAllowedApps",
                             QStringLiteral("org.mozilla.firefox,com.example.gone,org.gnome.Calculator,"
                                            "org.gnome.Calculator"));
    // An id that names no app here is not listed; one listed twice shows twice.
    EXPECT_EQ(f.chipTexts(blocking->allowedChipWidgets()),
              (QStringList{"Halvane", "Firefox", "Calculator", "Calculator"}));
    // Processed before pressing, so the chips built for the new list have real positions.
    QCoreApplication::processEvents(); // the new chips are laid out
    // Removing the first of the two duplicate chips takes both copies of that id out of the stored
    // list, while the id that names no app stays. The result is firefox then the unknown id.
    f.removeWith(blocking->allowedChipWidgets().at(2));
    EXPECT_EQ(f.dive.defaults.stringValue("alwaysAllowedApps").value, "org.mozilla.firefox,com.example.gone");

    // Surrounding spaces are trimmed and letters lowercased, so "  News.Site " is added as
    // "news.site". Return works like the Add button, and the field is cleared once the entry is
    // added.
    QTest::keyClicks(blocking->domainField(), "  News.Site ");
    EXPECT_TRUE(blocking->addDomainButton()->isEnabled());
    QTest::keyClick(blocking->domainField(), Qt::Key_Return);
    EXPECT_EQ(blocking->domainField()->text(), "");
    EXPECT_EQ(blocking->domainChipWidgets().last()->text(), "news.site");
    // A full URL is reduced to its lowercased host: scheme, path and query are dropped.
    QTest::keyClicks(blocking->domainField(), "https://Video.example/watch?v=1");
    blocking->addDomainButton()->click();
    EXPECT_EQ(blocking->domainChipWidgets().last()->text(), "video.example");
    // Two entries at once are refused. The field keeps the text so it can be edited, and a refusal
    // message is shown.
    QTest::keyClicks(blocking->domainField(), "a.com, b.com");
    blocking->addDomainButton()->click();
    EXPECT_EQ(blocking->domainField()->text(), "a.com, b.com");
    EXPECT_FALSE(blocking->domainRefusalText().isEmpty());
    QCoreApplication::processEvents();
    // Eight defaults plus the two sites added, minus the one removed here, gives the nine chips
    // expected below.
    f.removeWith(blocking->domainChipWidgets().first());
    EXPECT_EQ(blocking->domainChipWidgets().size(), 9);

    // The count uses the singular for exactly one task: "0 saved tasks", then "1 saved task".
    EXPECT_EQ(blocking->historyText(), "0 saved tasks");
    EXPECT_FALSE(blocking->clearHistoryButton()->isEnabled());
    TaskHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.task = QStringLiteral("Write");
    entry.timestamp = f.dive.clock.now();
    f.settings.history.setHistory({entry});
    EXPECT_EQ(blocking->historyText(), "1 saved task");
    blocking->clearHistoryButton()->click();
    EXPECT_EQ(blocking->historyText(), "0 saved tasks");
    // With nowhere to open automation settings on this system, the button is disabled.
    EXPECT_FALSE(blocking->automationButton()->isEnabled()); // nothing to open on this system
}

// The picker opens at 400 by 400. Its search narrows the rows, an added app's Add button gives way
// to a check at once, and a reopened picker starts with an empty search.
TEST(SettingsViewTest, PickerSheetAddsAndShowsTheCheckAtOnce) {
    ViewFixture f;
    f.settings.addDesktopApp("org.mozilla.firefox", "Firefox");
    f.settings.addDesktopApp("org.gnome.Calculator", "Calculator");
    f.view->show();
    f.view->blocking()->addAppButton()->click();
    // The picker is looked up among the window's children, since the click opens it rather than
    // returning it.
    auto *picker = f.view->window()->findChild<AlwaysAllowAppPicker *>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->size(), QSize(400, 400));
    EXPECT_EQ(picker->shownBundleIDs(), (QStringList{"org.gnome.Calculator", "org.mozilla.firefox"}));
    // "FIRE" matches regardless of case.
    QTest::keyClicks(picker->searchField(), "FIRE");
    EXPECT_EQ(picker->shownBundleIDs(), QStringList{"org.mozilla.firefox"});
    ASSERT_TRUE(picker->addButtonFor("org.mozilla.firefox"));
    picker->addButtonFor("org.mozilla.firefox")->click();
    EXPECT_FALSE(picker->addButtonFor("org.mozilla.firefox")); // the check instead
    EXPECT_EQ(f.dive.defaults.stringValue("alwaysAllowedApps").value, "org.mozilla.firefox");
    // Two chips: the program's own, plus the app just added while the picker is still open.
    EXPECT_EQ(f.view->blocking()->allowedChipWidgets().size(), 2);
    picker->doneButton()->click();
    // Lets the closed picker finish closing before it is opened again.
    QCoreApplication::processEvents();
    // Reopened: the search starts empty.
    f.view->blocking()->addAppButton()->click();
    picker = f.view->window()->findChild<AlwaysAllowAppPicker *>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->searchField()->text(), "");
    EXPECT_EQ(picker->shownBundleIDs().size(), 2);
}

// The picker can be worked with the keyboard alone: Tab reaches every control in reading order,
// and Return adds apps.
TEST(SettingsViewTest, ThePickerIsUsedByKeyboardAloneFromItsFirstControl) {
    ViewFixture f;
    f.settings.addDesktopApp("org.mozilla.firefox", "Firefox");
    f.settings.addDesktopApp("org.gnome.Calculator", "Calculator");
    f.settings.addDesktopApp("org.gnome.Maps", "Maps");
    f.view->show();
    f.view->blocking()->addAppButton()->click();
    auto *picker = f.view->window()->findChild<AlwaysAllowAppPicker *>();
    ASSERT_TRUE(picker);
    picker->addButtonFor("org.gnome.Maps")->setFocus(Qt::TabFocusReason); // round from the last stop to the first
    const QList<QWidget *> stops = tabStops(picker);
    expectVisibleStopsInReadingOrder(stops);
    // Exactly five stops are expected, so no hidden or non-interactive widget takes focus.
    ASSERT_EQ(stops.size(), 5) << "Done, the field, three Add buttons; nothing unseen";
    EXPECT_EQ(stops[0], picker->doneButton());
    EXPECT_EQ(stops[1], picker->searchField());
    EXPECT_EQ(stops[2], picker->addButtonFor("org.gnome.Calculator"));

    // Return on a focused "Add" adds that app and hands the focus to the next "Add".
    picker->addButtonFor("org.gnome.Calculator")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker->addButtonFor("org.gnome.Calculator"), Qt::Key_Return);
    EXPECT_EQ(f.dive.defaults.stringValue("alwaysAllowedApps").value, "org.gnome.Calculator");
    // Calculator sorts before the other app, so focus is expected to move to the next Add button
    // down the list.
    EXPECT_EQ(QApplication::focusWidget(), picker->addButtonFor("org.mozilla.firefox"));

    // Return in the field adds the one app the search leaves.
    picker->searchField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(picker->searchField(), "maps");
    // Return in the field adds the only app left by the search "maps", whose Add button then
    // disappears.
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    EXPECT_FALSE(picker->addButtonFor("org.gnome.Maps"));
    EXPECT_TRUE(f.dive.defaults.stringValue("alwaysAllowedApps").value.contains("org.gnome.Maps"));
}

// Every Tab stop of every tab shows where the keyboard is, and Tab follows each tab as it is drawn: the tab bar, then
// the page from top to bottom, the chips (built after the sections below them) where they are drawn. A box of chips or
// a page that scrolls is no stop of its own, nor is the Halvane chip, which does nothing.
TEST(SettingsViewTest, EveryTabStopShowsItsRingAndTabFollowsWhatIsDrawn) {
    // The setup below gives the Blocking tab an allowed-app chip, a second chip list for the app
    // kept through setAlwaysAllowedBundleIDs and saveAllowedApps, two domain chips and one history
    // entry, so every kind of stop is present.
    ViewFixture f;
    f.settings.addDesktopApp("org.mozilla.firefox", "Firefox");
    f.settings.addDesktopApp("com.tinyspeck.slackmacgap", "Slack");
    f.view->pickerModel().loadInstalledApps();
    f.settings.alwaysAllowed.setAlwaysAllowedBundleIDs({QStringLiteral("com.tinyspeck.slackmacgap")});
    f.settings.alwaysAllowed.saveAllowedApps();
    // Written after the save, so the allowed list holds only the first app, while the second app's
    // chip appears in the setup list.
    f.dive.defaults.setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("org.mozilla.firefox"));
    f.dive.defaults.setValue(QStringLiteral("defaultBlockedDomains"), QStringLiteral("reddit.com,news.site"));
    TaskHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.task = QStringLiteral("Write");
    entry.timestamp = f.dive.clock.now();
    f.settings.history.setHistory({entry});
    SettingsView &view = *f.view;
    view.show();
    const int tabs = static_cast<int>(SettingsView::tabs().size());
    // Opens the given tab, lets it lay out, focuses the last tab button, and collects the Tab
    // cycle from there.
    const auto stopsOf = [&](int page) {
        view.tabButton(page)->click();
        QCoreApplication::processEvents();
        view.tabButton(tabs - 1)->setFocus(Qt::TabFocusReason);
        QList<QWidget *> stops = tabStops(&view);
        // From the first tab on, as the window is read.
        const qsizetype first = stops.indexOf(view.tabButton(0));
        // Rotates the cycle so the first tab button leads: stops [p, q, t0, t1] become [t0, t1, p,
        // q]. If that button is not a stop at all, the list is returned unrotated and the checks
        // below fail on it.
        return first < 0 ? stops : stops.mid(first) + stops.mid(0, first);
    };
    for (int page = 0; page < tabs; ++page) {
        SCOPED_TRACE(SettingsView::tabs().at(page).title.toStdString());
        const QList<QWidget *> stops = stopsOf(page);
        // Asserted first, so reading the first six stops cannot go out of range.
        ASSERT_GE(stops.size(), tabs);
        for (int i = 0; i < tabs; ++i)
            EXPECT_EQ(stops.at(i), view.tabButton(i));
        expectVisibleStopsInReadingOrder(stops);
        for (QWidget *stop : stops) {
            // Scroll areas, pages and chip boxes among them, must never take a Tab stop of their
            // own.
            EXPECT_EQ(qobject_cast<QAbstractScrollArea *>(stop), nullptr) << describe(stop).toStdString();
            EXPECT_TRUE(showsFocusWhenTabbedTo(stop)) << describe(stop).toStdString() << " shows no ring";
        }
    }

    BlockingSettingsView *blocking = view.blocking();
    ASSERT_EQ(f.chipTexts(blocking->allowedChipWidgets()), (QStringList{"Halvane", "Firefox"}));
    ASSERT_EQ(f.chipTexts(blocking->setupChipWidgets()), QStringList{"Slack"});
    ASSERT_EQ(f.chipTexts(blocking->domainChipWidgets()), (QStringList{"reddit.com", "news.site"}));
    QList<QWidget *> expected;
    for (int i = 0; i < tabs; ++i)
        expected << view.tabButton(i);
    // The Blocking tab's full order: its switch, Add app, the removable allowed chip, the setup
    // chip, the domain field, both site chips, then Clear history. The program's own chip is left
    // out.
    expected << blocking->findChild<ToggleSwitch *>() << blocking->addAppButton()
             << blocking->allowedChipWidgets().at(1) << blocking->setupChipWidgets().at(0) << blocking->domainField()
             << blocking->domainChipWidgets().at(0) << blocking->domainChipWidgets().at(1)
             << blocking->clearHistoryButton();
    // The automation button counts only where it is enabled, which depends on the system.
    if (blocking->automationButton()->isEnabled())
        expected << blocking->automationButton();
    const QList<QWidget *> stops = stopsOf(3);
    QStringList names;
    for (QWidget *stop : stops)
        names << describe(stop);
    EXPECT_EQ(stops, expected) << names.join(", ").toStdString();

    // A site removed from the keyboard hands the focus to the chip that takes its place, then to the field.
    blocking->domainChipWidgets().at(0)->setFocus(Qt::TabFocusReason);
    // Space on a focused site chip removes it. Focus goes to the chip that takes its place, and
    // once no site chip is left it goes to the domain field.
    QTest::keyClick(blocking->domainChipWidgets().at(0), Qt::Key_Space);
    ASSERT_EQ(f.chipTexts(blocking->domainChipWidgets()), QStringList{"news.site"});
    EXPECT_EQ(QApplication::focusWidget(), blocking->domainChipWidgets().at(0));
    QTest::keyClick(blocking->domainChipWidgets().at(0), Qt::Key_Space);
    EXPECT_TRUE(blocking->domainChipWidgets().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), blocking->domainField());
    // And an allowed app's chip the same way, within the two lists of apps.
    blocking->allowedChipWidgets().at(1)->setFocus(Qt::TabFocusReason);
    // Removing the last removable allowed chip passes focus on to the first chip of the setup
    // list.
    QTest::keyClick(blocking->allowedChipWidgets().at(1), Qt::Key_Space);
    ASSERT_EQ(f.chipTexts(blocking->allowedChipWidgets()), QStringList{"Halvane"});
    EXPECT_EQ(QApplication::focusWidget(), blocking->setupChipWidgets().at(0));
}

// Escape closes the top-level window that holds the settings view.
TEST(SettingsViewTest, EscapeClosesTheSettingsWindow) {
    ViewFixture f;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The view is placed in a plain window so the key goes to a real top-level window.
    f.view->setParent(&window);
    layout->addWidget(f.view.get());
    window.show();
    window.activateWindow();
    // Waits until the window is active, otherwise the key press might not reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    f.view->setParent(nullptr); // the fixture owns it
}

// Recording a shortcut from key events, the toggles that depend on the hotkey, and the gate shown
// without accessibility trust.
TEST(SettingsViewTest, HotkeyTabRecordsFromKeyEventsAndGatesOnAccessibility) {
    ViewFixture f;
    HotKeySettingsView *tab = f.view->hotKeys();
    f.view->setCurrentIndex(1);
    f.view->show();
    EXPECT_TRUE(tab->controls()->isVisible());
    // Shift+Alt+F is the shortcut before anything is recorded.
    EXPECT_EQ(tab->testText(), "Press Shift+Alt+F");
    EXPECT_EQ(tab->hintText(), "Click or press Space to change shortcut");
    QTest::mouseClick(tab->captureField(), Qt::LeftButton);
    EXPECT_EQ(tab->captureField()->shownText(), "Press shortcut...");
    EXPECT_EQ(tab->hintText(), "Press your desired key combination...");
    // Nothing is grabbed merely by starting a capture.
    EXPECT_FALSE(f.settings.keys.grabbed.has_value());
    // A letter with no modifier is ignored, and capture goes on.
    QTest::keyClick(tab->captureField(), Qt::Key_A); // a plain letter: still capturing
    EXPECT_EQ(tab->captureField()->shownText(), "Press shortcut...");
    // Shift alone is refused, with a hint naming the modifiers that are accepted.
    QTest::keyClick(tab->captureField(), Qt::Key_K, Qt::ShiftModifier);
    EXPECT_NE(tab->hintText().indexOf("Control, Alt or Super"), -1);
    // Escape ends the capture and shows the previous shortcut again.
    QTest::keyClick(tab->captureField(), Qt::Key_Escape);
    EXPECT_EQ(tab->captureField()->shownText(), "Shift+Alt+F");

    QTest::mouseClick(tab->captureField(), Qt::LeftButton);
    // A chord with accepted modifiers is recorded, shown, used by the test card and grabbed as the
    // same key chord.
    QTest::keyClick(tab->captureField(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(f.settings.hotKeys->displayString(), "Ctrl+Alt+J");
    EXPECT_EQ(tab->captureField()->shownText(), "Ctrl+Alt+J");
    EXPECT_EQ(tab->testText(), "Press Ctrl+Alt+J");
    ASSERT_TRUE(f.settings.keys.grabbed.has_value());
    EXPECT_EQ(*f.settings.keys.grabbed, (KeyChord{Qt::Key_J, Qt::ControlModifier | Qt::AltModifier}));

    // Turning the hotkey off disables both toggles that depend on it, and each one says why in its
    // tooltip.
    tab->enabledToggle()->click();
    EXPECT_FALSE(tab->useAIToggle()->isEnabled());
    EXPECT_FALSE(tab->autoDiveToggle()->isEnabled());
    // Each disabled toggle says why.
    EXPECT_EQ(tab->useAIToggle()->toolTip(), "Turn on the global hotkey first");
    EXPECT_EQ(tab->autoDiveToggle()->toolTip(), "Turn on the global hotkey first");
    EXPECT_EQ(f.dive.defaults.boolValue("hotKeyEnabled").value, false);
    tab->enabledToggle()->click();
    EXPECT_TRUE(tab->useAIToggle()->isEnabled());
    EXPECT_EQ(tab->useAIToggle()->toolTip(), QString());
    // Unchecked so the last check can show that auto-dive also depends on the AI-by-default
    // toggle, not only on the hotkey.
    if (tab->useAIToggle()->isChecked())
        tab->useAIToggle()->click();
    EXPECT_FALSE(tab->autoDiveToggle()->isEnabled());
    EXPECT_EQ(tab->autoDiveToggle()->toolTip(), "Turn on \"Use AI Focus Session by Default\" first");

    // A second view that starts without accessibility trust, built alongside the first.
    ViewFixture gated({.accessibilityTrusted = false});
    gated.view->setCurrentIndex(1);
    gated.view->show();
    EXPECT_TRUE(gated.view->hotKeys()->gate()->isVisible());
    EXPECT_FALSE(gated.view->hotKeys()->controls()->isVisible());
    // Trust is granted before the button is pressed. The gate is expected to give way to the
    // controls only after the scripted scheduler advances one step.
    gated.dive.accessibility.trusted = true;
    gated.view->hotKeys()->enableAccessibilityButton()->click();
    gated.dive.scheduler.advance(1);
    EXPECT_FALSE(gated.view->hotKeys()->gate()->isVisible());
    EXPECT_TRUE(gated.view->hotKeys()->controls()->isVisible());
}

// When the desktop binds the shortcut itself, its keys are named. When the desktop cannot bind
// one, a command to bind by hand is offered along with a copy button.
TEST(SettingsViewTest, HotkeyTabShowsTheDesktopsAnswerAndCopiesTheCommand) {
    ViewFixture f;
    HotKeySettingsView *tab = f.view->hotKeys();
    f.view->setCurrentIndex(1);
    f.view->show();
    EXPECT_FALSE(tab->desktopNote()->isVisible()); // this program grabs the keys itself
    EXPECT_FALSE(tab->commandRow()->isVisible());

    // The keys the desktop binds (the user changed them there): the test card names them, not the recorded ones.
    f.settings.keys.settingsPlace = QStringLiteral("KDE's System Settings › Shortcuts");
    f.settings.keys.setRoute(GlobalHotkey::Route::desktopBound, QStringLiteral("Ctrl+Alt+H"));
    EXPECT_TRUE(tab->desktopNote()->isVisible());
    EXPECT_EQ(tab->desktopNote()->text(), "Your desktop's shortcut: Ctrl+Alt+H");
    EXPECT_EQ(tab->testText(), "Press Ctrl+Alt+H");
    EXPECT_TRUE(tab->hintText().endsWith("Change the keys in KDE's System Settings › Shortcuts."));
    EXPECT_FALSE(tab->commandRow()->isVisible());

    // Without a desktop binding, the card and hint fall back to the recorded keys, and the command
    // row appears.
    f.settings.keys.setRoute(GlobalHotkey::Route::desktopUnavailable);
    EXPECT_EQ(tab->testText(), "Press Shift+Alt+F");
    EXPECT_EQ(tab->hintText(), "Click or press Space to change shortcut");
    ASSERT_TRUE(tab->commandRow()->isVisible());
    EXPECT_TRUE(tab->commandText().endsWith(" --quick-start"));
    // The clipboard is cleared first, so the check cannot pass on text left from earlier.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(tab->copyCommandButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), tab->commandText());
}

// Signed-out and signed-in content, the missing-email text, cancelling a sign-out, and a sign-out
// whose request fails.
TEST(SettingsViewTest, AccountSignedInSignedOutAndAFailedSignOut) {
    {
        // Each block ends its fixture before the next one is built.
        ViewFixture f;
        EXPECT_FALSE(f.view->account()->showsSignedInContent());
        EXPECT_TRUE(f.view->account()->content()->findChild<QWidget *>("authView"));
    }
    {
        // Signed in with no email, the account tab shows "No email".
        ViewFixture f({.signedIn = true, .email = std::nullopt});
        EXPECT_TRUE(f.view->account()->showsSignedInContent());
        EXPECT_EQ(f.view->account()->emailText(), "No email");
    }
    ViewFixture f({.signedIn = true});
    AccountSettingsView *account = f.view->account();
    f.view->setCurrentIndex(4);
    f.view->show();
    EXPECT_EQ(account->emailText(), "diver@example.org");
    account->signOutButton()->click();
    ASSERT_TRUE(account->signOutAlert());
    EXPECT_EQ(account->signOutAlert()->text(), "Sign Out?");
    EXPECT_EQ(account->signOutAlert()->informativeText(),
              "Signing out will remove the ability to use Reactive Focus and AI capabilities. Manual configurations "
              "will still work.");
    QList<QAbstractButton *> buttons = account->signOutAlert()->buttons();
    ASSERT_EQ(buttons.size(), 2);
    // Returns null when no button has that text, so a changed caption makes the click below fail
    // at once.
    auto find = [&](const QString &text) {
        for (QAbstractButton *b : account->signOutAlert()->buttons())
            if (b->text() == text)
                return b;
        return static_cast<QAbstractButton *>(nullptr);
    };
    find("Cancel")->click();
    // Lets the dismissed alert finish before the content is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(account->showsSignedInContent());

    // The scripted server answers the next request with a 500, so this sign-out fails.
    f.settings.server.enqueue(Response::json(500, {{"msg", "Database unavailable"}}));
    account->signOutButton()->click();
    ASSERT_TRUE(account->signOutAlert());
    find("Sign Out")->click();
    // Waits up to eight seconds for the failure to reach the view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !account->errorText().isEmpty(); }, 8000));
    EXPECT_EQ(account->errorText(), f.settings.auth->errorMessage().value_or(QString()));
    // Even though the request failed, the tab shows signed-out content, because the session ended
    // locally.
    EXPECT_FALSE(account->showsSignedInContent()); // the session ended here all the same
}

// The About page shows the name, the build's version, its two taglines and the legal notice.
TEST(SettingsViewTest, AboutTexts) {
    ViewFixture f;
    QStringList texts;
    for (const QLabel *label : f.view->about()->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Halvane"));
    // The build's version, the one the package carries.
    EXPECT_TRUE(texts.contains(QStringLiteral("Version ") + QLatin1String(appVersion)));
    EXPECT_TRUE(texts.contains("Pure focus. Pure calm.\nHalvaned in stillness."));
    EXPECT_TRUE(texts.contains("Made for minds that need a little help diving deep."));
    EXPECT_TRUE(texts.contains(AboutView::legalNotice));
    // No application icon is installed in the tests, so none is shown.
    EXPECT_FALSE(f.view->about()->showsIcon()); // no application icon installed in the tests
}

} // namespace

namespace {

// Returns the first label under root whose text matches exactly, or null.
QLabel *labelWithText(const QWidget *root, const QString &text) {
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// The Blocking tab with an app allowed, shown at its own size.
struct BlockingWindow : ViewFixture {
    // Adds two apps and allows the first, then opens on the Blocking tab at its own size. Events
    // are processed last so the window is laid out, which lets two such windows be compared pixel
    // for pixel.
    BlockingWindow() {
        settings.addDesktopApp("org.mozilla.firefox", "Firefox");
        settings.addDesktopApp("org.gnome.Calculator", "Calculator");
        dive.defaults.setValue("alwaysAllowedApps", QStringLiteral("org.mozilla.firefox"));
        view->setCurrentIndex(3);
        view->adjustSize();
        view->show();
        QCoreApplication::processEvents();
    }
};

} // namespace

// The desktop switches between dark and light while Settings is open: its captions, the picker rows' details and
// every other colour are the new appearance's at once, as in a window opened after the switch.
TEST(SettingsViewTest, AnOpenWindowFollowsTheDesktopBetweenDarkAndLight) {
    using theme::Appearance;
    // Runs the switch both ways, each time on a window built in the starting appearance.
    for (const auto &[from, to] :
         {std::pair{Appearance::dark, Appearance::light}, {Appearance::light, Appearance::dark}}) {
        SCOPED_TRACE(to == Appearance::light ? "dark to light" : "light to dark");
        // Set before the window is built, so everything in it starts in the old appearance.
        theme::setApplicationAppearance(from);
        BlockingWindow open;
        open.view->blocking()->addAppButton()->click();
        auto *picker = open.view->window()->findChild<AlwaysAllowAppPicker *>();
        ASSERT_TRUE(picker);

        // Switched while the window and picker are open; the events processed next carry the
        // change.
        theme::setApplicationAppearance(to);
        QCoreApplication::processEvents();
        // The colour expected for secondary text in the new appearance.
        const QColor caption = theme::label(theme::Hierarchy::secondary, to);
        for (const char *text : {"These apps will never be blocked, regardless of AI suggestions.",
                                 "These domains are blocked by default in every dive. AI may add or remove based on "
                                 "your task."}) {
            QLabel *label = labelWithText(open.view.get(), QString::fromUtf8(text));
            ASSERT_TRUE(label) << text;
            EXPECT_EQ(label->palette().color(QPalette::WindowText), caption) << text;
        }
        QList<ElidedLabel *> details;
        // The rows' detail labels are the ones showing an app id.
        for (ElidedLabel *label : picker->findChildren<ElidedLabel *>())
            if (label->text() == "org.mozilla.firefox" || label->text() == "org.gnome.Calculator")
                details.append(label);
        ASSERT_EQ(details.size(), 2);
        for (ElidedLabel *detail : details)
            EXPECT_EQ(detail->shownColor(), caption) << detail->text().toStdString();

        // Everything else as well: the tab pictured as a window opened in the new appearance shows it.
        picker->close();
        QCoreApplication::processEvents();
        BlockingWindow fresh;
        // Sizes must match first, otherwise the image comparison tells nothing.
        ASSERT_EQ(open.view->size(), fresh.view->size());
        EXPECT_TRUE(open.view->grab().toImage() == fresh.view->grab().toImage());
    }
    // The loop ends on dark, so light is set again for whatever runs next.
    theme::setApplicationAppearance(Appearance::light);
}
