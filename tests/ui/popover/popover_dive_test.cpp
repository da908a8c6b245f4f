// One whole dive through the real popover widgets, offscreen, with the manual clock.

#include "popover_fixture.h"

#include "session/saved_sessions_store.h"
#include "support/settle.h"
#include "support/tab_order.h"
#include "ui/common/kit_button.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/stat_badge.h"
#include "ui/common/toggle_switch.h"
#include "ui/popover/active_dive_view.h"
#include "ui/popover/analyzing_view.h"
#include "ui/popover/app_column_view.h"
#include "ui/popover/dive_start_view.h"
#include "ui/popover/editable_approval_view.h"
#include "ui/popover/editable_blocked_domains_section.h"
#include "ui/popover/oxygen_tank_view.h"
#include "ui/popover/popover_window.h"
#include "ui/popover/session_summary_view.h"
#include "ui/popover/stat_row.h"
#include "ui/popover/surface_view.h"
#include "ui/popover/tray_popover_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using Screen = PopoverFlow::Screen;

namespace {

// The flow fixture with the real root in the popover window, shown offscreen, every animation immediate.
struct PopoverWidgets : PopoverFixture {
    PopoverWidgets() {
        auto *view = new TrayPopoverView(*flow, {saved,
                                                 defaults,
                                                 [this] { ++settingsOpened; },
                                                 [this] { ++quits; },
                                                 {[this] { ++oxygenShown; }, [this] { ++checklistToggled; }},
                                                 {}});
        root = view;
        window = std::make_unique<PopoverWindow>(view);
        window->showUnder(QRect(900, 0, 24, 24));
        test::settle(3);
    }

    template <class T> T *screen() const { return root->screenAs<T>(); }
    static void click(QAbstractButton *button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        test::settle(3);
    }
    static PlainButton *byName(const QList<PlainButton *> &buttons, const QString &name) {
        for (PlainButton *button : buttons) {
            if (button->accessibleName() == name)
                return button;
        }
        return nullptr;
    }

    Motion::ImmediateScope immediate;
    SavedSessionsStore saved{defaults};
    TrayPopoverView *root = nullptr;
    std::unique_ptr<PopoverWindow> window;
    int settingsOpened = 0;
    int quits = 0;
    int oxygenShown = 0;
    int checklistToggled = 0;
};

} // namespace

