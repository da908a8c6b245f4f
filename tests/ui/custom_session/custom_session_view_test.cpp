/*
 * GoogleTest cases that drive a CustomSessionView through QTest mouse clicks, key presses and
 * direct slider or flow() calls. Each case checks both the visible widget state and what reached
 * the fixture: inventoryReads, analyzed, cancels, saved sessions and stored groupings. Each case
 * builds one view through make() from the fixture's host and dependencies, and fixture fields set
 * before make() shape what the view shows. Motion is switched to immediate in SetUp and back in
 * TearDown, after the view is destroyed. Focus cases activate the window first, and clicks that
 * remove chips are followed by settle() so deleted chips are gone before lists are read again.
 */
#include "custom_session_fixture.h"

#include "support/qt_printers.h"
#include "support/site_spellings.h"
#include "support/tab_order.h"
#include "ui/common/chip.h"
#include "ui/common/elided_label.h"
#include "ui/common/grouping_button.h"
#include "ui/common/kit_button.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/toggle_switch.h"
#include "ui/custom_session/app_picker_list.h"
#include "ui/custom_session/custom_session_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace halvane::test {
namespace {

// Each test gets a fresh fixture and at most one view; the view is held by unique_ptr so TearDown
// decides when it is destroyed.
class CustomSessionViewTest : public ::testing::Test {
protected:
    // Set before any view is built, so every view in the suite is created and shown with Motion
    // immediate.
    void SetUp() override { Motion::setImmediate(true); }
    void TearDown() override {
        // Destroying the view here, before Motion is reset, means it is torn down while immediate
        // mode still holds.
        view.reset();
        Motion::setImmediate(false);
    }

    // Replaces any earlier view. The host is seeded with the given anchor and duration in minutes,
    // so 25 gives the default form and 40 (used below) matches no preset chip.
    CustomSessionView &make(const QString &initialAnchor = QString(), qint64 initialDuration = 25) {
        view = std::make_unique<CustomSessionView>(fx.host(initialAnchor, initialDuration), fx.dependencies());
        // A fixed 300x640 size gives the layout room for the whole form; the footer and wheel
        // tests shrink it later.
        view->resize(300, 640);
        view->show();
        // Pumping events once after show lets the first-show work run, which is why inventoryReads
        // is already 1 right after make().
        QApplication::processEvents();
        return *view;
    }

    // Lets chips removed by a click go (they are deleted at the next turn of the event loop).
    static void settle() { QApplication::processEvents(); }

    // Chip texts in list order, so a whole chip row can be compared against one expected
    // QStringList.
    static QStringList texts(const QList<Chip *> &chips) {
        QStringList list;
        for (const Chip *chip : chips)
            list.append(chip->text());
        return list;
    }

    static void clickTrailing(Chip *chip) {
        // trailingRect() is a QRectF, so its center is rounded to a point; the tests below use
        // this click to remove a chip.
        QTest::mouseClick(chip, Qt::LeftButton, Qt::NoModifier, chip->trailingRect().center().toPoint());
    }

