/*
 * Tests the quick-start panel end to end: its window flags and height limits, the form's controls
 * (goal, AI/manual mode, list mode, quick-block chips, app search, advanced options, saved
 * sessions, duration menu), the approval screen shown after an analysis, and navigation by
 * keyboard alone. Most tests build a Harness, which opens a QuickStartPanel over a
 * QuickStartFixture and captures the analysis callback so the test decides when and how an
 * analysis answers. Tests act through the view's accessors, the flow's setters and QTest input.
 * They then check the flow's state, the fixture's session and the count of dismiss callbacks. The
 * last test exercises KeyboardHandBack on its own, without any panel.
 */
#include "quick_start_fixture.h"

#include "blocking/app_blocker.h"
#include "ui/common/card.h"
#include "ui/common/chip.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/keyboard_hand_back.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/main_window/main_window_approval_view.h"
#include "ui/quick_start/app_search_row.h"
#include "ui/quick_start/goal_field.h"
#include "ui/quick_start/mode_button.h"
#include "ui/quick_start/quick_advanced_options.h"
#include "ui/quick_start/quick_block_chip.h"
#include "ui/quick_start/quick_saved_session_card.h"
#include "ui/quick_start/quick_saved_sessions_section.h"
#include "ui/quick_start/quick_start_panel.h"
#include "ui/quick_start/quick_start_view.h"
#include "ui/quick_start/selected_app_chip.h"

#include "ui/common/theme.h"
#include <QApplication>

#include <QActionGroup>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// A shown panel over the fixture's services. Analyses answer only when the test says so.
struct Harness {
    // Any saved sessions are stored before the panel exists, because the panel reads them while it
    // opens. The services are wired to the fixture, and the constructor returns only once the app
    // list has arrived.
    explicit Harness(QList<DiveMode> saved = {}) {
        // With an empty list nothing is saved, so the store keeps whatever the fixture starts
        // with.
        if (!saved.isEmpty())
            f.savedStore.save(saved);
        QuickStartFlow::Services services;
        services.hotKeys = &f.hotKeys;
        // The rule is built from the fixture's defaults. AnAlwaysAllowedRowIsPassedOver changes
        // those defaults after the harness is built and still expects the row to be flagged.
        services.isAlwaysAllowed = AlwaysAllowedApps::rule(f.dive.defaults);
        // This is read on each call, so a test that changes f.installed before a read gets the new
        // list.
        services.installedApps = [this] { return f.installed; };
        services.loadSavedSessions = [this] { return f.savedStore.load(); };
        services.ownAppId = QStringLiteral("halvane");
        // Only the task text and the callback are recorded; nothing answers here. The task arrives
        // untrimmed, as the "   Plan the week" check shows. A second analysis before answer()
        // would overwrite the stored callback.
        services.analyze = [this](const QString &task, const QList<InstalledApp> &, QuickStartFlow::AnalysisDone done) {
            analysedTasks << task;
            pending = std::move(done);
        };
        // The dismiss callback only counts, so tests compare f.dismissed with the number of closes
        // they expect.
        panel = new QuickStartPanel(*f.dive.engine, services, [this] { ++f.dismissed; });
        panel->show();
        // The application list is read right after the first paint.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !panel->view()->flow().availableApps().isEmpty(); }));
    }
    // panel is a QPointer, so if the panel was already deleted data() is null and the delete does
    // nothing.
    ~Harness() { delete panel.data(); }

    QuickStartView &view() { return *panel->view(); }
    QuickStartFlow &flow() { return panel->view()->flow(); }
    // Resolves the analysis held in pending, then runs one event turn so the view can show the
    // approval or the form.
    void answer(std::optional<AITaskAnalyzer::AnalysisResult> result) {
        ASSERT_TRUE(pending);
        // The callback is moved out and pending is cleared before the call. That way a call that
        // starts another analysis can store a new callback without it being wiped. Setting nullptr
        // also leaves the moved-from function definitely empty.
        auto done = std::move(pending);
        pending = nullptr;
        done(std::move(result));
        QApplication::processEvents();
    }
    // keyClicks appends to any text already there: typing "   " and then "Plan the week" leaves "
    // Plan the week".
    void typeGoal(const QString &text) {
        view().goalField()->setFocus();
        QTest::keyClicks(view().goalField(), text);
    }
    // Linear search by chip name. It returns null when no chip matches, and callers dereference
    // the result directly, so the name must exist.
    QuickBlockChip *chip(const QString &name) {
        for (QuickBlockChip *c : view().quickBlockChips())
            if (c->name() == name)
                return c;
        return nullptr;
    }

    // Declared first, so it is built before the fixture and the panel and destroyed after them. It
    // stays in force for the harness's whole life.
    Motion::ImmediateScope immediate;
    QuickStartFixture f{QuickStartFixture::Options{.withAccount = false}};
    // A QPointer, so it reads null rather than dangling if the panel is deleted elsewhere.
    QPointer<QuickStartPanel> panel;
    QStringList analysedTasks;
    // Empty until the panel asks for an analysis; answer() asserts that it is set.
    QuickStartFlow::AnalysisDone pending;
};

// Builds a custom saved session with placeholder app ids and domains. For example, 2 apps and 3
// domains give the "5 blocked" detail checked in SavedSessionCardsShowTheirFactsAndStartAtOnce.
DiveMode savedSession(const char *name, qint64 minutes, int apps, int domains) {
    DiveMode mode;
    mode.id = QUuid::createUuid();
    mode.name = QLatin1String(name);
    mode.icon = QStringLiteral("pencil");
    mode.durationMinutes = minutes;
    mode.tabLimit = 6;
    mode.depth = DepthLevel::surface;
    for (int i = 0; i < apps; ++i)
        mode.blockedAppBundleIDs << QStringLiteral("org.example.a%1").arg(i);
    for (int i = 0; i < domains; ++i)
        mode.blockedDomains << QStringLiteral("d%1.example").arg(i);
    mode.isCustom = true;
    return mode;
}

// Gives a widget's rectangle in panel coordinates. This lets positions be compared before and
// after the inner form scrolls.
QRect inPanel(QWidget *widget, QWidget *panel) {
    return QRect(widget->mapTo(panel, QPoint(0, 0)), widget->size());
}

} // namespace

