// The popover's screens one by one, offscreen, animations immediate.

#include "popover_fixture.h"
#include "support/tab_order.h"

#include "session/saved_sessions_store.h"
#include "support/settle.h"
#include "support/site_spellings.h"
#include "ui/common/chip.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/kit_button.h"
#include "ui/common/linear_progress_bar.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/stat_badge.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/popover/active_dive_view.h"
#include "ui/popover/analyzing_view.h"
#include "ui/popover/app_column_view.h"
#include "ui/popover/dive_start_view.h"
#include "ui/popover/editable_approval_view.h"
#include "ui/popover/editable_blocked_domains_section.h"
#include "ui/popover/milestone_card.h"
#include "ui/popover/mode_picker_cards.h"
#include "ui/popover/oxygen_tank_view.h"
#include "ui/popover/permission_row.h"
#include "ui/popover/permissions_view.h"
#include "ui/popover/popover_tone_color.h"
#include "ui/popover/popover_window.h"
#include "ui/popover/session_summary_view.h"
#include "ui/popover/stat_row.h"
#include "ui/popover/surface_view.h"
#include "ui/popover/tank_shape.h"
#include "ui/popover/tray_popover_view.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using ::testing::ElementsAre;
using Screen = PopoverFlow::Screen;

namespace {

// Gives a clicked button time to act before the next expectation. A null button records a fatal
// failure and returns from this helper before any click, and the calling test goes on. The click
// lands at the centre of the button's own rect, and the settle afterwards lets queued signals and
// layout work run.
void click(QAbstractButton *button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    test::settle(3);
}

// A screen shown on its own, 300 wide.
template <class T> std::unique_ptr<T> shown(T *widget) {
    // Takes ownership of the raw pointer, so a test can write shown(new View(...)) and the widget
    // is deleted when the test's local goes out of scope.
    std::unique_ptr<T> owned(widget);
    // A view whose layout answers heightForWidth gets the height it needs at 300 wide. Any other
    // view gets the height of its size hint, so wrapped text is measured at the real width.
    owned->resize(300, owned->hasHeightForWidth() ? owned->heightForWidth(300) : owned->sizeHint().height());
    // Showing and then settling lets work done on show run before the caller looks at the view;
    // the saved sessions list in PickerScreen is read at this point.
    owned->show();
    test::settle(3);
    return owned;
}

// Every screen test runs on the popover fixture, plus two more members.
struct Screens : PopoverFixture {
    // Lives as long as the fixture, so every screen built in a test sees immediate motion. The
    // analyzing test relies on this to find its timeline already at the last stage.
    Motion::ImmediateScope immediate;
    // Built over the base class's defaults, which exist by now because base classes are
    // constructed before members. Tests append to it and read the same defaults through
    // SavedSessionsStore::storageKey().
    SavedSessionsStore saved{defaults};
};

// Each call makes a fresh random id, so entries differ unless a test overwrites one, as the
// chip-deletion test does to get a shared id.
TaskHistoryEntry historyEntry(const QString &task) {
    TaskHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.task = task;
    entry.allowedBundleIDs = {QStringLiteral("a"), QStringLiteral("b")};
    return entry;
}

} // namespace

TEST(PermissionsScreen, EnableWhenAlreadyTrustedMovesOnAtOnce) {
    Screens f;
    // With no accessibility permission the root opens on the permissions screen, which the next
    // lines look up.
    f.permissions->setHasAccessibilityPermission(false);
    TrayPopoverView root(*f.flow, {f.saved, f.defaults, {}, {}, {}, {}});
    auto *screen = root.screenAs<PermissionsView>();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->accessibilityRow()->isGranted());
    EXPECT_TRUE(screen->accessibilityRow()->enableButton()->isVisibleTo(screen));

    // Trust is already granted before the click, so Enable must not prompt (the prompt count stays
    // 0) and the root moves straight on to the surface screen.
    f.accessibility.trusted = true;
    screen->accessibilityRow()->enableButton()->click();
    EXPECT_EQ(f.accessibility.prompts, 0);
    EXPECT_EQ(root.shownScreen(), Screen::surface);

    // Declined: the screen stays, settings open half a second later, and the tracker keeps checking.
    f.permissions->setHasAccessibilityPermission(false);
    f.accessibility.trusted = false;
    // The root shows the permissions screen again after the surface, so the view is looked up
    // afresh instead of reusing the earlier pointer.
    screen = root.screenAs<PermissionsView>();
    screen->accessibilityRow()->enableButton()->click();
    // Half a second of fake time, the delay after which a declined Enable opens the settings.
    f.advance(0.5);
    EXPECT_EQ(f.accessibility.settingsOpened, 1);
    // Three more seconds with trust still false leave the permissions screen in place, so the
    // check keeps going without giving up or moving on.
    f.advance(3);
    EXPECT_EQ(root.shownScreen(), Screen::permissions);
    // Trust turns true and one more second is enough for the running check to notice and move the
    // root to the surface screen.
    f.accessibility.trusted = true;
    f.advance(1);
    EXPECT_EQ(root.shownScreen(), Screen::surface);
}

TEST(PermissionsScreen, OpenSettingsStartsNoCheckingAndQuitQuits) {
    Screens f;
    int quits = 0;
    auto screen = shown(new PermissionsView(*f.permissions, [&quits] { ++quits; }));
    click(screen->openSettingsButton());
    EXPECT_EQ(f.accessibility.settingsOpened, 1);
    // Unlike a declined Enable, Open Settings starts no permission timer, so nothing polls for
    // trust afterwards.
    EXPECT_FALSE(f.permissions->permissionTimer());
    click(screen->quitButton());
    EXPECT_EQ(quits, 1);

    // A row built as granted (the fourth argument) hides its Enable button. isVisibleTo is used
    // because this row is never shown.
    PermissionRow granted(QStringLiteral("hand.raised.fill"), QStringLiteral("Accessibility"), QStringLiteral("x"),
                          true, {});
    EXPECT_FALSE(granted.enableButton()->isVisibleTo(&granted));
}