TEST(PopoverDive, AWholeDiveFromThePickerToTheRecentChip) {
    PopoverWidgets w;

    // Picker: choose Quick Dip.
    auto *picker = w.screen<SurfaceView>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->recentSection()->isHidden());
    w.click(PopoverWidgets::byName(picker->modeCards(), DiveMode::quickDip().name));

    // Anchor entry: the field has the focus flag; type and press Return.
    auto *entry = w.screen<DiveStartView>();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(w.flow->isAnchorFocused());
    QTest::keyClicks(entry->anchorField(), QStringLiteral("Ship the release notes"));
    EXPECT_EQ(w.flow->anchor(), QStringLiteral("Ship the release notes"));
    QTest::keyClick(entry->anchorField(), Qt::Key_Return);
    test::settle(3);

    // Analysing, until the analysis answers (no result: the fallback).
    auto *analysing = w.screen<AnalyzingView>();
    ASSERT_NE(analysing, nullptr);
    EXPECT_EQ(analysing->taskLine(), QStringLiteral("\"Ship the release notes\""));
    ASSERT_EQ(w.analyses.size(), 1);
    w.answer(std::nullopt);
    test::settle(3);

    // Approval: move Notes to blocked, open the sites, add " Example.COM ".
    auto *approval = w.screen<EditableApprovalView>();
    ASSERT_NE(approval, nullptr);
    EXPECT_EQ(approval->taskText(), QStringLiteral("Ship the release notes"));
    EXPECT_EQ(approval->allowedColumn(), (QStringList{QStringLiteral("Notes"), QStringLiteral("Visual Studio Code")}));
    AppColumnView *allowed = approval->allowedView();
    QTest::mouseClick(allowed->viewport(), Qt::LeftButton, {}, allowed->rowRect(QStringLiteral("Notes")).center());
    test::settle(3);
    EXPECT_EQ(approval->allowedColumn(), QStringList{QStringLiteral("Visual Studio Code")});
    EXPECT_EQ(approval->blockedColumn(), (QStringList{QStringLiteral("Discord"), QStringLiteral("Music"),
                                                      QStringLiteral("Notes"), QStringLiteral("Slack")}));
    EXPECT_EQ(approval->allowedHeading(), QStringLiteral("Allowed (1)"));
    EXPECT_EQ(approval->blockedHeading(), QStringLiteral("Blocked (4)"));

    EditableBlockedDomainsSection *sites = approval->domainsSection();
    EXPECT_FALSE(sites->isExpanded());
    w.click(sites->headingButton());
    EXPECT_TRUE(sites->isExpanded());
    QTest::keyClicks(sites->entryField(), QStringLiteral(" Example.COM "));
    QTest::keyClick(sites->entryField(), Qt::Key_Return);
    test::settle(3);
    EXPECT_EQ(w.flow->blockedDomains().constLast(), QStringLiteral("example.com"));
    EXPECT_EQ(sites->entryField()->text(), QString());
    EXPECT_EQ(sites->headingText(), QStringLiteral("Blocked Sites (8)"));
    EXPECT_EQ(sites->chips().size(), 8);

    // Dive In.
    w.click(approval->diveButton());
    auto *dive = w.screen<ActiveDiveView>();
    ASSERT_NE(dive, nullptr);
    const SessionState &session = *w.engine->currentSession();
    EXPECT_EQ(session.anchor, QStringLiteral("Ship the release notes"));
    EXPECT_EQ(w.history->history().first().blockedBundleIDs,
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                           QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("org.gnome.Notes")}));
    EXPECT_EQ(w.history->history().first().blockedDomains.constLast(), QStringLiteral("example.com"));

    // The running screen follows the ticks in place.
    OxygenTankView *tank = dive->tank();
    w.advance(DiveManager::submergeDelay + 4);
    test::settle(3);
    EXPECT_EQ(w.screen<ActiveDiveView>(), dive);
    EXPECT_EQ(dive->tank(), tank);
    EXPECT_EQ(dive->elapsedBadge()->value(), QStringLiteral("0:05"));
    EXPECT_EQ(tank->timeText(), QStringLiteral("24:55"));
    EXPECT_EQ(dive->anchorText(), QStringLiteral("Ship the release notes"));
    w.click(dive->oxygenButton());
    w.click(dive->checklistButton());
    EXPECT_EQ(w.oxygenShown, 1);
    EXPECT_EQ(w.checklistToggled, 1);

    // Surface, and the engine completes the dive a second later.
    w.click(dive->surfaceButton());
    w.advance(DiveManager::completionDelay + 0.1);
    test::settle(3);
    auto *summary = w.screen<SessionSummaryView>();
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->showStats());
    EXPECT_EQ(summary->statRows().first()->value(), QStringLiteral("6s"));
    EXPECT_NE(summary->milestoneCard(), nullptr); // the first dive ever
    w.click(summary->doneButton());
    EXPECT_FALSE(w.engine->pendingSessionSummary());
    EXPECT_FALSE(w.engine->pendingMilestone());

    // The picker again, with the recent chip of this dive.
    picker = w.screen<SurfaceView>();
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->recentSection()->isHidden());
    ASSERT_EQ(picker->recentChips().size(), 1);
    EXPECT_EQ(picker->recentChips().first()->accessibleName(), QStringLiteral("Ship the release notes"));
    EXPECT_EQ(w.window->width(), 300);
}