TEST(QuickStartPanelWindow, IsAFramelessPanelAboveOthersThatTakesItsLaidOutHeightUpToSixHundred) {
    Harness h;
    QuickStartPanel &panel = *h.panel;
    EXPECT_TRUE(panel.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
    // The mask keeps only the window-type bits, so this checks that the type is exactly Qt::Tool,
    // whatever other flag bits are set.
    EXPECT_EQ((panel.windowFlags() & Qt::WindowType_Mask), Qt::Tool);
    EXPECT_EQ(panel.cornerRadius(), 16);
    EXPECT_EQ(panel.minimumSize(), QSize(420, 400));
    EXPECT_EQ(panel.maximumSize(), QSize(420, 600));
    EXPECT_EQ(panel.size(), QSize(420, 400)); // AI mode by default: the form needs less than the least height
    // Three event turns let the mode change relayout the form and then resize the window. The
    // height checks below rely on that happening.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    const auto scrollRange = [&] { return h.view().scrollArea()->verticalScrollBar()->maximum(); };

    // Manual mode: measured from the laid-out form, not counted; the app search is in view without scrolling down.
    h.flow().setUseAI(false);
    settle();
    EXPECT_EQ(panel.height(), h.view().measuredHeight());
    EXPECT_GT(panel.height(), 400);
    EXPECT_LE(panel.height(), 600);
    const QRect search = inPanel(h.view().searchField(), &panel);
    const QRect scroll = inPanel(h.view().scrollArea()->viewport(), &panel);
    // The search field's bottom edge lies inside the viewport, so it is visible with the scroll at
    // its start.
    EXPECT_LE(search.bottom(), scroll.bottom());
    h.flow().setShowAdvancedOptions(true); // far more than fits: the window stops at 600 and the form scrolls
    settle();
    EXPECT_EQ(panel.height(), 600);
    EXPECT_GT(scrollRange(), 0);
    // Returning to AI mode must shrink back to the minimum and leave nothing to scroll, even with
    // advanced options still switched on in the flow.
    h.flow().setUseAI(true);
    settle();
    EXPECT_EQ(panel.height(), 400);
    EXPECT_EQ(scrollRange(), 0);
}

TEST(QuickStartPanelWindow, HeaderAndFooterStayWhileTheFormScrollsSoDiveInIsAlwaysReachable) {
    Harness h;
    // A goal is typed so that Dive In is enabled for the click at the end. The search text "e"
    // adds result rows, which makes the form taller.
    h.typeGoal(QStringLiteral("Essay"));
    h.flow().setUseAI(false);
    h.flow().setShowAdvancedOptions(true);
    h.view().searchField()->setText(QStringLiteral("e"));
    QApplication::processEvents();
    QuickStartPanel &panel = *h.panel;
    ASSERT_EQ(panel.height(), 600);

    QScrollBar *bar = h.view().scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0); // the middle is taller than its room
    const QRect panelRect = panel.rect();
    const QRect dive = inPanel(h.view().diveButton(), &panel);
    const QRect close = inPanel(h.view().closeButton(), &panel);
    EXPECT_TRUE(panelRect.contains(dive)) << dive.y() << " " << dive.height();
    EXPECT_TRUE(panelRect.contains(close));
    // The top, middle and end of the scroll range. At each, the footer button and the close button
    // must keep the panel positions taken before scrolling.
    for (const int value : {0, bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(value);
        QApplication::processEvents();
        EXPECT_EQ(inPanel(h.view().diveButton(), &panel), dive);
        EXPECT_EQ(inPanel(h.view().closeButton(), &panel), close);
        EXPECT_TRUE(h.view().diveButton()->isVisible());
        EXPECT_TRUE(h.view().diveButton()->isEnabled());
    }
    // In manual mode the click starts the dive directly, with no analysis, and closes the panel
    // once.
    h.view().diveButton()->click();
    EXPECT_TRUE(h.f.session());
    EXPECT_EQ(h.f.dismissed, 1);
}

TEST(QuickStartPanelWindow, SearchResultsInManualModeAreScrolledIntoView) {
    Harness h;
    h.typeGoal(QStringLiteral("Essay"));
    h.flow().setUseAI(false);
    h.flow().setShowAdvancedOptions(true); // the form is taller than the panel
    QApplication::processEvents();
    // The scroll is reset to the top before typing, so any scrolling seen afterwards comes from
    // the view reacting to the search.
    h.view().scrollArea()->verticalScrollBar()->setValue(0);
    h.view().searchField()->setFocus();
    // The match ignores case: "s" finds the same six apps as "S" in
    // SearchRowsSelectAppsIntoChipsThatTheirCrossRemoves, since each of those names contains an s
    // or an S.
    QTest::keyClicks(h.view().searchField(), QStringLiteral("s"));
    for (int turn = 0; turn < 5; ++turn) // the panel grows, the rows are laid out, then the scroll
        QApplication::processEvents();
    const QList<AppSearchRow *> rows = h.view().searchRows();
    ASSERT_EQ(rows.size(), 6);
    QWidget *viewport = h.view().scrollArea()->viewport();
    const QRect shown = viewport->rect();
    const QRect last(rows.last()->mapTo(viewport, QPoint()), rows.last()->size());
    const QRect field(h.view().searchField()->mapTo(viewport, QPoint()), h.view().searchField()->size());
    EXPECT_TRUE(shown.contains(last)) << "last result at " << last.y() << ".." << last.bottom() << " of "
                                      << shown.height();
    EXPECT_TRUE(shown.contains(field));
}

TEST(QuickStartView, DiveInDuringARunningDiveSaysSoAndShowsTheDive) {
    Harness h;
    // A dive is already running before the panel's Dive In is pressed.
    h.f.dive.start(DiveMode::quickDip(), QStringLiteral("Running"));
    h.typeGoal(QStringLiteral("Essay"));
    h.flow().setUseAI(false);
    EXPECT_FALSE(h.view().findChild<ElidedLabel *>(QStringLiteral("runningDiveNote"))->isVisible());
    // The first press does not dismiss the panel. It shows the running-dive note and turns the
    // button into "Show Dive".
    h.view().diveButton()->click();
    EXPECT_EQ(h.f.dismissed, 0);
    auto *note = h.view().findChild<ElidedLabel *>(QStringLiteral("runningDiveNote"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("A dive is running."));
    EXPECT_EQ(h.view().diveButton()->accessibleName(), QStringLiteral("Show Dive"));
    EXPECT_TRUE(h.view().diveButton()->isEnabled());
    // The second press dismisses the panel. The session keeps the anchor "Running", so no new dive
    // replaced the running one.
    h.view().diveButton()->click();
    EXPECT_EQ(h.f.dismissed, 1);
    EXPECT_EQ(h.f.session()->anchor, QStringLiteral("Running"));
}

TEST(QuickStartView, CloseButtonAndEscapeDismissWhileTheFormShows) {
    Harness h;
    h.view().closeButton()->click();
    EXPECT_EQ(h.f.dismissed, 1);
    // The close button has just dismissed once. The window is activated again so that the Escape
    // key event reaches the goal field.
    h.panel->activateWindow();
    h.view().goalField()->setFocus();
    QTest::keyClick(h.view().goalField(), Qt::Key_Escape);
    EXPECT_EQ(h.f.dismissed, 2);

    // On the approval the key does nothing.
    h.typeGoal(QStringLiteral("Read"));
    // The harness starts in AI mode, so this asks for an analysis. answer(std::nullopt) then gives
    // an empty result, and the approval still appears.
    h.flow().startSession();
    h.answer(std::nullopt);
    ASSERT_TRUE(h.view().approvalView());
    QTest::keyClick(h.view().approvalView(), Qt::Key_Escape);
    EXPECT_EQ(h.f.dismissed, 2);
}

TEST(QuickStartView, TheGoalTakesFocusAndReturnSubmitsWhileShiftReturnBreaksTheLine) {
    Harness h;
    // The goal has the focus as soon as the panel opens, with no click needed.
    EXPECT_TRUE(h.flow().isGoalFocused());
    EXPECT_EQ(h.panel->focusWidget(), h.view().goalField());
    h.flow().setUseAI(false);
    QTest::keyClicks(h.view().goalField(), QStringLiteral("Line one"));
    // Shift+Return inserts a line break in the goal; the plain Return below submits.
    QTest::keyClick(h.view().goalField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(h.view().goalField(), QStringLiteral("two"));
    EXPECT_EQ(h.flow().goal(), QStringLiteral("Line one\ntwo"));
    EXPECT_FALSE(h.f.session());
    // In manual mode a plain Return starts the dive at once, and the whole two-line goal becomes
    // the session's anchor.
    QTest::keyClick(h.view().goalField(), Qt::Key_Return);
    ASSERT_TRUE(h.f.session());
    EXPECT_EQ(h.f.session()->anchor, QStringLiteral("Line one\ntwo"));
    EXPECT_EQ(h.f.dismissed, 1);
}

TEST(QuickStartView, DiveInIsEnabledByTheRuleAndShowsTheAnalysisWhileItRuns) {
    Harness h;
    PlainButton *dive = h.view().diveButton();
    EXPECT_FALSE(dive->isEnabled());
    EXPECT_EQ(h.view().diveButtonText(), QStringLiteral("Dive In"));
    // A goal of spaces only still counts as empty, so the button stays disabled and shows the
    // hint.
    h.typeGoal(QStringLiteral("   "));
    EXPECT_FALSE(dive->isEnabled());
    EXPECT_EQ(dive->toolTip(), QStringLiteral("Type what you will work on first"));
    h.typeGoal(QStringLiteral("Plan the week"));
    EXPECT_TRUE(dive->isEnabled());
    EXPECT_EQ(dive->toolTip(), QString());
    // In AI mode the click starts an analysis rather than a dive. The button stays disabled, with
    // a spinner, until the answer arrives.
    dive->click();
    EXPECT_EQ(h.analysedTasks, QStringList{QStringLiteral("   Plan the week")});
    EXPECT_FALSE(dive->isEnabled());
    EXPECT_EQ(dive->toolTip(), QStringLiteral("Wait while the task is analysed"));
    EXPECT_TRUE(h.view().diveButtonShowsSpinner());
    EXPECT_EQ(h.view().diveButtonText(), QStringLiteral("Analyzing..."));
    // Return in a field while it runs starts nothing more.
    QTest::keyClick(h.view().goalField(), Qt::Key_Return);
    EXPECT_EQ(h.analysedTasks.size(), 1);
    h.answer(std::nullopt);
    EXPECT_FALSE(h.view().diveButtonShowsSpinner());
    ASSERT_TRUE(h.view().approvalView());
    // Return on the approval, as the panel opened it, presses none of its buttons.
    QWidget *focused = QApplication::focusWidget();
    // Sends Return to whatever has the focus, or to the panel if nothing has it.
    QTest::keyClick(focused ? focused : h.panel.data(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(h.view().approvalView()) << (focused ? focused->metaObject()->className() : "no focus");
    EXPECT_FALSE(h.f.session());
    QApplication::processEvents();
    // The panel's height follows the measured height of the approval's content.
    EXPECT_EQ(h.panel->height(), h.view().measuredHeight());
}

TEST(QuickStartView, ModeSwitchHidesTheManualPartsAndKeepsThem) {
    Harness h;
    EXPECT_TRUE(h.view().aiModeButton()->isSelected());
    EXPECT_FALSE(h.view().manualSection()->isVisible());
    EXPECT_FALSE(h.view().advancedToggle()->isVisible());
    EXPECT_EQ(h.view().modeHintText(), QStringLiteral("AI suggests what to block based on your goal"));

    // The mode buttons are clicked through their inner button, as a user would click them.
    h.view().manualModeButton()->button()->click();
    EXPECT_FALSE(h.flow().useAI());
    EXPECT_TRUE(h.view().manualModeButton()->isSelected());
    EXPECT_TRUE(h.view().manualSection()->isVisible());
    EXPECT_EQ(h.view().advancedToggleText(), QStringLiteral("Advanced"));
    // Advanced options are opened here so that the next steps can check they survive a trip
    // through AI mode.
    h.view().advancedToggle()->click();
    EXPECT_EQ(h.view().advancedToggleText(), QStringLiteral("Simple"));
    EXPECT_TRUE(h.view().advancedCard()->isVisible());

    // AI mode hides the advanced card but keeps its open state; going back to manual mode shows
    // the card again without another toggle.
    h.view().aiModeButton()->button()->click();
    EXPECT_FALSE(h.view().advancedCard()->isVisible());
    EXPECT_FALSE(h.view().advancedToggle()->isVisible());
    h.view().manualModeButton()->button()->click();
    EXPECT_TRUE(h.view().advancedCard()->isVisible());
}

TEST(QuickStartView, ListModeRowChipsAndHintsFollowTheListMode) {
    Harness h;
    h.flow().setUseAI(false);
    EXPECT_EQ(h.view().listModeText(), QStringLiteral("Block Apps"));
    EXPECT_EQ(h.view().listModeSymbol(), QStringLiteral("xmark.shield"));
    // Social and Video start selected and News does not; the check symbols below tell the two
    // states apart.
    EXPECT_TRUE(h.chip(QStringLiteral("Social"))->isSelected());
    EXPECT_TRUE(h.chip(QStringLiteral("Video"))->isSelected());
    EXPECT_FALSE(h.chip(QStringLiteral("News"))->isSelected());
    EXPECT_EQ(h.chip(QStringLiteral("News"))->checkSymbol(), QStringLiteral("circle"));

    h.chip(QStringLiteral("News"))->button()->click();
    EXPECT_TRUE(h.flow().isGroupingSelected(QStringLiteral("News")));
    EXPECT_EQ(h.chip(QStringLiteral("News"))->checkSymbol(), QStringLiteral("checkmark.circle.fill"));
    // News is now selected too, so one click on each of the three chips clears every selection.
    // With none left, the block hint appears.
    for (const char *name : {"Social", "Video", "News"})
        h.chip(QLatin1String(name))->button()->click();
    EXPECT_EQ(h.view().selectionHintText(), QStringLiteral("Select sites or apps to block"));

    // Switching to the allow list changes the row's text, symbol, search placeholder and hints
    // together.
    h.view().listModeSwitch()->click();
    EXPECT_TRUE(h.flow().useAllowList());
    EXPECT_EQ(h.view().listModeText(), QStringLiteral("Allow Only"));
    EXPECT_EQ(h.view().listModeSymbol(), QStringLiteral("checkmark.shield"));
    EXPECT_EQ(h.view().searchField()->placeholderText(), QStringLiteral("Search apps to allow..."));
    EXPECT_EQ(h.view().selectionHintText(), QStringLiteral("Select at least one app to allow"));
    EXPECT_EQ(h.view().modeHintText(), QStringLiteral("Only these apps allowed, everything else blocked"));
}

TEST(QuickStartView, SearchRowsSelectAppsIntoChipsThatTheirCrossRemoves) {
    Harness h;
    h.flow().setUseAI(false);
    EXPECT_TRUE(h.view().searchRows().isEmpty());
    EXPECT_FALSE(h.view().clearSearchButton()->isVisible());
    // Typing "S" matches these six names regardless of case; "Discord" matches through its
    // lowercase s. The expected list is in alphabetical order.
    QTest::keyClicks(h.view().searchField(), QStringLiteral("S"));
    const QList<AppSearchRow *> rows = h.view().searchRows();
    QStringList names;
    for (AppSearchRow *row : rows)
        names << row->app().name;
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Discord"), QStringLiteral("Files"), QStringLiteral("Settings"),
                           QStringLiteral("Slack"), QStringLiteral("Spotify"), QStringLiteral("Visual Studio Code")}));
    EXPECT_EQ(rows.constFirst()->categoryLabel()->text(), QStringLiteral("communication"));
    EXPECT_TRUE(h.view().clearSearchButton()->isVisible());

    // Row 3 in that order is Slack. Selection stores the app's bundle id, not its shown name.
    rows[3]->button()->click(); // Slack
    QApplication::processEvents();
    EXPECT_EQ(h.flow().selectedApps(), QStringList{QStringLiteral("com.tinyspeck.slackmacgap")});
    // The rows are fetched again rather than reusing the old list, and row 3 must now show as
    // selected.
    EXPECT_TRUE(h.view().searchRows()[3]->isSelected());
    EXPECT_EQ(h.view().searchField()->text(), QStringLiteral("S")); // the search stays
    ASSERT_EQ(h.view().selectedChips().size(), 1);
    SelectedAppChip *chip = h.view().selectedChips().constFirst();
    EXPECT_EQ(chip->chip()->shownText(), QStringLiteral("Slack"));

    // Only the cross removes it.
    QTest::mouseClick(chip->chip(), Qt::LeftButton, {}, QPoint(4, chip->chip()->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(h.flow().selectedApps().size(), 1);
    // A click at the centre of trailingRect hits the cross and removes Slack from the flow and its
    // chip from the view.
    QTest::mouseClick(chip->chip(), Qt::LeftButton, {}, chip->chip()->trailingRect().center().toPoint());
    QApplication::processEvents();
    EXPECT_TRUE(h.flow().selectedApps().isEmpty());
    EXPECT_TRUE(h.view().selectedChips().isEmpty());

    // A search with no matching app shows the "no apps found" state; the clear button then empties
    // both the text and the rows.
    h.view().searchField()->setText(QStringLiteral("photoshop"));
    EXPECT_TRUE(h.view().showsNoAppsFound());
    h.view().clearSearchButton()->click();
    EXPECT_EQ(h.flow().appSearchText(), QString());
    EXPECT_TRUE(h.view().searchRows().isEmpty());
}

TEST(QuickStartView, AdvancedOptionsEditTheFlowAndDomainChipsUseTheCompactFlowLayout) {
    Harness h;
    h.flow().setUseAI(false);
    h.flow().setShowAdvancedOptions(true);
    QuickAdvancedOptions &options = *h.view().advancedOptions();
    // With the default depth the caption describes a delay before surfacing; choosing abyss
    // switches it to the committed wording.
    EXPECT_EQ(options.depthCaption(), QStringLiteral("30 second delay to surface"));
    options.depthButton(DepthLevel::abyss)->click();
    EXPECT_EQ(h.flow().selectedDepth(), DepthLevel::abyss);
    EXPECT_EQ(options.depthCaption(), QStringLiteral("Committed dive - no early surfacing"));
    // The slider writes the tab limit into the flow and the label shows the same number.
    options.tabLimitSlider()->setValue(7);
    EXPECT_EQ(h.flow().tabLimit(), 7);
    EXPECT_EQ(options.tabLimitText(), QStringLiteral("7"));
    EXPECT_EQ(options.reactiveCaption(), QStringLiteral("Only your manual config used"));
    options.reactiveSwitch()->click();
    EXPECT_TRUE(h.flow().aiReactiveFocusEnabled());
    EXPECT_EQ(options.reactiveCaption(), QStringLiteral("AI suggests additional blocks based on task"));

    EXPECT_FALSE(options.addDomainButton()->isEnabled());
    EXPECT_FALSE(options.domainChipBox()->isVisible());
    // The domain is trimmed and lowercased when added: " Lichess.ORG " becomes "lichess.org".
    QTest::keyClicks(options.domainField(), QStringLiteral(" Lichess.ORG "));
    EXPECT_TRUE(options.addDomainButton()->isEnabled());
    // Return submits the panel (the goal is empty: nothing starts) and never adds the domain.
    QTest::keyClick(options.domainField(), Qt::Key_Return);
    // Return in the domain field goes to the panel's submit. With an empty goal nothing starts,
    // and the domain is not added either.
    EXPECT_TRUE(h.flow().blockedDomains().isEmpty());
    // Adding clears the field, which disables the add button again.
    options.addDomainButton()->click();
    EXPECT_EQ(options.chipTexts(), QStringList{QStringLiteral("lichess.org")});
    EXPECT_EQ(options.domainField()->text(), QString());
    EXPECT_FALSE(options.addDomainButton()->isEnabled());
    // Domains can also be added through the flow alone; their chips keep the order in which they
    // were added.
    for (const char *d : {"a.example", "bb.example"}) {
        h.flow().setNewDomain(QLatin1String(d));
        h.flow().addDomain();
    }
    EXPECT_EQ(options.chipTexts(),
              (QStringList{QStringLiteral("lichess.org"), QStringLiteral("a.example"), QStringLiteral("bb.example")}));

    FlowLayout *chips = options.domainChips();
    EXPECT_EQ(chips->reportedWidth(), flow::ReportedWidth::widestRow);
    EXPECT_EQ(chips->flowSpacing(), 4);
    QApplication::processEvents();
    // The chips sit where the compact arrangement puts them for the box's width.
    QList<QSizeF> sizes;
    for (int i = 0; i < chips->count(); ++i)
        sizes << QSizeF(chips->itemAt(i)->sizeHint());
    // Recomputes the expected layout from the same item sizes, box width, spacing 4 and width
    // policy that the layout uses. Each chip's top-left corner must then equal the computed
    // position.
    const flow::Arrangement expected =
        flow::arrange(sizes, options.domainChipBox()->width(), 4, flow::ReportedWidth::widestRow);
    for (int i = 0; i < chips->count(); ++i)
        EXPECT_EQ(chips->itemAt(i)->geometry().topLeft(), expected.positions[i].toPoint()) << i;

    // Removing a chip by its cross.
    auto *first = qobject_cast<Chip *>(chips->itemAt(0)->widget());
    ASSERT_TRUE(first);
    // Clicking the first chip's cross removes lichess.org and leaves the other two in order.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->trailingRect().center().toPoint());
    QApplication::processEvents();
    EXPECT_EQ(h.flow().blockedDomains(), (QStringList{QStringLiteral("a.example"), QStringLiteral("bb.example")}));
}

TEST(QuickStartView, SavedSessionCardsShowTheirFactsAndStartAtOnce) {
    // The first session lists 2 apps and 3 domains, so its card says "5 blocked". The second has
    // none, so its card shows only its length.
    Harness h({savedSession("Deep writing", 45, 2, 3), savedSession("Open", 0, 0, 0)});
    QuickSavedSessionsSection &section = *h.view().savedSessions();
    EXPECT_TRUE(section.isVisible());
    EXPECT_EQ(section.countText(), QStringLiteral("(2)"));
    EXPECT_EQ(section.chevronSymbol(), QStringLiteral("chevron.up"));
    ASSERT_EQ(section.cards().size(), 2);
    EXPECT_EQ(section.cards()[0]->detailTexts(),
              (QStringList{QStringLiteral("45m"), QStringLiteral("•"), QStringLiteral("5 blocked")}));
    EXPECT_EQ(section.cards()[1]->detailTexts(), QStringList{QStringLiteral("0m")});
    QApplication::processEvents();
    const int expanded = h.panel->height();
    EXPECT_EQ(expanded, h.view().measuredHeight());
    // The expanded sections still fit within the panel, so there is nothing to scroll.
    EXPECT_EQ(h.view().scrollArea()->verticalScrollBar()->maximum(), 0); // everything in view

    QuickSavedSessionCard *card = section.cards()[0];
    EXPECT_FALSE(card->showsPlaySymbol());
    // The play symbol appears only while the card is hovered, and goes again when the hover ends.
    card->button()->hover()->setHovered(true);
    EXPECT_TRUE(card->showsPlaySymbol());
    card->button()->hover()->setHovered(false);
    EXPECT_FALSE(card->showsPlaySymbol());

    // Collapsing the grid lowers the window to the new measured height. The second click reopens
    // it so the card can be pressed.
    section.header()->click();
    EXPECT_FALSE(section.isGridShown());
    EXPECT_EQ(section.chevronSymbol(), QStringLiteral("chevron.down"));
    QApplication::processEvents();
    EXPECT_LT(h.panel->height(), expanded);
    EXPECT_EQ(h.panel->height(), h.view().measuredHeight());
    section.header()->click();

    // A card starts its session at once, with no approval. The anchor is the session's name, and
    // the panel is dismissed.
    section.cards()[0]->button()->click();
    ASSERT_TRUE(h.f.session());
    EXPECT_EQ(h.f.session()->anchor, QStringLiteral("Deep writing"));
    EXPECT_EQ(h.f.dismissed, 1);
}

TEST(QuickStartView, DurationMenuListsEveryLengthAndSetsTheChoice) {
    Harness h;
    EXPECT_EQ(h.view().durationText(), QStringLiteral("1 hour"));
    h.view().durationButton()->click();
    QMenu *menu = h.view().findChild<QMenu *>(QStringLiteral("durationChoices"));
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("15 minutes"), QStringLiteral("30 minutes"),
                                   QStringLiteral("45 minutes"), QStringLiteral("1 hour"), QStringLiteral("1.5 hours"),
                                   QStringLiteral("2 hours"), QStringLiteral("3 hours"), QStringLiteral("4 hours")}));
    // The entry at index 3, "1 hour", is the default and starts checked.
    EXPECT_TRUE(menu->actions()[3]->isChecked());
    // Over the dark panel the list is dark too, and it reads as one choice: picking one unpicks the other.
    EXPECT_TRUE(theme::isDark(menu));
    ASSERT_TRUE(menu->actions()[3]->actionGroup());
    EXPECT_TRUE(menu->actions()[3]->actionGroup()->isExclusive());
    // Triggering index 4 ("1.5 hours") unchecks index 3, because the group is exclusive.
    menu->actions()[4]->trigger();
    EXPECT_FALSE(menu->actions()[3]->isChecked());
    // The menu is closed by hand, since trigger() alone does not close it.
    menu->close();
    EXPECT_EQ(h.flow().duration(), SessionDuration::ninetyMinutes);
    EXPECT_EQ(h.view().durationText(), QStringLiteral("1.5 hours"));
}

TEST(QuickStartView, TheDurationMenuOpensOnTheCurrentLengthAndTheArrowsMoveFromThere) {
    Harness h;
    h.view().durationButton()->click();
    auto *menu = h.view().findChild<QMenu *>(QStringLiteral("durationChoices"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    ASSERT_NE(menu->activeAction(), nullptr);
    // The menu opens with the current length, "1 hour" (index 3), already active.
    EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("1 hour"));
    QTest::keyClick(menu, Qt::Key_Up);
    ASSERT_NE(menu->activeAction(), nullptr);
    // Up moves to index 2, "45 minutes". Two Downs then reach index 4, "1.5 hours", and Return
    // picks it, which sets ninetyMinutes.
    EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("45 minutes")) << "not the last entry";
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(h.flow().duration(), SessionDuration::ninetyMinutes);
}

TEST(QuickStartView, TheApprovalEditsThePanelsListsGoesBackAndDives) {
    Harness h;
    h.typeGoal(QStringLiteral("Write the report"));
    h.view().diveButton()->click();
    AITaskAnalyzer::AnalysisResult result;
    result.allowedApps = {QStringLiteral("com.microsoft.VSCode"), QStringLiteral("org.gnome.TextEditor")};
    result.blockedDomains = {QStringLiteral("reddit.com")};
    result.reasoning = QStringLiteral("Writing needs the editor");
    // The answer allows two apps and blocks one domain; the approval then replaces the form.
    h.answer(result);

    MainWindowApprovalView *approval = h.view().approvalView();
    ASSERT_TRUE(approval);
    EXPECT_FALSE(h.view().form()->isVisible());
    EXPECT_EQ(approval->taskText(), QStringLiteral("Write the report"));
    EXPECT_EQ(approval->reasoningText(), QStringLiteral("Writing needs the editor"));
    EXPECT_EQ(approval->allowedHeader(), QStringLiteral("Allowed (2)"));
    EXPECT_EQ(approval->footerTexts(),
              (QStringList{QStringLiteral("60 min"), QStringLiteral("Shallow"), QStringLiteral("10 tabs")}));
    QApplication::processEvents();
    // As tall as the approval screen's content: "Dive In" sits at the bottom, no empty band above it.
    EXPECT_EQ(h.panel->height(), h.view().measuredHeight());
    EXPECT_LT(h.panel->height(), 560);

    // Moving Text Editor to the blocked column writes into the panel's lists.
    const QStringList allowed = approval->allowedColumn();
    // The column does not follow the result's order: Text Editor is first even though the result
    // lists VS Code first.
    ASSERT_EQ(allowed.indexOf(QStringLiteral("Text Editor")), 0);
    // Tapping an allowed row moves that app to the blocked side. Allowed drops to one app and Text
    // Editor becomes the last blocked app.
    approval->tapAllowedRow(0);
    QApplication::processEvents();
    EXPECT_EQ(h.flow().aiAllowedApps().size(), 1);
    EXPECT_EQ(h.flow().aiBlockedApps().constLast().appId, QStringLiteral("org.gnome.TextEditor"));

    // Back keeps everything; the form shows again.
    approval->backButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(h.view().approvalView());
    EXPECT_TRUE(h.view().form()->isVisible());
    EXPECT_EQ(h.flow().goal(), QStringLiteral("Write the report"));
    EXPECT_EQ(h.panel->height(), 400);
    EXPECT_EQ(h.flow().aiAllowedApps().size(), 1);

    // A new analysis shows the approval again; its Dive In starts the edited dive and closes the panel.
    h.view().diveButton()->click();
    h.answer(result);
    ASSERT_TRUE(h.view().approvalView());
    // After the new answer, row 0 is Text Editor again, and tapping it moves it to the blocked
    // side once more.
    h.view().approvalView()->tapAllowedRow(0); // Text Editor again
    QApplication::processEvents();
    h.view().approvalView()->diveButton()->click();
    ASSERT_TRUE(h.f.session());
    EXPECT_EQ(h.f.session()->mode.name, QStringLiteral("AI Focus"));
    // The started dive is named "AI Focus", and the engine's app blocker now blocks Text Editor.
    EXPECT_TRUE(h.f.dive.engine->appBlocker().blockedBundleIDs().contains(QStringLiteral("org.gnome.TextEditor")));
    EXPECT_EQ(h.f.dismissed, 1);
}

TEST(QuickStartPanelWindow, OpeningTakesTheModeAndSavedSessionsAtOnceAndTheAppListRightAfterTheFirstPaint) {
    // Built without Harness, so that installedApps can count its reads and the panel can be
    // checked before any paint.
    Motion::ImmediateScope immediate;
    QuickStartFixture f{QuickStartFixture::Options{.withAccount = false}};
    // Manual mode becomes the default for this opening, and one saved session is stored before the
    // panel exists.
    f.hotKeys.setUseAIByDefault(false);
    f.savedStore.save({savedSession("One", 25, 0, 0)});
    int reads = 0;
    QuickStartFlow::Services services;
    services.hotKeys = &f.hotKeys;
    services.installedApps = [&] {
        ++reads;
        return f.installed;
    };
    services.loadSavedSessions = [&] { return f.savedStore.load(); };
    QuickStartPanel panel(*f.dive.engine, services, [] {});
    // The panel lives on the stack, so it must not delete itself when closed.
    panel.setAttribute(Qt::WA_DeleteOnClose, false);
    panel.show();
    // Before any paint: manual mode and the saved sessions already size the window.
    EXPECT_FALSE(panel.view()->flow().useAI());
    EXPECT_EQ(panel.height(), 600); // 580 + 96, within the window's limit
    // No read has happened yet, because the app list is read only after the first paint.
    EXPECT_EQ(reads, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads == 1; }));
    EXPECT_EQ(panel.view()->flow().availableApps().size(), f.installed.size());
    // A further wait must not bring a second read.
    QTest::qWait(50);
    EXPECT_EQ(reads, 1); // once per opening
}