    // Tests change fields such as alwaysAllowed, apps and groupings before make() so the new view
    // reads them.
    CustomSessionFixture fx;
    std::unique_ptr<CustomSessionView> view;
};

TEST_F(CustomSessionViewTest, ShowsTheDefaultsOfAFormOpenedFromThePopover) {
    CustomSessionView &v = make();
    // make() shows the view once, and that one show reads the app inventory exactly once.
    EXPECT_EQ(fx.inventoryReads, 1); // the first show ran the on-appear step
    EXPECT_EQ(v.anchorField()->text(), QString());
    EXPECT_EQ(v.anchorField()->placeholderText(), "e.g., Deep Work, Morning Focus, Code Review");
    EXPECT_FALSE(v.flexibleSwitch()->isChecked());
    EXPECT_TRUE(v.durationSlider()->isVisible());
    // The slider counts in 5-minute steps: 25 minutes sits at value 5, as 30 minutes sits at 6
    // further down.
    EXPECT_EQ(v.durationSlider()->value() * 5, 25);
    EXPECT_EQ(v.durationLabel()->text(), "25 min");
    QStringList highlighted;
    for (const Chip *chip : v.presetChips()) {
        if (chip->property("selected").toBool())
            highlighted.append(chip->text());
    }
    // Exactly one preset is highlighted, the one equal to the 25-minute default.
    EXPECT_EQ(highlighted, QStringList{"25m"});
    ASSERT_EQ(v.depthCards().size(), 3);
    EXPECT_FALSE(v.depthCards().at(0)->property("selected").toBool());
    // Of the three depth cards, the middle one starts selected.
    EXPECT_TRUE(v.depthCards().at(1)->property("selected").toBool());
    EXPECT_EQ(v.depthDescription()->text(), "30 second delay to surface");
    EXPECT_EQ(v.tabLimitSlider()->value(), 10);
    EXPECT_EQ(v.tabLimitLabel()->text(), "10");
    EXPECT_TRUE(v.aiSwitch()->isChecked());
    EXPECT_EQ(v.aiDescription()->text(), "AI will suggest additional apps and websites to block based on your task");
    EXPECT_TRUE(v.noAppsLabel()->isVisible());
    EXPECT_TRUE(v.appChips().isEmpty());
    EXPECT_FALSE(v.appPicker()->isVisible());
    EXPECT_EQ(v.appPickerButton()->text(), "Edit");
    EXPECT_EQ(v.groupingButtons().size(), 6);
    // The heading count is the number of fallback domains, which also fill the domain chip row in
    // order.
    EXPECT_EQ(v.individualDomainsHeading()->text(), "Individual Domains (7)");
    EXPECT_EQ(texts(v.domainChips()), fallbackBlockedDomains());
    EXPECT_FALSE(v.groupingCreator()->isVisible());
    EXPECT_FALSE(v.savePanel()->isVisible());
    // The anchor is empty, so the main button starts disabled while Save does not.
    EXPECT_FALSE(v.mainButton()->isEnabled());
    EXPECT_EQ(v.mainButtonLabel()->text(), "Review with AI");
    EXPECT_TRUE(v.mainButtonSparkles()->isVisible());
    EXPECT_TRUE(v.saveButton()->isEnabled());
    EXPECT_EQ(v.saveButton()->toolTip(),
              "Save as a reusable session, found under the tray icon and in the main window");
}

TEST_F(CustomSessionViewTest, TheFormOpensWithTypingInSessionName) {
    CustomSessionView &v = make();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    // Focus starts in the anchor field, so typing goes straight into the session name.
    EXPECT_EQ(QApplication::focusWidget(), v.anchorField());
    QTest::keyClicks(QApplication::focusWidget(), "Deep Work");
    EXPECT_EQ(v.anchorField()->text(), "Deep Work");
}

TEST_F(CustomSessionViewTest, TheOnAppearStepRunsWhenTheHostSwitchesToTheFormNotOnEveryShow) {
    // 40 minutes is not a preset, so the loop below expects no chip highlighted.
    CustomSessionView &v = make("From the main window", 40);
    EXPECT_EQ(v.anchorField()->text(), "From the main window");
    EXPECT_EQ(v.durationLabel()->text(), "40 min");
    for (const Chip *chip : v.presetChips())
        EXPECT_FALSE(chip->property("selected").toBool()) << chip->text().toStdString();

    // End moves the caret after the seeded text, so " draft" is appended rather than inserted.
    QTest::keyClick(v.anchorField(), Qt::Key_End);
    QTest::keyClicks(v.anchorField(), " draft");
    v.hide();
    v.show(); // the window opens again
    QApplication::processEvents();
    // Hiding and showing the window again does not reread the inventory.
    EXPECT_EQ(fx.inventoryReads, 1);
    // An explicit appear() rereads the inventory once more but keeps the anchor edited before it.
    v.appear(); // the host switches back to the form
    EXPECT_EQ(fx.inventoryReads, 2);
    EXPECT_EQ(v.anchorField()->text(), "From the main window draft");
}

TEST_F(CustomSessionViewTest, TypingAnAnchorEnablesTheMainButtonWhichHandsTheRawTextToTheHost) {
    CustomSessionView &v = make();
    // Only spaces: the button stays disabled, so whitespace does not count as a name.
    QTest::keyClicks(v.anchorField(), "   ");
    EXPECT_FALSE(v.mainButton()->isEnabled());
    // The disabled button says why, on hover and to a screen reader.
    EXPECT_EQ(v.mainButton()->toolTip(), "Type a session name first");
    EXPECT_EQ(v.mainButton()->accessibleDescription(), "Type a session name first");
    QTest::keyClicks(v.anchorField(), "Write ");
    EXPECT_TRUE(v.mainButton()->isEnabled());
    EXPECT_EQ(v.mainButton()->toolTip(), QString());
    EXPECT_EQ(v.mainButton()->accessibleDescription(), QString());
    // With the button enabled, Return in the field still sends nothing to the host.
    QTest::keyClick(v.anchorField(), Qt::Key_Return); // Return does nothing
    EXPECT_TRUE(fx.analyzed.isEmpty());

    // Switching AI off changes the button label, hides the sparkles and swaps the description
    // text.
    QTest::mouseClick(v.aiSwitch(), Qt::LeftButton);
    EXPECT_FALSE(v.flow().aiReactiveFocusEnabled());
    EXPECT_EQ(v.mainButtonLabel()->text(), "Start Dive");
    EXPECT_FALSE(v.mainButtonSparkles()->isVisible());
    EXPECT_EQ(v.aiDescription()->text(), "Only your manual configuration will be used - no AI suggestions");

    QTest::mouseClick(v.mainButton(), Qt::LeftButton);
    ASSERT_EQ(fx.analyzed.size(), 1);
    // The host gets the anchor untrimmed, leading spaces and trailing space included.
    EXPECT_EQ(fx.analyzed.first().anchor, "   Write ");
    EXPECT_FALSE(fx.analyzed.first().useAI);
    // The flow hands the host a mode named "Custom".
    EXPECT_EQ(fx.analyzed.first().mode.name, "Custom");
}

TEST_F(CustomSessionViewTest, TheBackButtonCallsOnCancel) {
    CustomSessionView &v = make();
    QTest::keyClicks(v.anchorField(), "Keep");
    // Back counts one cancel and leaves the typed anchor in the flow.
    QTest::mouseClick(v.backButton(), Qt::LeftButton);
    EXPECT_EQ(fx.cancels, 1);
    EXPECT_EQ(v.flow().anchor(), "Keep");
}

TEST_F(CustomSessionViewTest, DurationControlsFollowTheFlexibleSwitchPresetsAndSlider) {
    CustomSessionView &v = make();
    // Preset index 3 is 60 minutes; picking it also moves the slider to value 12.
    QTest::mouseClick(v.presetChips().at(3), Qt::LeftButton); // 60m
    EXPECT_EQ(v.flow().durationMinutes(), 60);
    EXPECT_TRUE(v.presetChips().at(3)->property("selected").toBool());
    EXPECT_EQ(v.durationSlider()->value() * 5, 60);

    // Value 6 times 5 gives the 30 minutes the flow and label report.
    v.durationSlider()->setValue(6); // dragged to 30 minutes
    EXPECT_EQ(v.flow().durationMinutes(), 30);
    EXPECT_EQ(v.durationLabel()->text(), "30 min");
    // The slider's ends map to 120 and 5 minutes; the tab-limit slider tops out at 20.
    v.durationSlider()->setValue(v.durationSlider()->maximum());
    EXPECT_EQ(v.flow().durationMinutes(), 120);
    v.durationSlider()->setValue(v.durationSlider()->minimum());
    EXPECT_EQ(v.flow().durationMinutes(), 5);
    v.tabLimitSlider()->setValue(v.tabLimitSlider()->maximum());
    EXPECT_EQ(v.flow().tabLimit(), 20);
    EXPECT_EQ(v.tabLimitLabel()->text(), "20");

    // Flexible duration hides both the slider and the preset chips.
    QTest::mouseClick(v.flexibleSwitch(), Qt::LeftButton);
    EXPECT_TRUE(v.flow().isFlexibleDuration());
    EXPECT_FALSE(v.durationSlider()->isVisible());
    EXPECT_FALSE(v.presetChips().first()->isVisible());
    QTest::mouseClick(v.flexibleSwitch(), Qt::LeftButton);
    EXPECT_TRUE(v.durationSlider()->isVisible());
    // Switching flexible off again restores the slider at the last set duration, 5 minutes from
    // the minimum set above.
    EXPECT_EQ(v.durationLabel()->text(), "5 min");

    // The third card is the abyss depth, with its own description.
    QTest::mouseClick(v.depthCards().at(2), Qt::LeftButton);
    EXPECT_EQ(v.flow().selectedDepth(), DepthLevel::abyss);
    EXPECT_EQ(v.depthDescription()->text(), "Committed dive - no early surfacing");
}

TEST_F(CustomSessionViewTest, ThePickerChoosesAppsShownAsChipsInInventoryOrder) {
    CustomSessionView &v = make();
    // Opening the picker hides the "no apps" label and relabels the button Done.
    QTest::mouseClick(v.appPickerButton(), Qt::LeftButton);
    EXPECT_TRUE(v.appPicker()->isVisible());
    EXPECT_FALSE(v.noAppsLabel()->isVisible());
    EXPECT_EQ(v.appPickerButton()->text(), "Done");
    AppPickerList *list = v.appPickerList();
    ASSERT_EQ(list->apps().size(), fx.apps.size());

    // Row 5 (Terminal) is picked before row 0 (Discord), yet the chips below follow inventory
    // order.
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, list->rowRect(5).center()); // Terminal
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, list->rowRect(0).center()); // Discord
    settle();
    EXPECT_EQ(texts(v.appChips()), (QStringList{"Discord", "Terminal"}));
    // Picking rows leaves the picker open.
    EXPECT_TRUE(v.appPicker()->isVisible());

    // The search is case-insensitive: "TERM" leaves only inventory app 5.
    QTest::keyClicks(v.appSearchField(), "TERM");
    EXPECT_EQ(list->apps(), QList<InstalledApp>{fx.apps.at(5)});
    // Rows are re-indexed after filtering, so row 0 is now Terminal; clicking a picked row unpicks
    // it.
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, list->rowRect(0).center()); // Terminal again: removed
    settle();
    EXPECT_EQ(texts(v.appChips()), QStringList{"Discord"});

    QTest::mouseClick(v.appPickerButton(), Qt::LeftButton);
    EXPECT_FALSE(v.appPicker()->isVisible());
    // With the picker closed, the chip's trailing click removes the last app and brings back the
    // "no apps" label.
    clickTrailing(v.appChips().first());
    settle();
    EXPECT_TRUE(v.appChips().isEmpty());
    EXPECT_TRUE(v.noAppsLabel()->isVisible());
    QTest::mouseClick(v.appPickerButton(), Qt::LeftButton);
    // Closing and reopening the picker keeps the search text.
    EXPECT_EQ(v.appSearchField()->text(), "TERM"); // the search is kept
}