TEST(AnalyzingScreen, StagesTaskLineAndTheLiveSetting) {
    Screens f;
    // An empty task, to check that the task line still quotes it.
    auto screen = shown(new AnalyzingView(QString(), f.defaults));
    EXPECT_EQ(screen->taskLine(), QStringLiteral("\"\""));
    // Immediate motion: the timeline has run to its last stage.
    EXPECT_EQ(screen->depthLevel(), 3);
    EXPECT_EQ(screen->message(), QStringLiteral("Setting your focus..."));
    EXPECT_EQ(screen->litBars(), 4);
    const QStringList expected = {QStringLiteral("Scanning your apps..."), QStringLiteral("Diving deeper..."),
                                  QStringLiteral("Curating your workspace..."),
                                  QStringLiteral("Setting your focus...")};
    // Each depth level from 0 to 3 picks its own message and lights level + 1 bars; for example,
    // level 2 reads "Curating your workspace..." with 3 bars lit.
    for (int level = 0; level < 4; ++level) {
        screen->setDepthLevel(level);
        EXPECT_EQ(screen->message(), expected[level]);
        EXPECT_EQ(screen->litBars(), level + 1);
    }
    // A level past the last stage keeps the last message, so out-of-range levels never index past
    // the list.
    screen->setDepthLevel(7);
    EXPECT_EQ(screen->message(), expected[3]);

    EXPECT_TRUE(screen->showsPicture()); // never written: on
    // The setting is read live: writing the key in defaults changes what the open screen shows,
    // with no rebuild.
    f.defaults.setValue(AnalyzingView::showLoadingAnimationKey, false);
    EXPECT_FALSE(screen->showsPicture());
    f.defaults.setValue(AnalyzingView::showLoadingAnimationKey, true);
    EXPECT_TRUE(screen->showsPicture());
}

TEST(AnchorEntryScreen, ReturnAndReviewContinueBackResetsAndBreaksBind) {
    Screens f;
    // The mode is chosen on the flow first, since the view edits the flow's pomodoro settings and
    // anchor.
    f.flow->selectMode(DiveMode::quickDip());
    auto screen = shown(new DiveStartView(DiveMode::quickDip(), *f.flow));
    // The pickers stay hidden until breaks are turned on; the values they hold by default are
    // checked next.
    EXPECT_TRUE(screen->pickersRow()->isHidden());
    EXPECT_EQ(screen->workPicker()->currentText(), QStringLiteral("25m"));
    EXPECT_EQ(screen->breakPicker()->currentText(), QStringLiteral("5m"));
    EXPECT_EQ(screen->cyclesPicker()->currentText(), QStringLiteral("4"));

    // Turning breaks on writes isEnabled into the flow at once and reveals the pickers.
    click(screen->breaksToggle());
    EXPECT_TRUE(f.flow->pomodoroConfig().isEnabled);
    EXPECT_FALSE(screen->pickersRow()->isHidden());
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand, as a user's
    // choice would send it. Index 1 is the 45-minute entry, and it lands in the first field of the
    // config.
    screen->workPicker()->setCurrentIndex(1);
    Q_EMIT screen->workPicker()->activated(1);
    EXPECT_EQ(f.flow->pomodoroConfig(), (PomodoroConfig{45, 5, 15, 4, true}));
    // The second click turns breaks off but leaves every chosen value in the config.
    click(screen->breaksToggle()); // off keeps the values
    EXPECT_EQ(f.flow->pomodoroConfig(), (PomodoroConfig{45, 5, 15, 4, false}));

    // An empty anchor continues too, as "Focus session" for the analysis.
    QTest::keyClick(screen->anchorField(), Qt::Key_Return);
    // Return in the anchor field starts exactly one analysis.
    ASSERT_EQ(f.analyses.size(), 1);
    EXPECT_EQ(f.analyses[0].task, QStringLiteral("Focus session"));
    // The approval is closed both before and after the analysis is answered with no result,
    // leaving the flow back on the entry screen.
    f.flow->closeApproval();
    f.answer(std::nullopt);
    f.flow->closeApproval();
    click(screen->reviewButton());
    // The count stays at one, so pressing Review here starts no second analysis.
    EXPECT_EQ(f.analyses.size(), 1);

    // setText does not emit textEdited, so the edit is signalled by hand. The flow stores the
    // anchor untrimmed, whitespace and all.
    screen->anchorField()->setText(QStringLiteral("  "));
    Q_EMIT screen->anchorField()->textEdited(QStringLiteral("  "));
    EXPECT_EQ(f.flow->anchor(), QStringLiteral("  "));
    // Back clears the selected mode and puts the pomodoro config back to its initial value,
    // dropping the 45-minute choice made above.
    click(screen->backButton());
    EXPECT_FALSE(f.flow->selectedMode());
    EXPECT_EQ(f.flow->pomodoroConfig(), PopoverFlow::initialPomodoroConfig());
}

// The desktop switches between dark and light while the popover is open: the back chevron takes the new appearance's
// secondary text colour, and the whole screen looks as one opened after the switch.
TEST(AnchorEntryScreen, AnOpenScreenFollowsTheDesktopBetweenDarkAndLight) {
    using theme::Appearance;
    // Both directions run, each on a fresh fixture, and SCOPED_TRACE names the failing one.
    for (const auto &[from, to] :
         {std::pair{Appearance::dark, Appearance::light}, {Appearance::light, Appearance::dark}}) {
        SCOPED_TRACE(to == Appearance::light ? "dark to light" : "light to dark");
        Screens f;
        theme::setApplicationAppearance(from);
        f.flow->selectMode(DiveMode::quickDip());
        auto open = shown(new DiveStartView(DiveMode::quickDip(), *f.flow));
        // The chevron's colour in the old appearance, kept to prove that it changed.
        const QColor before = open->backButton()->contentColor();
        theme::setApplicationAppearance(to);
        // Lets the appearance change reach the already open widget before its colour is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(open->backButton()->contentColor(), theme::label(theme::Hierarchy::secondary, to));
        EXPECT_NE(open->backButton()->contentColor(), before);

        // A screen built after the switch is the reference the open screen's pixels must match.
        auto fresh = shown(new DiveStartView(DiveMode::quickDip(), *f.flow));
        // Focus is cleared on both anchor fields so a focus indication or caret cannot make the
        // two images differ.
        open->anchorField()->clearFocus();
        fresh->anchorField()->clearFocus();
        // The pixel comparison only means something when both grabs have the same size.
        ASSERT_EQ(open->size(), fresh->size());
        EXPECT_TRUE(open->grab().toImage() == fresh->grab().toImage());
    }
    // The appearance is application-wide, so it is left light for whatever runs next, whichever
    // direction ran last.
    theme::setApplicationAppearance(Appearance::light);
}

TEST(AnchorEntryScreen, BadgesSayWhatTheModeDoes) {
    Screens f;
    DiveMode mode = DiveMode::deepDive();
    // A duration of 0 is shown as the infinity badge, and a tab limit of 1 reads in the singular,
    // "1 tab".
    mode.durationMinutes = 0;
    mode.tabLimit = 1;
    auto screen = shown(new DiveStartView(mode, *f.flow));
    EXPECT_EQ(screen->badgeTexts(),
              (QStringList{QStringLiteral("∞"), QStringLiteral("1 tab"), QStringLiteral("Abyss")}));
}