// By keyboard alone

namespace {

// A shown, active panel in manual mode with a goal, so "Dive In" takes the focus too.
struct KeyHarness : Harness {
    // Activates the window and waits until it is active, so that key events reach the panel. The
    // typed goal lets Dive In take the focus.
    KeyHarness() {
        panel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel));
        typeGoal(QStringLiteral("Essay"));
        flow().setUseAI(false);
        QApplication::processEvents();
    }
    // The field gets the focus first, so the typed text goes to the search rather than to whatever
    // had the focus before.
    void search(const QString &text) {
        view().searchField()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(view().searchField(), text);
        QApplication::processEvents();
    }
    // Sends the key to whichever widget has the focus, so each step follows the panel's own focus
    // moves. One event turn follows.
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    // The row the keyboard is on, -1 when it is on none.
    int focusedRow() {
        const QList<AppSearchRow *> rows = view().searchRows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i]->button()->hasFocus())
                return i;
        return -1;
    }
};

} // namespace

TEST(QuickStartKeys, FoundAppsAreReachedByDownAndMovedThroughWithTheRowKeys) {
    KeyHarness h;
    h.search(QStringLiteral("S"));
    ASSERT_EQ(h.view().searchRows().size(), 6);
    EXPECT_EQ(h.focusedRow(), -1);

    h.key(Qt::Key_Down);
    ASSERT_EQ(h.focusedRow(), 0);
    EXPECT_TRUE(h.view().searchRows()[0]->button()->showsFocusRing());
    // One key press with its modifiers, and the row that must have the focus afterwards.
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    // Each keypad variant must move the focus the same way as the plain key. Down on the last row
    // stays there.
    const QList<Step> steps = {
        {Qt::Key_Down, {}, 1},
        {Qt::Key_End, {}, 5},
        {Qt::Key_Down, {}, 5}, // the last row keeps it
        {Qt::Key_Up, Qt::KeypadModifier, 4},
        {Qt::Key_Home, Qt::KeypadModifier, 0},
        {Qt::Key_Down, Qt::KeypadModifier, 1},
        {Qt::Key_End, Qt::KeypadModifier, 5},
        {Qt::Key_Home, {}, 0},
    };
    for (const Step &step : steps) {
        h.key(step.key, step.modifiers);
        EXPECT_EQ(h.focusedRow(), step.row) << "key " << step.key;
        EXPECT_TRUE(h.view().searchRows().value(h.focusedRow())->button()->showsFocusRing());
    }
    // Up on the first row goes back to the search, its text kept.
    h.key(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), h.view().searchField());
    EXPECT_EQ(h.view().searchField()->selectedText(), QString());
    QTest::keyClicks(h.view().searchField(), QStringLiteral("l"));
    EXPECT_EQ(h.flow().appSearchText(), QStringLiteral("Sl"));
    // Home and End stay the field's own.
    h.key(Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), h.view().searchField());
    EXPECT_EQ(h.view().searchField()->cursorPosition(), 0);
}