TEST_F(CustomSessionViewTest, AnAlwaysAllowedRowTakesNoClick) {
    // Discord is inventory row 0, so the click below hits an always-allowed row.
    fx.alwaysAllowed = {QStringLiteral("com.hnc.Discord")};
    CustomSessionView &v = make();
    QTest::mouseClick(v.appPickerButton(), Qt::LeftButton);
    AppPickerList *list = v.appPickerList();
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, list->rowRect(0).center()); // Discord
    settle();
    // The click picks nothing, so no chip appears.
    EXPECT_TRUE(v.appChips().isEmpty());
}

TEST_F(CustomSessionViewTest, AChoiceSettingsAllowedSinceShowsAsALockedChipWithANote) {
    CustomSessionView &v = make();
    // Apps are picked through the flow directly, before either is always allowed.
    v.flow().toggleBlockedApp("com.tinyspeck.slackmacgap");
    v.flow().toggleBlockedApp("org.gnome.Terminal");
    settle();
    EXPECT_FALSE(v.keptAllowedNote()->isVisible());

    // Slack becomes always allowed only after it was picked; appear() rereads that setting.
    fx.alwaysAllowed = {QStringLiteral("com.tinyspeck.slackmacgap")};
    v.appear();
    settle();
    const QList<Chip *> chips = v.appChips();
    // The picked Slack stays as a chip but is listed after Terminal, though Slack's inventory row
    // (3) comes before Terminal's (5).
    ASSERT_EQ(texts(chips), (QStringList{"Terminal", "Slack"}));
    EXPECT_FALSE(chips[0]->property("alwaysAllowed").toBool());
    EXPECT_TRUE(chips[1]->property("alwaysAllowed").toBool());
    // The locked chip draws its content in the theme's green.
    EXPECT_EQ(chips[1]->contentColor(), theme::green(chips[1]));
    EXPECT_TRUE(v.keptAllowedNote()->isVisible());
    EXPECT_EQ(v.keptAllowedNote()->text(), "Slack is always allowed (Settings › Blocking), so no dive blocks it.");

    // Removing the locked chip also hides the note, since no picked app is always allowed any
    // more.
    clickTrailing(chips[1]);
    settle();
    EXPECT_EQ(texts(v.appChips()), QStringList{"Terminal"});
    EXPECT_FALSE(v.keptAllowedNote()->isVisible());
}