TEST(PickerScreen, RecentChipsHistoryEditsAndSavedSessions) {
    Screens f;
    QList<TaskHistoryEntry> history;
    // Twenty entries, of which the screen shows only the first five as chips.
    for (int i = 0; i < 20; ++i)
        history.append(historyEntry(QStringLiteral("Task %1").arg(i)));
    // Entries 2 and 3 now share one id, so deleting by id removes both.
    history[3].id = history[2].id; // two entries with one id
    f.history->setHistory(history);
    QList<QString> selected;
    SurfaceView::Callbacks callbacks;
    callbacks.onSelectHistory = [&selected](const TaskHistoryEntry &e) { selected.append(e.task); };
    auto screen = shown(new SurfaceView(*f.engine, *f.history, f.saved, callbacks));
    ASSERT_EQ(screen->recentChips().size(), 5);
    EXPECT_EQ(screen->recentChips().first()->accessibleName(), QStringLiteral("Task 0"));
    EXPECT_EQ(screen->modeCards().size(), 3);
    EXPECT_TRUE(screen->savedSessionCards().isEmpty());

    // The delete button shows under the pointer and calls only the delete.
    PlainButton *chip = screen->recentChips()[2];
    // Each recent chip carries its own delete button, found through the chip.
    PlainButton *remove = ModePickerCards::deleteButtonOf(chip);
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isVisible());
    // Hover is set directly on the chip's hover feedback, and the delete button follows it.
    chip->hover()->setHovered(true);
    EXPECT_TRUE(remove->isVisible());
    click(remove);
    // Clicking delete does not also select the chip's task.
    EXPECT_TRUE(selected.isEmpty());
    // From 20 entries to 18: "Task 2" and "Task 3" go together because they share the id.
    EXPECT_EQ(f.history->history().size(), 18); // both entries with that id
    // The chips are rebuilt from the shortened history, so index 2 now shows "Task 4".
    EXPECT_EQ(screen->recentChips()[2]->accessibleName(), QStringLiteral("Task 4"));
    click(screen->recentChips()[0]);
    EXPECT_THAT(selected, ElementsAre(QStringLiteral("Task 0")));

    EXPECT_TRUE(screen->clearHistoryButton()->isVisible());
    click(static_cast<QAbstractButton *>(screen->clearHistoryButton()));
    EXPECT_TRUE(f.history->history().isEmpty());
    EXPECT_TRUE(screen->recentSection()->isHidden());
    EXPECT_TRUE(screen->clearHistoryButton()->isHidden());
    // The key remains in defaults after clearing, so the empty history is written rather than the
    // key removed.
    EXPECT_TRUE(f.defaults.contains(TaskHistoryManager::userDefaultsKey()));

    // Saved sessions are read when the screen comes into view; an unreadable value leaves the list as it was.
    DiveMode saved = DiveMode::floatMode();
    saved.id = QUuid::createUuid();
    saved.isCustom = true;
    saved.name = QStringLiteral("Mine");
    f.saved.append(saved);
    // Hiding and showing the screen again is what makes it read the saved sessions once more.
    screen->hide();
    screen->show();
    test::settle(3);
    ASSERT_EQ(screen->savedSessionCards().size(), 1);
    // Unparseable bytes under the store's key.
    f.defaults.setValue(SavedSessionsStore::storageKey(), QByteArray("not json"));
    screen->loadSavedSessions();
    // A failed read keeps the cards already shown instead of emptying the list.
    EXPECT_EQ(screen->savedSessionCards().size(), 1);
    // The unreadable value is left as it was in defaults, not overwritten by the failed read.
    EXPECT_EQ(f.defaults.value(SavedSessionsStore::storageKey()), UserDefaults::Value(QByteArray("not json")));
}

TEST(PickerScreen, CardsCallTheirCallbacksWithTheirValues) {
    Screens f;
    DiveMode saved = DiveMode::floatMode();
    saved.id = QUuid::createUuid();
    saved.name = QStringLiteral("Saved one");
    f.saved.append(saved);
    QStringList calls;
    SurfaceView::Callbacks callbacks;
    callbacks.onSelectMode = [&calls](const DiveMode &m) { calls << QStringLiteral("mode ") + m.name; };
    callbacks.onSelectCustom = [&calls] { calls << QStringLiteral("custom"); };
    callbacks.onSelectSavedSession = [&calls](const DiveMode &m) { calls << QStringLiteral("saved ") + m.name; };
    callbacks.onOpenSettings = [&calls] { calls << QStringLiteral("settings"); };
    callbacks.onQuit = [&calls] { calls << QStringLiteral("quit"); };
    auto screen = shown(new SurfaceView(*f.engine, *f.history, f.saved, callbacks));
    // The third mode card is Deep Dive, and each card passes its own mode to the callback.
    click(screen->modeCards()[2]);
    click(screen->customCard());
    click(screen->savedSessionCards()[0]);
    click(static_cast<QAbstractButton *>(screen->settingsButton()));
    click(static_cast<QAbstractButton *>(screen->quitButton()));
    EXPECT_THAT(calls,
                ElementsAre(QStringLiteral("mode Deep Dive"), QStringLiteral("custom"),
                            QStringLiteral("saved Saved one"), QStringLiteral("settings"), QStringLiteral("quit")));
    // Without a history there is no Clear History.
    EXPECT_TRUE(screen->clearHistoryButton()->isHidden());
}

TEST(PickerScreen, EveryCardAndLinkIsReachedByTabAndPressedByReturn) {
    Screens f;
    f.history->setHistory({historyEntry(QStringLiteral("Task 0")), historyEntry(QStringLiteral("Task 1"))});
    DiveMode saved = DiveMode::floatMode();
    saved.id = QUuid::createUuid();
    saved.name = QStringLiteral("Saved one");
    f.saved.append(saved);
    QStringList calls;
    SurfaceView::Callbacks callbacks;
    callbacks.onSelectMode = [&calls](const DiveMode &m) { calls << QStringLiteral("mode ") + m.name; };
    callbacks.onSelectHistory = [&calls](const TaskHistoryEntry &e) { calls << QStringLiteral("recent ") + e.task; };
    callbacks.onOpenSettings = [&calls] { calls << QStringLiteral("settings"); };
    auto *screen = new SurfaceView(*f.engine, *f.history, f.saved, callbacks);
    // The view sits in a real popover window so the walk covers an actual top-level window's focus
    // chain.
    PopoverWindow window(screen);
    // A fixed screen area, so the window's placement does not depend on the machine's display.
    window.setScreenArea(QRect(0, 0, 1280, 800));
    window.showUnder(QRect());
    test::settle(3);

    // The order Tab visits every focusable widget in the window.
    const QList<QWidget *> stops = tabStops(&window);
    QList<QWidget *> expected;
    for (PlainButton *chip : screen->recentChips())
        expected << chip;
    for (PlainButton *card : screen->modeCards())
        expected << card;
    expected << screen->customCard();
    for (PlainButton *card : screen->savedSessionCards())
        expected << card;
    // The expected walk goes down the screen: recent chips, mode cards, the custom card, saved
    // sessions, then the three links along the bottom.
    expected << screen->settingsButton() << screen->clearHistoryButton() << screen->quitButton();
    QStringList names;
    for (QWidget *stop : stops)
        names << describe(stop);
    // On failure the message lists every stop by name.
    EXPECT_EQ(stops, expected) << names.join(", ").toStdString();
    expectVisibleStopsInReadingOrder(stops);

    // Return presses the focused card or link; Delete removes a focused recent task.
    screen->modeCards()[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->modeCards()[1], Qt::Key_Return);
    screen->recentChips()[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->recentChips()[0], Qt::Key_Return);
    static_cast<QWidget *>(screen->settingsButton())->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->settingsButton(), Qt::Key_Return);
    // The second mode card is Quick Dip.
    EXPECT_THAT(calls, ElementsAre(QStringLiteral("mode Quick Dip"), QStringLiteral("recent Task 0"),
                                   QStringLiteral("settings")));
    screen->recentChips()[1]->setFocus(Qt::TabFocusReason);
    // Delete on the second chip, "Task 1", removes that entry and leaves only "Task 0".
    QTest::keyClick(screen->recentChips()[1], Qt::Key_Delete);
    test::settle(3);
    ASSERT_EQ(f.history->history().size(), 1);
    EXPECT_EQ(f.history->history().first().task, QStringLiteral("Task 0"));
}