TEST(QuickStartKeys, SpaceTogglesTheFocusedRowInPlaceAndTheKeyboardStaysOnIt) {
    KeyHarness h;
    h.search(QStringLiteral("Sla"));
    ASSERT_EQ(h.view().searchRows().size(), 1);
    AppSearchRow *slack = h.view().searchRows().constFirst();
    h.key(Qt::Key_Down);
    ASSERT_EQ(h.focusedRow(), 0);
    // Space toggles the app in place: Slack is selected, its chip appears, and the same row keeps
    // the focus and its focus ring.
    h.key(Qt::Key_Space);
    EXPECT_EQ(h.flow().selectedApps(), QStringList{QStringLiteral("com.tinyspeck.slackmacgap")});
    ASSERT_EQ(h.view().searchRows().constFirst(), slack) << "the row was made anew";
    EXPECT_TRUE(slack->isSelected());
    EXPECT_TRUE(slack->button()->hasFocus());
    EXPECT_TRUE(slack->button()->showsFocusRing());
    EXPECT_EQ(h.view().selectedChips().size(), 1);
    h.key(Qt::Key_Space);
    EXPECT_TRUE(h.flow().selectedApps().isEmpty());
    EXPECT_FALSE(slack->isSelected());
    EXPECT_TRUE(slack->button()->hasFocus());

    // Return in the search field keeps its submit: the dive starts.
    h.key(Qt::Key_Up);
    ASSERT_EQ(QApplication::focusWidget(), h.view().searchField());
    h.key(Qt::Key_Return);
    ASSERT_TRUE(h.f.session());
    EXPECT_EQ(h.f.dismissed, 1);
}