TEST_F(CustomSessionViewTest, GroupingButtonsFollowTheBlockedDomains) {
    CustomSessionView &v = make();
    const QList<GroupingButton *> buttons = v.groupingButtons();
    ASSERT_EQ(buttons.size(), 6);
    // Built-in buttons by position: index 1 is Video and index 4 Gaming; the name check guards
    // that assumption.
    GroupingButton *video = buttons.at(1);
    GroupingButton *gaming = buttons.at(4);
    ASSERT_EQ(video->grouping().name, "Video");
    QTest::mouseClick(video->chip(), Qt::LeftButton);
    QTest::mouseClick(gaming->chip(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(video->isActive());
    EXPECT_TRUE(gaming->isActive());
    // Each blocked domain gets one chip, and the heading counts the same number.
    EXPECT_EQ(v.domainChips().size(), v.flow().blockedDomains().size());
    EXPECT_EQ(v.individualDomainsHeading()->text(),
              QStringLiteral("Individual Domains (%1)").arg(v.flow().blockedDomains().size()));

    QTest::mouseClick(video->chip(), Qt::LeftButton);
    EXPECT_FALSE(video->isActive());
    // Gaming shares a domain with Video, so turning Video off leaves Gaming inactive too.
    EXPECT_FALSE(gaming->isActive()); // twitch.tv went with Video
    // Built-in groupings have no delete control, unlike the custom one made in a later test.
    EXPECT_FALSE(video->hasDeleteControl());
}

TEST_F(CustomSessionViewTest, AnEntryThatBlocksNothingIsAGreyChipSayingWhyAndLeftOutOfTheCount) {
    // A stored grouping can hold what the field refuses; switched on, its entries come in as they are.
    QList<WebsiteGrouping> stored;
    // Each not-applied entry becomes its own stored custom grouping whose only domain is the entry
    // itself.
    for (const auto &[entry, reason] : test::notAppliedEntries)
        stored.append({QUuid::createUuid(), QString::fromUtf8(entry), {QString::fromUtf8(entry)}, true});
    fx.groupings.saveCustomGroupings(stored);
    CustomSessionView &v = make();
    // Every domain is cleared and x.com added, so each round starts with exactly one real chip.
    for (const QString &domain : v.flow().blockedDomains())
        v.flow().removeDomain(domain);
    v.flow().setNewDomain(QStringLiteral("x.com"));
    ASSERT_TRUE(v.flow().addDomain());
    // Custom grouping buttons come after the built-ins, so the first stored one sits at size minus
    // the stored count.
    qsizetype index = v.groupingButtons().size() - stored.size();
    for (const auto &[entry, reason] : test::notAppliedEntries) {
        SCOPED_TRACE(entry);
        GroupingButton *button = v.groupingButtons().at(index++);
        ASSERT_EQ(button->grouping().name, QString::fromUtf8(entry));
        QTest::mouseClick(button->chip(), Qt::LeftButton);
        settle();
        const QList<Chip *> chips = v.domainChips();
        // Turning the grouping on adds a second chip, but the heading still counts 1: the entry is
        // not counted.
        ASSERT_EQ(chips.size(), 2);
        EXPECT_EQ(v.individualDomainsHeading()->text(), QStringLiteral("Individual Domains (1)"));
        // The chip text gets a " · not applied" suffix, and the reason is given as both tooltip
        // and accessible description.
        EXPECT_EQ(chips.at(1)->text(), QString::fromUtf8(entry) + QStringLiteral(" \u00B7 not applied"));
        EXPECT_EQ(chips.at(1)->accessibleDescription(), QString::fromUtf8(reason));
        EXPECT_EQ(chips.at(1)->toolTip(), QString::fromUtf8(reason));
        EXPECT_EQ(chips.at(1)->contentColor(), theme::gray(chips.at(1)));
        // The real domain keeps the orange content colour and has no description.
        EXPECT_EQ(chips.at(0)->contentColor(), theme::orange(chips.at(0)));
        EXPECT_EQ(chips.at(0)->accessibleDescription(), QString());
        clickTrailing(chips.at(1));
        settle();
        // Removing the grey chip leaves only x.com, so the next entry is tested from the same
        // state.
        EXPECT_EQ(v.flow().blockedDomains(), QStringList{QStringLiteral("x.com")});
    }
}

TEST_F(CustomSessionViewTest, TheCreatorMakesADeletableGroupingAndRemovingTheLastDomainHidesTheBlock) {
    CustomSessionView &v = make();
    QTest::mouseClick(v.newGroupButton(), Qt::LeftButton);
    EXPECT_TRUE(v.groupingCreator()->isVisible());
    // Create stays disabled until both a name and domains are typed.
    EXPECT_FALSE(v.createGroupingButton()->isEnabled());
    QTest::keyClicks(v.groupingNameField(), "Forums");
    // Domains go in as one comma-separated string.
    QTest::keyClicks(v.groupingDomainsField(), "lobste.rs, news.ycombinator.com");
    EXPECT_TRUE(v.createGroupingButton()->isEnabled());
    QTest::mouseClick(v.createGroupingButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(v.groupingCreator()->isVisible());
    // Creating hides the creator and clears both fields for the next group.
    EXPECT_EQ(v.groupingNameField()->text(), QString());
    EXPECT_EQ(v.groupingDomainsField()->toPlainText(), QString());
    ASSERT_EQ(v.groupingButtons().size(), 7);
    // The new grouping is appended last, has a delete control and starts inactive.
    GroupingButton *forums = v.groupingButtons().last();
    EXPECT_EQ(forums->grouping().name, "Forums");
    EXPECT_TRUE(forums->hasDeleteControl());
    EXPECT_FALSE(forums->isActive());

    // Hover is set directly, because the delete button is only shown while hovered.
    forums->hover()->setHovered(true);
    ASSERT_TRUE(forums->isDeleteShown());
    QTest::mouseClick(forums->deleteButton(), Qt::LeftButton);
    settle();
    // Two turns of the event loop are pumped before the button count is checked.
    settle();
    EXPECT_EQ(v.groupingButtons().size(), 6);
    // Deleting also empties the custom groupings in storage.
    EXPECT_EQ(fx.groupings.loadCustomGroupings(), QList<WebsiteGrouping>{});

    // The chip list is read again after each removal because removed chips are deleted.
    while (!v.domainChips().isEmpty()) {
        clickTrailing(v.domainChips().first());
        settle();
    }
    EXPECT_TRUE(v.flow().blockedDomains().isEmpty());
    // With no domains the individual-domains block hides, but the field for adding one stays.
    EXPECT_FALSE(v.individualDomains()->isVisible());
    EXPECT_TRUE(v.domainField()->isVisible());

    // Surrounding spaces and capitals are dropped: "  Lobste.RS " is added as "lobste.rs".
    QTest::keyClicks(v.domainField(), "  Lobste.RS ");
    QTest::mouseClick(v.addDomainButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(texts(v.domainChips()), QStringList{"lobste.rs"});
    EXPECT_EQ(v.domainField()->text(), QString());
    // The field is cleared after adding, and an empty field disables the add button.
    EXPECT_FALSE(v.addDomainButton()->isEnabled());
    EXPECT_EQ(v.individualDomainsHeading()->text(), "Individual Domains (1)");
}

TEST_F(CustomSessionViewTest, TheSavePanelOpensSeededAndClosesAfterASave) {
    CustomSessionView &v = make();
    QTest::keyClicks(v.anchorField(), "Morning Focus");
    QTest::mouseClick(v.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(v.savePanel()->isVisible());
    // The save panel is seeded with the current anchor text.
    EXPECT_EQ(v.saveNameField()->text(), "Morning Focus");
    EXPECT_EQ(v.saveNameField()->placeholderText(), "Session name (e.g., Deep Work, Morning Focus)");
    EXPECT_TRUE(v.saveSessionButton()->isEnabled());
    // Select-all makes the typed spaces replace the seeded name, leaving only whitespace, which
    // disables Save.
    v.saveNameField()->selectAll();
    QTest::keyClicks(v.saveNameField(), "  ");
    EXPECT_FALSE(v.saveSessionButton()->isEnabled());
    QTest::keyClicks(v.saveNameField(), "Mornings ");
    // The name is saved trimmed, then the panel closes and its field is cleared.
    QTest::mouseClick(v.saveSessionButton(), Qt::LeftButton);
    EXPECT_FALSE(v.savePanel()->isVisible());
    EXPECT_EQ(v.saveNameField()->text(), QString());
    ASSERT_EQ(fx.savedSessions.loadSavedSessions().size(), 1);
    EXPECT_EQ(fx.savedSessions.loadSavedSessions().first().name, "Mornings");

    QTest::mouseClick(v.saveButton(), Qt::LeftButton);
    // Opening and cancelling saves nothing: the count stays 1.
    QTest::mouseClick(v.cancelSaveButton(), Qt::LeftButton);
    EXPECT_FALSE(v.savePanel()->isVisible());
    EXPECT_EQ(fx.savedSessions.loadSavedSessions().size(), 1);
}

// In a host with little room the scrolling part gives way, so the footer stays in view.
TEST_F(CustomSessionViewTest, TheFooterStaysInViewWhenTheHostIsShort) {
    CustomSessionView &v = make();
    // At 320 pixels high the form cannot fit, so the scroll area must take the shortfall.
    v.resize(300, 320);
    QApplication::processEvents();
    // The button's geometry is in its parent's coordinates, so it is shifted into the view's
    // before the containment check.
    const QRect main = v.mainButton()->geometry().translated(v.mainButton()->parentWidget()->mapTo(&v, QPoint()));
    EXPECT_TRUE(v.rect().contains(main)) << main.y() << "+" << main.height();
    // A nonzero scroll-bar maximum shows the content now scrolls instead of pushing the footer
    // out.
    EXPECT_GT(v.scrollArea()->verticalScrollBar()->maximum(), 0);
    // Asked for its own size, it wants no more than the preferred scrolling height plus header and footer.
    EXPECT_LT(v.sizeHint().height(), CustomSessionView::defaultScrollHeight + 140);
}

TEST_F(CustomSessionViewTest, AWheelOverASliderScrollsTheFormAndLeavesTheSliderAlone) {
    CustomSessionView &v = make();
    v.resize(300, 360);
    QApplication::processEvents();
    QScrollBar *scroll = v.scrollArea()->verticalScrollBar();
    // The view is short enough to scroll, so a wheel has somewhere to go.
    ASSERT_GT(scroll->maximum(), 0);
    for (QSlider *slider : {v.durationSlider(), v.tabLimitSlider()}) {
        // Scrolling restarts from the top for each slider, so the rise below comes from that
        // slider's wheel alone.
        scroll->setValue(0);
        const int before = slider->value();
        const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
        // A single notch downward (angle delta -120) at the slider's centre, sent straight to the
        // slider.
        QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &wheel);
        EXPECT_EQ(slider->value(), before) << slider->objectName().toStdString();
        EXPECT_GT(scroll->value(), 0) << slider->objectName().toStdString();
    }
    EXPECT_EQ(fx.analyzed.size(), 0);
    EXPECT_EQ(v.flow().durationMinutes(), 25);
    // Neither slider moved the flow values from their defaults of 25 minutes and 10 tabs.
    EXPECT_EQ(v.flow().tabLimit(), 10);
}

// Keys as the window gives them: to the widget that has the focus.
QWidget *pressOnFocus(int key) {
    // The focused widget is read again after the key, so callers see where focus went.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    return QApplication::focusWidget();
}

TEST_F(CustomSessionViewTest, EachPickerRowIsAKeyboardStopWithArrowsThatStopAtTheEnds) {
    fx.alwaysAllowed = {QStringLiteral("com.tinyspeck.slackmacgap")}; // Slack, row 3: nothing to pick, passed over
    // Fourteen extra apps make the list taller than the picker, so reaching the last row must
    // scroll.
    for (int i = 0; i < 14; ++i)
        fx.apps.append(InstalledApp::make(QStringLiteral("org.example.Z%1").arg(i), QStringLiteral("Zeta %1").arg(i),
                                          QStringLiteral("utility")));
    CustomSessionView &v = make();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    QTest::mouseClick(v.appPickerButton(), Qt::LeftButton);
    AppPickerList *list = v.appPickerList();
    // The search field has focus first, so the next Tab enters the list at its first row.
    v.appSearchField()->setFocus(Qt::TabFocusReason);

    EXPECT_EQ(pressOnFocus(Qt::Key_Tab), list);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->isFocusRingShown());
    EXPECT_EQ(pressOnFocus(Qt::Key_Tab), list) << "Tab goes on to the next row";
    EXPECT_EQ(list->currentRow(), 1);
    pressOnFocus(Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 2);
    pressOnFocus(Qt::Key_Down);
    // Down from row 2 skips row 3, the always-allowed Slack row.
    EXPECT_EQ(list->currentRow(), 4) << "the always-allowed row takes no stop";
    pressOnFocus(Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 2);

    // Space picks the current row, here row 2, LibreOffice Writer.
    pressOnFocus(Qt::Key_Space);
    settle();
    EXPECT_EQ(texts(v.appChips()), QStringList{"LibreOffice Writer"});
    EXPECT_EQ(QApplication::focusWidget(), list) << "the keyboard stays on the row it picked with";
    EXPECT_EQ(list->currentRow(), 2);

    pressOnFocus(Qt::Key_End);
    // The last row is the final inventory app, Zeta 13 after the fourteen added above.
    const int last = static_cast<int>(fx.apps.size()) - 1;
    EXPECT_EQ(list->currentRow(), last);
    pressOnFocus(Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), last) << "no wrap to the top";
    // The row the keyboard is on is scrolled into the picker's view.
    QScrollArea *area = nullptr;
    // The picker's scroll area is found by walking up from the list through its parents.
    for (QWidget *up = list->parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea *>(up);
    ASSERT_NE(area, nullptr);
    // The row's rect is mapped into the viewport's coordinates to check it is fully visible.
    const QRect row(list->mapTo(area->viewport(), list->rowRect(last).topLeft()), list->rowRect(last).size());
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(area->viewport()->rect().contains(row)) << row.y() << "+" << row.height();
    // Return picks the current row just as Space does.
    pressOnFocus(Qt::Key_Return);
    settle();
    EXPECT_EQ(texts(v.appChips()), (QStringList{"LibreOffice Writer", "Zeta 13"}));

    EXPECT_EQ(pressOnFocus(Qt::Key_Tab), v.newGroupButton()) << "Tab from the last row leaves the list";
    EXPECT_EQ(pressOnFocus(Qt::Key_Backtab), list);
    EXPECT_EQ(list->currentRow(), last) << "Backtab comes back in at the last row";
    pressOnFocus(Qt::Key_Home);
    // Home goes to row 0, and Up there stays put.
    pressOnFocus(Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 0) << "no wrap to the bottom";
    // Backtab from the list goes back to the search field.
    EXPECT_EQ(pressOnFocus(Qt::Key_Backtab), v.appSearchField());
}

TEST_F(CustomSessionViewTest, TabFollowsTheFormFromTopToBottomChipsIncluded) {
    CustomSessionView &v = make();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    QTest::keyClicks(v.anchorField(), "Write");
    QTest::mouseClick(v.appPickerButton(), Qt::LeftButton);
    // The chip is created after the other widgets, so its Tab place cannot come from creation
    // order.
    v.flow().toggleBlockedApp("com.hnc.Discord"); // an app chip, made after the rest
    v.flow().setNewDomain("example.org");
    v.flow().addDomain();
    settle();
    auto *back = v.findChild<QWidget *>(QStringLiteral("customSessionBack"));
    ASSERT_NE(back, nullptr);
    back->setFocus(Qt::TabFocusReason);
    QList<QWidget *> visited{back};
    // Tabs until focus wraps back to Back, is lost or leaves the view; the 200 cap stops an
    // endless loop.
    for (int i = 0; i < 200; ++i) {
        QWidget *next = pressOnFocus(Qt::Key_Tab);
        if (!next || next == back || !v.isAncestorOf(next))
            break;
        visited.append(next);
    }
    // The scrolled sections in reading order (the footer lies under them, pinned: its order is asserted below).
    auto *content = v.findChild<QWidget *>(QStringLiteral("customSessionContent"));
    ASSERT_NE(content, nullptr);
    // Repeat entries from one list's rows are dropped, so each widget is checked once.
    QList<QWidget *> once; // a list's rows are stops of one widget
    for (QWidget *stop : visited)
        if (content->isAncestorOf(stop) && !once.contains(stop))
            once.append(stop);
    // Only stops inside the scrolled content are checked for reading order; the footer is checked
    // pair by pair below.
    expectVisibleStopsInReadingOrder(once);
    const auto at = [&](QWidget *stop) { return visited.indexOf(stop); };
    for (Chip *chip : v.appChips())
        EXPECT_GT(at(chip), at(v.appPickerButton()));
    EXPECT_GT(at(v.appSearchField()), at(v.appChips().last()));
    EXPECT_GT(at(v.groupingButtons().first()->chip()), at(v.newGroupButton()));
    EXPECT_GT(at(v.domainChips().first()), at(v.groupingButtons().last()->chip()));
    EXPECT_GT(at(v.domainField()), at(v.domainChips().last()));
    EXPECT_GT(at(v.saveButton()), at(v.domainField()));
    // The main button comes last, after Save, which itself follows the domain field.
    EXPECT_GT(at(v.mainButton()), at(v.saveButton()));
}

TEST_F(CustomSessionViewTest, KeysThatCloseOrEmptyAControlHandTheFocusOn) {
    CustomSessionView &v = make();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));

    // "+" turns itself off once it has added: the field takes the next site.
    v.domainField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(v.domainField(), "lobste.rs");
    EXPECT_EQ(pressOnFocus(Qt::Key_Tab), v.addDomainButton());
    // Space on "+" adds the site, and focus lands back in the domain field.
    EXPECT_EQ(pressOnFocus(Qt::Key_Space), v.domainField());
    settle();
    EXPECT_TRUE(texts(v.domainChips()).contains("lobste.rs"));
    QTest::keyClicks(QApplication::focusWidget(), "tildes.net");
    // The field was cleared by the add, so the next site is typed in fresh.
    EXPECT_EQ(v.domainField()->text(), "tildes.net");

    // Cancel takes the new group's panel away: the keyboard goes back to "New Group".
    v.newGroupButton()->setFocus(Qt::TabFocusReason);
    // Space on New Group opens the creator with focus in its name field.
    EXPECT_EQ(pressOnFocus(Qt::Key_Space), v.groupingNameField());
    EXPECT_TRUE(v.groupingCreator()->isVisible());
    pressOnFocus(Qt::Key_Tab);
    // Two Tabs from the name field reach the creator's Cancel.
    EXPECT_EQ(pressOnFocus(Qt::Key_Tab), v.cancelGroupingButton());
    EXPECT_EQ(pressOnFocus(Qt::Key_Space), v.newGroupButton());
    // Cancel hides the creator, and focus returns to New Group.
    EXPECT_FALSE(v.groupingCreator()->isVisible());
}

} // namespace
} // namespace halvane::test