TEST(ApprovalScreen, ColumnsSearchAndEmptyTexts) {
    Screens f;
    f.flow->selectMode(DiveMode::quickDip());
    // An empty anchor is shown as "Focus session" on the approval screen.
    f.flow->setAnchor(QString());
    f.flow->startAnalysis();
    // No analysis result, so the reasoning stays hidden below. A result whose reasoning is empty
    // shows it, as the next test checks.
    f.answer(std::nullopt);
    // With no allowed apps, the column shows "None" and its heading counts 0.
    f.flow->setAllowedApps({});
    auto screen = shown(new EditableApprovalView(*f.flow->selectedMode(), *f.flow));
    EXPECT_EQ(screen->taskText(), QStringLiteral("Focus session"));
    EXPECT_FALSE(screen->reasoningShown());
    EXPECT_EQ(screen->allowedEmptyText(), QStringLiteral("None"));
    EXPECT_EQ(screen->allowedHeading(), QStringLiteral("Allowed (0)"));
    // Quick Dip's duration, depth and tab limit, in that order.
    EXPECT_THAT(screen->infoTexts(),
                ElementsAre(QStringLiteral("25 min"), QStringLiteral("Shallow"), QStringLiteral("8 tabs")));

    // Opening search hides the blocked-sites section.
    click(screen->searchButton());
    EXPECT_TRUE(screen->showingSearch());
    EXPECT_TRUE(screen->domainsSection()->isHidden() || !screen->domainsSection()->isVisible());
    // "DIS" matches "Discord" regardless of case.
    screen->setSearchText(QStringLiteral("DIS"));
    EXPECT_EQ(screen->blockedColumn(), QStringList{QStringLiteral("Discord")});
    // The heading still counts all three blocked apps, not only the matches.
    EXPECT_EQ(screen->blockedHeading(), QStringLiteral("Blocked (3)")); // the whole list
    // Under a search, an empty column says "No matches" rather than "None".
    EXPECT_EQ(screen->allowedEmptyText(), QStringLiteral("No matches"));
    // Closing search clears the search text and brings back the full list.
    click(screen->searchButton());
    EXPECT_FALSE(screen->showingSearch());
    EXPECT_EQ(screen->searchText(), QString());
    EXPECT_EQ(screen->blockedColumn().size(), 3);

    // Moving back: the app lands in its alphabetical place, the flow's list grows at its end.
    AppColumnView *blockedView = screen->blockedView();
    // The click goes to the viewport at the row's rect, which is in viewport coordinates.
    QTest::mouseClick(blockedView->viewport(), Qt::LeftButton, {},
                      blockedView->rowRect(QStringLiteral("Discord")).center());
    test::settle(3);
    EXPECT_EQ(screen->allowedColumn(), QStringList{QStringLiteral("Discord")});
    // The app is appended at the end of the flow's list, while the column shows it sorted.
    EXPECT_EQ(f.flow->allowedApps().constLast().name, QStringLiteral("Discord"));

    // Dive starts the engine's session with the mode the flow selected.
    click(screen->diveButton());
    ASSERT_TRUE(f.engine->currentSession());
    EXPECT_EQ(f.engine->currentSession()->mode, DiveMode::quickDip());
}

TEST(ApprovalScreen, ReasoningShowsEvenWhenEmptyAndClosingSearchRecollapsesTheSites) {
    Screens f;
    f.flow->selectMode(DiveMode::quickDip());
    f.flow->startAnalysis();
    PopoverFlow::AnalysisResult result;
    // A result whose reasoning is empty, unlike the missing result in the previous test.
    result.reasoning = QString();
    f.answer(result);
    auto screen = shown(new EditableApprovalView(*f.flow->selectedMode(), *f.flow));
    EXPECT_TRUE(screen->reasoningShown());
    // Expanding the sites and typing a domain, then opening and closing search, collapses the
    // section again and empties the field.
    screen->domainsSection()->toggleExpanded();
    screen->domainsSection()->setNewDomain(QStringLiteral("half"));
    screen->toggleSearch();
    screen->toggleSearch();
    EXPECT_FALSE(screen->domainsSection()->isExpanded());
    EXPECT_EQ(screen->domainsSection()->newDomain(), QString());
}

TEST(BlockedSitesEditor, APublicSuffixIsRefusedNextToTheFieldAndADottedSiteIsKeptAsTheSite) {
    Motion::ImmediateScope immediate;
    QStringList domains;
    // The section works through a getter and a setter over the local list, so the test's list is
    // the storage and every change shows up in it.
    auto section = shown(new EditableBlockedDomainsSection(
        {[&domains] { return domains; }, [&domains](const QStringList &list) { domains = list; }}));
    section->toggleExpanded();
    // A bare ending, and ones with spaces, a wildcard or capitals, are all refused.
    for (const QString &suffix : {QStringLiteral("com"), QStringLiteral(" *.Co.UK "), QStringLiteral("gov.uk")}) {
        SCOPED_TRACE(suffix.toStdString());
        section->setNewDomain(suffix);
        QTest::keyClick(section->entryField(), Qt::Key_Return);
        EXPECT_TRUE(domains.isEmpty());
        // The refused text stays in the field so the user can correct it.
        EXPECT_EQ(section->newDomain(), suffix) << "kept, to be corrected";
        EXPECT_TRUE(section->refusalText().contains(QStringLiteral("is an ending many sites share")));
    }
    // After the loop the reason names the last entry, "gov.uk", and suggests a site under it.
    EXPECT_EQ(section->refusalText(),
              QStringLiteral("\u201Cgov.uk\u201D is an ending many sites share, not one site. Add a site such as "
                             "example.gov.uk."));
    section->setNewDomain(QStringLiteral("*.reddit.com"));
    EXPECT_EQ(section->refusalText(), QString()) << "typing clears the reason";
    click(section->addButton());
    // The wildcard prefix is dropped, so "*.reddit.com" is stored as "reddit.com".
    EXPECT_EQ(domains, QStringList{QStringLiteral("reddit.com")});
}