TEST(QuickStartKeys, AnAlwaysAllowedRowIsPassedOver) {
    KeyHarness h;
    // Marks Discord as always allowed. In the "S" results it comes first, so the keys must pass
    // over it.
    h.f.dive.defaults.setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("com.hnc.Discord")); // in Settings
    h.search(QStringLiteral("S")); // Discord first
    ASSERT_TRUE(h.view().searchRows()[0]->isAlwaysAllowed());
    // Down from the field and Home both skip row 0 and land on row 1 (Files). Space then selects
    // its id, org.gnome.Nautilus.
    h.key(Qt::Key_Down);
    EXPECT_EQ(h.focusedRow(), 1);
    h.key(Qt::Key_Home);
    EXPECT_EQ(h.focusedRow(), 1);
    h.key(Qt::Key_Space);
    EXPECT_EQ(h.flow().selectedApps(), QStringList{QStringLiteral("org.gnome.Nautilus")});
}

TEST(QuickStartKeys, TabReadsThePanelAsDrawnFromTheCloseButtonThroughTheFoundApps) {
    KeyHarness h;
    h.search(QStringLiteral("Sl")); // Slack
    // Selecting Slack makes a selected-app chip and the clear button appear, so both join the tab
    // order.
    h.view().searchRows()[0]->button()->click();
    QApplication::processEvents();
    QuickStartView &v = h.view();
    // The expected order follows the drawn layout: header, goal and duration, mode, list mode and
    // chips, search and its results, the selected chip, then the footer.
    QList<QWidget *> expected{v.closeButton(),          v.goalField(),
                              v.durationButton(),       v.aiModeButton()->button(),
                              v.manualModeButton()->button(), v.listModeSwitch()};
    for (QuickBlockChip *chip : v.quickBlockChips())
        expected << chip->button();
    expected << v.searchField() << v.clearSearchButton() << v.searchRows()[0]->button()
             << v.selectedChips()[0]->chip() << v.advancedToggle() << v.diveButton();

    v.closeButton()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> visited{QApplication::focusWidget()};
    // The first widget already has the focus, so expected.size() - 1 Tabs visit the rest.
    for (qsizetype i = 1; i < expected.size(); ++i) {
        h.key(Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    EXPECT_EQ(visited, expected);
    h.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), v.closeButton()) << "round again from the top";
    // Shift+Tab from the close button wraps back to Dive In, the last widget in the order.
    h.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), v.diveButton());
}