// A mode chosen by keyboard opens the anchor entry with the keyboard in its field, and no other control has it; the
// field is a Tab stop like the rest, so Tab leaves it and comes round to it again, Shift+Tab comes back to it from the
// next control, and what is typed then lands in it.
TEST(PopoverDive, TheAnchorFieldOpensWithTheKeyboardAndIsATabStop) {
    PopoverWidgets w;
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    PlainButton *card = PopoverWidgets::byName(w.screen<SurfaceView>()->modeCards(), DiveMode::quickDip().name);
    ASSERT_NE(card, nullptr);
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Return);
    test::settle(3);
    auto *entry = w.screen<DiveStartView>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), entry->anchorField());
    EXPECT_TRUE(w.flow->isAnchorFocused());

    const QList<QWidget *> stops = tabStops(w.window.get());
    QStringList names;
    for (QWidget *stop : stops)
        names << describe(stop);
    EXPECT_EQ(stops, (QList<QWidget *>{entry->breaksToggle(), entry->reviewButton(), entry->backButton(),
                                       entry->anchorField()}))
        << names.join(", ").toStdString();
    expectVisibleStopsInReadingOrder(QList<QWidget *>{entry->backButton(), entry->anchorField(), entry->breaksToggle(),
                                                      entry->reviewButton()});

    entry->anchorField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(entry->anchorField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), entry->breaksToggle());
    EXPECT_FALSE(w.flow->isAnchorFocused());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), entry->anchorField());
    EXPECT_TRUE(w.flow->isAnchorFocused());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Write"));
    EXPECT_EQ(entry->anchorField()->text(), QStringLiteral("Write"));
    EXPECT_EQ(w.flow->anchor(), QStringLiteral("Write"));
}

TEST(PopoverDive, ClosingAndReopeningKeepsTheTypedAnchorAndLetsTheAnalysisLand) {
    PopoverWidgets w;
    w.flow->selectMode(DiveMode::floatMode());
    test::settle(3);
    QTest::keyClicks(w.screen<DiveStartView>()->anchorField(), QStringLiteral("Half typed"));
    w.window->toggleUnder(QRect(900, 0, 24, 24));
    EXPECT_FALSE(w.window->isVisible());
    w.window->showUnder(QRect(900, 0, 24, 24));
    test::settle(3);
    EXPECT_EQ(w.screen<DiveStartView>()->anchorField()->text(), QStringLiteral("Half typed"));

    w.flow->startAnalysis();
    w.window->hide();
    w.answer(std::nullopt); // lands while closed
    w.window->showUnder(QRect(900, 0, 24, 24));
    test::settle(3);
    EXPECT_NE(w.screen<EditableApprovalView>(), nullptr);
}

// The summary's Done takes the keyboard: when the dive ends with the popover open and the keyboard on Surface (that
// screen and its control are gone), and when the popover opens on a summary that came while it was closed.
TEST(PopoverDive, TheSummaryGivesTheKeyboardToDone) {
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "opened on the summary" : "open when the dive ends");
        PopoverWidgets w;
        w.window->activateWindow();
        w.diveThroughPopover(DiveMode::quickDip(), QStringLiteral("Plan the week"));
        w.advance(DiveManager::submergeDelay + 1);
        test::settle(3);
        auto *dive = w.screen<ActiveDiveView>();
        ASSERT_NE(dive, nullptr);
        dive->surfaceButton()->setFocus(Qt::TabFocusReason);
        if (reopened)
            w.window->hide();
        w.surfaceAndComplete();
        test::settle(3);
        if (reopened) {
            w.window->showUnder(QRect(900, 0, 24, 24));
            test::settle(3);
        }
        auto *summary = w.screen<SessionSummaryView>();
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), summary->doneButton());
        // As everywhere, a control the keyboard was handed to shows its ring at the first Space, then presses.
        EXPECT_FALSE(summary->doneButton()->showsFocusRing());
        QTest::keyClick(summary->doneButton(), Qt::Key_Space);
        EXPECT_TRUE(summary->doneButton()->showsFocusRing());
        EXPECT_TRUE(w.engine->pendingSessionSummary());
        QTest::keyClick(summary->doneButton(), Qt::Key_Space);
        test::settle(3);
        EXPECT_FALSE(w.engine->pendingSessionSummary());
        EXPECT_NE(w.screen<SurfaceView>(), nullptr);
    }
}