TEST(BlockedSitesEditor, AnEntryThatBlocksNothingIsAGreyChipSayingWhyAndLeftOutOfTheCount) {
    Motion::ImmediateScope immediate;
    // Each pair holds an entry that blocks nothing and the reason shown for it.
    for (const auto &[entry, reason] : test::notAppliedEntries) {
        SCOPED_TRACE(entry);
        const QString stored = QString::fromUtf8(entry);
        // The entry that blocks nothing sits between two that apply.
        QStringList domains{QStringLiteral("x.com"), stored, QStringLiteral("bücher.de")};
        auto section = shown(new EditableBlockedDomainsSection(
            {[&domains] { return domains; }, [&domains](const QStringList &list) { domains = list; }}));
        // The count leaves out the entry that blocks nothing: three entries, heading 2.
        EXPECT_EQ(section->headingText(), QStringLiteral("Blocked Sites (2)"));
        section->toggleExpanded();
        const QList<Chip *> chips = section->chips();
        ASSERT_EQ(chips.size(), 3);
        // The chip keeps the stored text and adds " · not applied". The reason is its description
        // and its tooltip.
        EXPECT_EQ(chips.at(1)->text(), stored + QStringLiteral(" \u00B7 not applied"));
        EXPECT_EQ(chips.at(1)->accessibleDescription(), QString::fromUtf8(reason));
        EXPECT_EQ(chips.at(1)->toolTip(), QString::fromUtf8(reason));
        // Grey for the entry that blocks nothing, orange for one that applies.
        EXPECT_EQ(chips.at(1)->contentColor(), theme::gray(chips.at(1)));
        EXPECT_EQ(chips.at(0)->accessibleDescription(), QString());
        EXPECT_EQ(chips.at(2)->contentColor(), theme::orange(chips.at(2)));
        // Removable like any other, by its entry.
        emit chips.at(1)->trailingClicked();
        test::settle(3);
        EXPECT_EQ(domains, (QStringList{QStringLiteral("x.com"), QStringLiteral("bücher.de")}));
    }
    QStringList only{QStringLiteral("com")};
    // A list holding only a bare ending counts 0. The setter is left empty because nothing in this
    // check writes.
    auto section = shown(new EditableBlockedDomainsSection({[&only] { return only; }, {}}));
    EXPECT_EQ(section->headingText(), QStringLiteral("Blocked Sites (0)"));
}

TEST(BlockedSitesEditor, TheSameSiteInAnotherSpellingIsNotAddedAgainAndTheFieldEmpties) {
    Motion::ImmediateScope immediate;
    // Each pair is a listed site and another spelling of the same site.
    for (const auto &[listed, typed] : test::sameSiteSpellings) {
        SCOPED_TRACE(typed);
        QStringList domains{QString::fromUtf8(listed)};
        auto section = shown(new EditableBlockedDomainsSection(
            {[&domains] { return domains; }, [&domains](const QStringList &list) { domains = list; }}));
        section->toggleExpanded();
        section->setNewDomain(QString::fromUtf8(typed));
        QTest::keyClick(section->entryField(), Qt::Key_Return);
        // The list is unchanged, yet the field still empties and the count stays 1.
        EXPECT_EQ(domains, QStringList{QString::fromUtf8(listed)});
        EXPECT_EQ(section->newDomain(), QString());
        EXPECT_EQ(section->headingText(), QStringLiteral("Blocked Sites (1)"));
    }
}

TEST(BlockedSitesEditor, AddingRemovingAndTheCollapsedSummary) {
    Motion::ImmediateScope immediate;
    QStringList domains = {QStringLiteral("a.com"), QStringLiteral("b.com"), QStringLiteral("c.com")};
    auto section = shown(new EditableBlockedDomainsSection(
        {[&domains] { return domains; }, [&domains](const QStringList &list) { domains = list; }}));
    EXPECT_EQ(section->headingText(), QStringLiteral("Blocked Sites (3)"));
    // Collapsed with entries, a summary lists them, joined by commas.
    EXPECT_EQ(section->summaryText(), QStringLiteral("a.com, b.com, c.com"));
    EXPECT_TRUE(section->summaryShown());

    // The heading click expands the section, which hides the summary.
    click(section->headingButton());
    EXPECT_FALSE(section->summaryShown());
    EXPECT_FALSE(section->addButton()->isEnabled());
    // Whitespace alone leaves Add disabled. Return on it clears the field and adds nothing.
    section->setNewDomain(QStringLiteral("  \t"));
    EXPECT_FALSE(section->addButton()->isEnabled());
    QTest::keyClick(section->entryField(), Qt::Key_Return);
    EXPECT_EQ(section->newDomain(), QString());
    EXPECT_EQ(domains.size(), 3);

    // Add is enabled for any non-blank text. On click, the trimmed, lower-cased "b.com" matches an
    // entry, so nothing is added and the field still empties.
    section->setNewDomain(QStringLiteral(" B.COM "));
    EXPECT_TRUE(section->addButton()->isEnabled());
    click(section->addButton());
    EXPECT_EQ(domains.size(), 3); // already listed
    EXPECT_EQ(section->newDomain(), QString());

    // Stored lower-cased, as "d.com", at the end of the list.
    section->setNewDomain(QStringLiteral("D.com"));
    click(section->addButton());
    EXPECT_EQ(domains.constLast(), QStringLiteral("d.com"));
    EXPECT_EQ(section->chips().size(), 4);

    // Removing a chip removes every equal entry.
    domains.append(QStringLiteral("a.com"));
    section->reload();
    Chip *first = section->chips().first();
    EXPECT_EQ(first->text(), QStringLiteral("a.com"));
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center()); // the body does nothing
    test::settle(3);
    EXPECT_EQ(domains.size(), 5);
    // The trailing area's rect is in floating point, so it is converted to a QPoint for the click;
    // both "a.com" entries go.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->trailingRect().center().toPoint());
    test::settle(3);
    EXPECT_EQ(domains, (QStringList{QStringLiteral("b.com"), QStringLiteral("c.com"), QStringLiteral("d.com")}));

    // Many chips: the area never grows past 60.
    for (int i = 0; i < 40; ++i)
        domains.append(QStringLiteral("site%1.example").arg(i));
    // 43 entries in all, which the chip area must show without passing 60 in height.
    section->reload();
    test::settle(3);
    EXPECT_LE(section->chipArea()->height(), 60);

    // An empty list shows the empty hint and a count of 0.
    domains.clear();
    section->reload();
    EXPECT_TRUE(section->emptyHintShown());
    EXPECT_EQ(section->headingText(), QStringLiteral("Blocked Sites (0)"));
    // The section was expanded, so this click collapses it.
    click(section->headingButton());
    EXPECT_FALSE(section->summaryShown()); // collapsed and empty: the heading alone
    // Expand, change the storage, then collapse, so the reload builds the collapsed summary for
    // four entries.
    section->toggleExpanded();
    domains = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    section->toggleExpanded();
    section->reload();
    // The summary names at most three entries and ends with "..." when there are more: four
    // entries give "1, 2, 3...".
    EXPECT_EQ(section->summaryText(), QStringLiteral("1, 2, 3..."));
}