TEST(QuickStartKeys, PlusKeepsTheKeyboardInTheDomainFieldAndTheSearchCrossGivesItBackToTheSearch) {
    KeyHarness h;
    h.flow().setShowAdvancedOptions(true);
    QApplication::processEvents();
    QuickAdvancedOptions &options = *h.view().advancedOptions();
    options.domainField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(options.domainField(), QStringLiteral("chess.com"));
    h.key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), options.addDomainButton());
    // Space on the add button adds "chess.com" and puts the focus back in the domain field, so
    // typing can go straight on.
    h.key(Qt::Key_Space);
    EXPECT_EQ(options.chipTexts(), QStringList{QStringLiteral("chess.com")});
    EXPECT_EQ(QApplication::focusWidget(), options.domainField());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("go.com"));
    EXPECT_EQ(options.domainField()->text(), QStringLiteral("go.com"));
    // The new chip sits above the field and comes before it.
    h.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("chess.com"));

    h.search(QStringLiteral("Sl"));
    h.key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), h.view().clearSearchButton());
    // Clearing the search with Space on its cross empties the text and puts the focus back in the
    // search field.
    h.key(Qt::Key_Space);
    EXPECT_EQ(h.flow().appSearchText(), QString());
    EXPECT_EQ(QApplication::focusWidget(), h.view().searchField());
}