TEST(RunningDiveScreen, FollowsTheEngineInPlaceAndItsControlsAct) {
    Screens f;
    int oxygen = 0;
    int checklist = 0;
    f.start(DiveMode::deepDive(), QStringLiteral("Deep work"));
    // The two callbacks count presses of the oxygen and checklist buttons.
    auto screen = shown(new ActiveDiveView(*f.engine, {[&oxygen] { ++oxygen; }, [&checklist] { ++checklist; }}));
    EXPECT_EQ(screen->title(), DiveMode::deepDive().name);
    EXPECT_EQ(screen->subtitle(), QStringLiteral("Abyss"));
    EXPECT_FALSE(screen->surfaceButton()->isEnabled()); // abyss: cannot surface here
    EXPECT_EQ(screen->blockedBadge()->value(), QStringLiteral("0"));
    // No block yet, so the badge has not wiggled.
    EXPECT_EQ(screen->blockedBadge()->symbolView()->playCount(SymbolEffect::wiggle), 0);

    // The fake clock passes the engine's submerge delay before the block arrives.
    f.advance(DiveManager::submergeDelay);
    f.engine->handleBlocked(QStringLiteral("app"), QStringLiteral("Slack"));
    EXPECT_EQ(screen->blockedBadge()->value(), QStringLiteral("1"));
    // One block gives one wiggle, along with the count of 1.
    EXPECT_EQ(screen->blockedBadge()->symbolView()->playCount(SymbolEffect::wiggle), 1);
    f.advance(3);
    EXPECT_EQ(screen->blockedBadge()->symbolView()->playCount(SymbolEffect::wiggle), 1); // ticks do not wiggle

    // Sound starts off, shown by the slashed speaker; pressing the button starts the engine's
    // audio.
    EXPECT_EQ(screen->soundButton()->symbol(), QStringLiteral("speaker.slash"));
    click(screen->soundButton());
    EXPECT_TRUE(f.engine->isAudioPlaying());
    EXPECT_EQ(screen->soundButton()->symbol(), QStringLiteral("speaker.wave.2.fill"));
    click(screen->oxygenButton());
    click(screen->checklistButton());
    EXPECT_EQ(oxygen, 1);
    EXPECT_EQ(checklist, 1);
    EXPECT_EQ(screen->oxygenButton()->toolTip(), QStringLiteral("Show O₂ tank"));
}

// No audio output: the sound control says sound is unavailable instead of doing nothing when pressed.
TEST(RunningDiveScreen, TheSoundControlSaysWhenNoAudioOutputExists) {
    Screens f;
    // Every audio start fails with this message until it is reset.
    f.audio.failure = QStringLiteral("no audio output device");
    // Brown noise turned on in defaults, so the dive's start meets the failing audio.
    f.defaults.setValue(DiveManager::brownNoiseEnabledKey, true);
    f.start(DiveMode::quickDip(), QStringLiteral("Deep work"));
    auto screen = shown(new ActiveDiveView(*f.engine, {[] {}, [] {}}));
    EXPECT_FALSE(screen->soundButton()->isEnabled());
    EXPECT_EQ(screen->soundButton()->symbol(), QStringLiteral("speaker.slash"));
    EXPECT_EQ(screen->soundButton()->toolTip(), QStringLiteral("Sound unavailable: no audio output was found"));
    // The accessible name repeats the tooltip, so a screen reader hears why sound is off.
    EXPECT_EQ(screen->soundButton()->accessibleName(), screen->soundButton()->toolTip());
    EXPECT_EQ(screen->soundButton()->text(), QStringLiteral("No sound"));

    // Once a start succeeds the control is the ordinary one again.
    f.audio.failure.reset();
    f.engine->toggleAudio();
    EXPECT_TRUE(screen->soundButton()->isEnabled());
    EXPECT_EQ(screen->soundButton()->symbol(), QStringLiteral("speaker.wave.2.fill"));
    EXPECT_EQ(screen->soundButton()->toolTip(), QStringLiteral("Sound"));
    EXPECT_EQ(screen->soundButton()->text(), QString());
}

TEST(RunningDiveScreen, BreakLookAndSurfaceFromAShallowDive) {
    Screens f;
    DiveMode mode = DiveMode::quickDip();
    mode.durationMinutes = 90;
    // A 90-minute dive with breaks on; the config's fourth field, 4, gives "Session 1/4".
    f.start(mode, QStringLiteral("Essay"), PomodoroConfig{25, 5, 15, 4, true});
    auto screen = shown(new ActiveDiveView(*f.engine, {}));
    EXPECT_EQ(screen->title(), QStringLiteral("Session 1/4"));
    EXPECT_FALSE(screen->breakHintShown());
    // One second past the first 25-minute work period, the session is on its break.
    f.advance(25 * 60 + 1);
    EXPECT_EQ(screen->title(), QStringLiteral("Break"));
    EXPECT_EQ(screen->subtitle(), QStringLiteral("Take a breather"));
    EXPECT_EQ(screen->headerIcon()->symbol(), QStringLiteral("cup.and.saucer.fill"));
    EXPECT_TRUE(screen->breakHintShown());
    EXPECT_TRUE(screen->tank()->isOnBreak());
    EXPECT_EQ(screen->tank()->caption(), QStringLiteral("break"));
    // A tank on break shows no bubbles.
    EXPECT_FALSE(screen->tank()->showsBubbles());

    // Quick Dip is shallow, so Surface is enabled here, unlike Deep Dive's disabled button, and it
    // puts the session into surfacing.
    EXPECT_TRUE(screen->surfaceButton()->isEnabled());
    click(screen->surfaceButton());
    EXPECT_EQ(f.engine->currentSession()->phase, DivePhase::surfacing);
}

// A hidden popover reads nothing each second; it shows the time of the moment it opens.
TEST(RunningDiveScreen, HiddenItSkipsTheSecondsAndCatchesUpAsItShows) {
    Screens f;
    f.start(DiveMode::quickDip(), QStringLiteral("Essay"));
    // One second past the submerge delay, so the remaining time is counting down.
    f.advance(DiveManager::submergeDelay + 1);
    auto screen = shown(new ActiveDiveView(*f.engine, {}));
    const QString before = screen->tank()->timeText();
    screen->hide();
    // A minute passes while the view is hidden; the tank keeps its old text.
    f.advance(60);
    EXPECT_EQ(screen->tank()->timeText(), before);
    // Showing it again reads the time at once, with no tick needed, and the text now differs from
    // before.
    screen->show();
    EXPECT_EQ(screen->tank()->timeText(), f.engine->currentSession()->timeRemainingFormatted(f.engine->clock().now()));
    EXPECT_NE(screen->tank()->timeText(), before);
}

// Each second reads only the clock: the tank, the bar and the time elapsed move. The tints follow the palette, so a new
// appearance reads everything again.
TEST(RunningDiveScreen, ASecondMovesTheTimesAndANewAppearanceRetintsIt) {
    Screens f;
    f.start(DiveMode::quickDip(), QStringLiteral("Essay"));
    f.advance(DiveManager::submergeDelay + 1);
    auto screen = shown(new ActiveDiveView(*f.engine, {}));
    // Light is set on the widget explicitly so the later switch to dark is a real change.
    theme::applyAppearance(screen.get(), theme::Appearance::light);
    // After 61 more seconds, the tank, elapsed badge and progress bar each match what the session
    // reports for the clock's now.
    f.advance(61);
    const SessionState &session = *f.engine->currentSession();
    const QDateTime now = f.engine->clock().now();
    EXPECT_EQ(screen->tank()->timeText(), session.timeRemainingFormatted(now));
    EXPECT_EQ(screen->elapsedBadge()->value(), session.elapsedFormatted(now));
    EXPECT_DOUBLE_EQ(screen->progressBar()->value(), *session.progress(now));

    const QColor light = screen->tank()->statusColor();
    // The status colour is the mode-accent tone for this session's mode.
    EXPECT_EQ(light, toneColor(PopoverTone::modeAccent, session.mode, screen.get()));
    // Switching to dark changes the accent. The tank shows the new colour without waiting for a
    // tick.
    theme::applyAppearance(screen.get(), theme::Appearance::dark);
    const QColor dark = toneColor(PopoverTone::modeAccent, session.mode, screen.get());
    EXPECT_NE(dark, light);
    EXPECT_EQ(screen->tank()->statusColor(), dark);
    // The Surface button's tint is the orange tone.
    EXPECT_EQ(screen->surfaceButton()->tint(), toneColor(PopoverTone::orange, session.mode, screen.get()));
}

TEST(OxygenTank, ShapeStatusAndPulse) {
    Motion::ImmediateScope immediate;
    // A tank path 24 wide and 50 tall, spanning exactly y 0 to 50.
    const QPainterPath path = TankShape::path({24, 50});
    const QRectF bounds = path.boundingRect();
    EXPECT_DOUBLE_EQ(bounds.top(), 0);
    EXPECT_DOUBLE_EQ(bounds.bottom(), 50);
    // The neck runs from x = 8.4 to 15.6 at the top; the path ends where it starts.
    QList<qreal> top;
    // Collects the x of every path element on the top edge, y = 0.
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).y == 0)
            top.append(path.elementAt(i).x);
    }
    // The neck's two top corners, right first, so the outline runs right to left along the top.
    // Both lie 3.6 from the middle, x = 12.
    EXPECT_THAT(top, ElementsAre(::testing::DoubleEq(15.6), ::testing::DoubleEq(8.4)));
    // The path starts at (6, 50) and ends there, so the outline is closed.
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(6, 50));
    EXPECT_EQ(path.currentPosition(), QPointF(6, 50));

    // A tank created already low does not pulse; pulsing starts only when it becomes low while
    // shown.
    OxygenTankView lowFromStart(0.1, QStringLiteral("0:30"), false, Qt::cyan);
    EXPECT_FALSE(lowFromStart.isPulsing());
    EXPECT_EQ(lowFromStart.outlineOpacity(), 0.5);
    EXPECT_FALSE(lowFromStart.showsBubbles());

    OxygenTankView tank(1.0, QStringLiteral("25:00"), false, Qt::cyan);
    EXPECT_TRUE(tank.showsBubbles());
    EXPECT_EQ(tank.statusColor(), QColor(Qt::cyan));
    EXPECT_EQ(tank.caption(), QStringLiteral("remaining"));
    // 0.2 is not low and 0.19 is, so the low line lies between them.
    tank.setValues(0.2, QStringLiteral("5:00"), false, Qt::cyan);
    EXPECT_FALSE(tank.isPulsing());
    tank.setValues(0.19, QStringLiteral("4:45"), false, Qt::cyan);
    EXPECT_TRUE(tank.isPulsing()); // became low while shown
    tank.setValues(0.18, QStringLiteral("4:30"), false, Qt::cyan);
    EXPECT_TRUE(tank.isPulsing()); // survives the next update
    // Going on break stops the pulse and changes the caption to "break".
    tank.setValues(0.18, QStringLiteral("4:30"), true, Qt::cyan);
    EXPECT_FALSE(tank.isPulsing());
    EXPECT_EQ(tank.caption(), QStringLiteral("break"));
}

TEST(SummaryScreen, RowsMilestoneEncouragementAndDone) {
    Motion::ImmediateScope immediate;
    SessionSummary s;
    // 3661 seconds is 1 h 1 min 1 s, shown as "1h 1m", with the seconds dropped.
    s.duration = 3661;
    s.distractionsBlocked = 10;
    s.blockedApps = {QStringLiteral("Slack")};
    // The same site twice makes it the most attempted one in the caption.
    s.blockedSites = {QStringLiteral("reddit.com"), QStringLiteral("reddit.com")};
    s.currentStreak = 7;
    s.driftCount = 2;
    s.stepsCompleted = 0;
    int dismissed = 0;
    // Built with no milestone, so there is no milestone card until one is supplied.
    auto screen = shown(new SessionSummaryView(s, std::nullopt, [&dismissed] { ++dismissed; }));
    EXPECT_TRUE(screen->showStats());
    EXPECT_TRUE(screen->triggerCheckmark());
    EXPECT_EQ(screen->checkmark()->playCount(SymbolEffect::bounce), 1);
    EXPECT_FALSE(screen->showMilestone());
    EXPECT_EQ(screen->milestoneCard(), nullptr);
    QStringList values;
    for (StatRow *row : screen->statRows())
        values.append(row->value());
    // Four rows in order: duration, distractions blocked, streak in days, and drift count.
    EXPECT_THAT(values, ElementsAre(QStringLiteral("1h 1m"), QStringLiteral("10"), QStringLiteral("7 days"),
                                    QStringLiteral("2")));
    EXPECT_THAT(screen->captions(), ElementsAre(QStringLiteral("Most attempted: reddit.com")));
    EXPECT_EQ(screen->encouragement(), QStringLiteral("Tough session, but you made it. That takes real strength."));
    click(screen->doneButton());
    EXPECT_EQ(dismissed, 1);

    // A milestone that arrives after the summary joins the same screen.
    screen->setSummary(s, FocusMilestone::tenHours);
    ASSERT_NE(screen->milestoneCard(), nullptr);
    EXPECT_TRUE(screen->showMilestone());
    test::settle(3);
    EXPECT_EQ(screen->milestoneCard()->symbolView()->playCount(SymbolEffect::bounceUp), 1);
}