TEST(QuickStartKeys, TheRowKeysLandOnRowsOutOfSightScrolledIntoView) {
    KeyHarness h;
    h.flow().setShowAdvancedOptions(true); // the form is taller than the panel
    QApplication::processEvents();
    h.search(QStringLiteral("S"));
    h.key(Qt::Key_Down);
    // The scroll is reset to the top after Down, so the view itself must bring the last row into
    // view when End moves to it.
    h.view().scrollArea()->verticalScrollBar()->setValue(0);
    h.key(Qt::Key_End);
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
    QWidget *viewport = h.view().scrollArea()->viewport();
    AppSearchRow *last = h.view().searchRows().constLast();
    ASSERT_TRUE(last->button()->hasFocus());
    const QRect at(last->mapTo(viewport, QPoint()), last->size());
    EXPECT_TRUE(viewport->rect().contains(at)) << at.y() << ".." << at.bottom() << " of " << viewport->height();
}

TEST(QuickStartKeys, EscapeAndTheCloseButtonCloseByTheUserAndAStartedDiveDoesNot) {
    KeyHarness h;
    // The spy counts closedByUser separately from the dismiss counter.
    QSignalSpy byUser(&h.view(), &QuickStartView::closedByUser);
    h.key(Qt::Key_Escape);
    EXPECT_EQ(byUser.count(), 1);
    EXPECT_EQ(h.f.dismissed, 1);
    h.view().closeButton()->setFocus(Qt::TabFocusReason);
    h.key(Qt::Key_Space);
    EXPECT_EQ(byUser.count(), 2);
    EXPECT_EQ(h.f.dismissed, 2);
    // Starting a dive dismisses the panel without emitting closedByUser, so the counts split:
    // three dismissals but two user closes.
    h.view().diveButton()->click();
    ASSERT_TRUE(h.f.session());
    EXPECT_EQ(h.f.dismissed, 3);
    EXPECT_EQ(byUser.count(), 2);
}

TEST(KeyboardHandBack, OnlyTheUsersOwnCloseGivesTheKeyboardBackAndOnlyOnce) {
    // The two constants stand for two different windows; only the fact that they differ matters
    // here.
    const quintptr checklist = 0x1400003, panel = 0x1600001;
    KeyboardHandBack keyboard;
    // Each closed() call ends what opened() started. After the first close, a second close returns
    // 0 until opened() is called again.
    keyboard.opened(checklist, panel);
    EXPECT_EQ(keyboard.closed(KeyboardHandBack::Close::escape), checklist);
    EXPECT_EQ(keyboard.closed(KeyboardHandBack::Close::escape), 0u) << "given back once";
    keyboard.opened(checklist, panel);
    // A close other than Escape returns 0 and still uses up the opening, so the Escape that
    // follows returns 0 too.
    EXPECT_EQ(keyboard.closed(KeyboardHandBack::Close::other), 0u);
    EXPECT_EQ(keyboard.closed(KeyboardHandBack::Close::escape), 0u);
    // When the window to give back is the panel itself, closing returns 0.
    keyboard.opened(panel, panel); // the panel itself was active: nothing to give back
    EXPECT_EQ(keyboard.closed(KeyboardHandBack::Close::escape), 0u);
}