TEST(PopoverRoot, BuildsAScreenOnlyWhenTheKindChanges) {
    Screens f;
    TrayPopoverView root(*f.flow, {f.saved, f.defaults, {}, {}, {}, {}});
    root.show();
    // Counts each time the root builds a new screen.
    QSignalSpy replaced(&root, &TrayPopoverView::screenReplaced);
    // Choosing a mode builds the entry screen, the one replacement counted here.
    f.flow->selectMode(DiveMode::quickDip());
    QWidget *entry = root.currentScreen();
    // Typing an anchor and changing the config update the entry screen in place: same widget, no
    // new build.
    f.flow->setAnchor(QStringLiteral("typing"));
    f.flow->setPomodoroConfig({45, 5, 15, 4, true});
    EXPECT_EQ(root.currentScreen(), entry);
    EXPECT_EQ(replaced.count(), 1);

    f.diveThroughPopover(DiveMode::floatMode(), QStringLiteral("x"));
    QWidget *dive = root.currentScreen();
    // The build count once the dive screen is up; ticks and blocks must not change it.
    const int builds = replaced.count();
    f.advance(10);
    f.engine->handleBlocked(QStringLiteral("site"), QStringLiteral("reddit.com"));
    EXPECT_EQ(root.currentScreen(), dive);
    EXPECT_EQ(replaced.count(), builds);

    // Surfacing and completing moves the root to the summary screen.
    f.surfaceAndComplete();
    EXPECT_EQ(root.shownScreen(), Screen::summary);
    auto *summary = root.screenAs<SessionSummaryView>();
    ASSERT_NE(summary, nullptr);
    // The engine publishes the milestone after the summary; the shown screen has it.
    EXPECT_EQ(summary->milestoneCard() != nullptr, f.engine->pendingMilestone().has_value());
}

TEST(ApprovalScreen, TabWalksTheReviewAndSpaceMovesAppsAndSitesWithTheFocusHandedOn) {
    Screens f;
    f.flow->selectMode(DiveMode::quickDip());
    f.flow->setAnchor(QStringLiteral("Write the report"));
    f.flow->startAnalysis();
    f.answer(std::nullopt);
    // Four allowed apps and one blocked, so moves can be seen in both columns.
    f.flow->setAllowedApps(
        {app("org.example.Alpha", "Alpha", "productivity"), app("org.example.Bravo", "Bravo", "productivity"),
         app("org.example.Charlie", "Charlie", "productivity"), app("org.example.Delta", "Delta", "productivity")});
    f.flow->setBlockedApps({app("org.example.Echo", "Echo", "productivity")});
    f.flow->setBlockedDomains({QStringLiteral("a.com"), QStringLiteral("b.com")});
    auto *screen = new EditableApprovalView(*f.flow->selectedMode(), *f.flow);
    PopoverWindow window(screen);
    window.setScreenArea(QRect(0, 0, 1280, 800));
    window.showUnder(QRect());
    test::settle(3);
    // Expanded so the entry field and site chips become tab stops.
    screen->domainsSection()->toggleExpanded();
    test::settle(3);
    ASSERT_FALSE(screen->allowedColumn().isEmpty());
    ASSERT_FALSE(screen->blockedColumn().isEmpty());

    const QList<QWidget *> stops = tabStops(&window);
    // Expected walk: back, search, both columns, the section heading, the entry field, each site
    // chip, then Dive.
    QList<QWidget *> expected{screen->backButton(),
                              screen->searchButton(),
                              screen->allowedView(),
                              screen->blockedView(),
                              screen->domainsSection()->headingButton(),
                              screen->domainsSection()->entryField()};
    for (Chip *chip : screen->domainsSection()->chips())
        expected << chip;
    expected << screen->diveButton();
    QStringList names;
    for (QWidget *stop : stops)
        names << describe(stop);
    EXPECT_EQ(stops, expected) << names.join(", ").toStdString();

    // Space on the focused app moves it to the other column; the app below takes its place and the focus.
    AppColumnView *allowed = screen->allowedView();
    allowed->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(allowed->currentIndex().row(), 0);
    // Space on row 0 moves Alpha to the blocked column, where it sorts before Echo.
    QTest::keyClick(allowed, Qt::Key_Space);
    test::settle(3);
    EXPECT_EQ(screen->blockedColumn(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Echo")}));
    EXPECT_EQ(screen->allowedColumn(),
              (QStringList{QStringLiteral("Bravo"), QStringLiteral("Charlie"), QStringLiteral("Delta")}));
    // Focus stays in the allowed column with its current row still 0, now Bravo, and the focus
    // ring shows.
    EXPECT_EQ(QApplication::focusWidget(), allowed);
    EXPECT_EQ(allowed->currentIndex().row(), 0);
    EXPECT_TRUE(allowed->showsFocusRing());
    // Down then Return moves the second one.
    QTest::keyClick(allowed, Qt::Key_Down);
    QTest::keyClick(allowed, Qt::Key_Return);
    test::settle(3);
    EXPECT_EQ(screen->allowedColumn(), (QStringList{QStringLiteral("Bravo"), QStringLiteral("Delta")}));
    EXPECT_EQ(allowed->currentIndex().row(), 1);

    // Space on a site removes it and hands the focus to the site that takes its place.
    Chip *first = screen->domainsSection()->chips().value(0);
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    // Space on the first site removes "a.com", and the focus goes to the chip that takes its
    // place.
    QTest::keyClick(first, Qt::Key_Space);
    test::settle(3);
    EXPECT_EQ(f.flow->blockedDomains(), QStringList{QStringLiteral("b.com")});
    ASSERT_EQ(screen->domainsSection()->chips().size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), screen->domainsSection()->chips().value(0));
}
