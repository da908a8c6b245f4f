/*
 * Drives the main window's screens end to end under GoogleTest and Qt Test: sign-in, home, dive
 * start, analysis, review, running dive and summary, along with the outer MainWindow's sizing,
 * placement, scrolling and keyboard order. The Window helper builds the real MainWindowAppView
 * over a MainWindowFixture and wires its callbacks to plain counters, so each test reads what was
 * called as integers. The Review helper builds a lone approval view over held bindings, so every
 * edit shows up in the bound lists. Clocks move through the fixture instead of waiting, and
 * Motion::ImmediateScope makes animations finish at once, so most checks follow a settle() of the
 * event loop. Tests that need the outer window release the view into a MainWindow and then reach
 * screens only through window->view().
 */
#include "main_window_fixture.h"
#include "support/site_spellings.h"
#include "support/tab_order.h"

#include "session/saved_sessions_store.h"
#include "session/website_grouping_store.h"
#include "ui/common/chip.h"
#include "ui/common/elided_label.h"
#include "ui/common/grouping_button.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/info_badge.h"
#include "ui/common/kit_button.h"
#include "ui/common/mode_accent.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/stat_badge.h"
#include "ui/common/symbol_view.h"
#include "ui/common/text_field.h"
#include "ui/common/toggle_switch.h"
#include "ui/custom_session/custom_session_view.h"
#include "ui/in_dive/scuba_tank_view.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_analyzing_view.h"
#include "ui/main_window/main_window_app_table_row.h"
#include "ui/main_window/main_window_app_view.h"
#include "ui/main_window/main_window_approval_view.h"
#include "ui/main_window/main_window_blocked_domains_section.h"
#include "ui/main_window/main_window_dive_mode_card.h"
#include "ui/main_window/main_window_dive_start_view.h"
#include "ui/main_window/main_window_header_view.h"
#include "ui/main_window/main_window_placement.h"
#include "ui/main_window/main_window_recent_task_card.h"
#include "ui/main_window/main_window_saved_session_card.h"
#include "ui/main_window/main_window_scroll_area.h"
#include "ui/main_window/main_window_session_summary_view.h"
#include "ui/main_window/main_window_surface_model.h"
#include "ui/main_window/main_window_surface_view.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using ::testing::ElementsAre;
using Screen = MainWindowFlow::Screen;
using Response = ScriptedHttpServer::Response;

namespace {

// The real root over the fixture's engine, account, tracker and stores; animations land at once.
struct Window {
    // Hands the view every dependency it needs. The lambdas capture this, so they read fixture
    // state when they are called: a test may change f.installed or f.alwaysAllowed after
    // construction and the view still sees it. With realAnalyzer the Analyze is left empty and the
    // analysis goes to the scripted server. Otherwise each request is queued in f.analyses with
    // its completion, for the test to answer later through f.answer.
    explicit Window(MainWindowFixture::Options options = {}) : f(options) {
        MainWindowAppView::Dependencies deps{
            *f.dive.engine,
            *f.permissions,
            *f.history,
            *f.backend.auth,
            f.dive.defaults,
            saved,
            groupings,
            [this] { return f.installed; },
            [this](const QString &id) { return f.alwaysAllowed.contains(id); },
            options.realAnalyzer ? MainWindowFlow::Analyze{}
                                 : MainWindowFlow::Analyze([this](const QString &task, const QList<InstalledApp> &apps,
                                                                  MainWindowFlow::AnalysisDone done) {
                                       // The done callback is moved into the queue; it runs only
                                       // when a test answers, so the view stays on the analysing
                                       // screen until then.
                                       f.analyses.append({task, apps, std::move(done)});
                                   }),
            [this] { ++settingsOpened; },
            {[this] { ++timerShown; }, [this] { ++taskListToggled; }},
            {}};
        // The view is built only after every dependency exists, because the lambdas in deps refer
        // to members of this struct.
        view = std::make_unique<MainWindowAppView>(std::move(deps));
        view->show();
        // Lets the first screen's deferred layout and deletions run before the first assertion.
        settle();
    }

    // Three rounds of processEvents cover work that posts further work. DeferredDelete events are
    // then sent explicitly, because processEvents alone does not deliver them at this level.
    // Without that step, screens dropped with deleteLater would survive, and QPointer checks such
    // as review.isNull() would fail.
    void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // "Task 1" .. "Task n", the first the most recent.
    void addHistory(int n) {
        // Adds from n down to 1, so "Task 1" goes in last and the tests find it first among the
        // recent cards.
        for (int i = n; i >= 1; --i) {
            TaskHistoryEntry e;
            // A fresh id per entry keeps the entries distinct, so deleting one card removes only
            // that entry.
            e.id = QUuid::createUuid();
            e.task = QStringLiteral("Task %1").arg(i);
            f.history->addEntry(e);
        }
    }
    // qobject_cast gives null when the shown screen is of another type, so callers assert on the
    // result before they use it.
    template <typename T> T *screen() const { return qobject_cast<T *>(view->screenWidget()); }
    template <typename T> T *find(const char *name) const {
        // Searches the whole view tree by object name, so the name must be unique among children
        // of type T.
        T *found = view->findChild<T *>(QLatin1String(name));
        // EXPECT rather than ASSERT, because an ASSERT cannot sit in a function that returns a
        // value; a missing child is reported and null is returned.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(QAbstractButton *button) {
        // These ASSERTs return only from click, not from the test, but the failure is still
        // recorded. Clicking a hidden or disabled button would otherwise pass without doing
        // anything.
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(button->isEnabled());
        // Clicks the centre of the button through real mouse events, so press and release handling
        // runs as it would for a user, and then settles.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settle();
    }

    // Declared first, so immediate motion is already on while the fixture and the view are built,
    // and it stays on until everything declared after it has been destroyed.
    Motion::ImmediateScope immediate;
    // Must come before saved and groupings, because both are built from f.dive.defaults and
    // members are initialised in the order they are declared.
    MainWindowFixture f;
    SavedSessionsStore saved{f.dive.defaults};
    WebsiteGroupingStore groupings{f.dive.defaults};
    // Counters bumped by the callbacks in deps, so a test can check how often the view asked for
    // Settings, the timer or the task list.
    int settingsOpened = 0;
    int timerShown = 0;
    int taskListToggled = 0;
    // Declared last, so it is destroyed first, before the stores, fixture and scope that its
    // dependencies refer to.
    std::unique_ptr<MainWindowAppView> view;
};

// The JSON reply for the real analyzer: two allowed app ids, one blocked domain, a suggested 25
// minutes and a reasoning line. The review screen echoes that line, and its Allowed header counts
// the two apps.
QJsonObject analysisAnswer() {
    return QJsonObject{{QStringLiteral("allowedApps"),
                        QJsonArray{QStringLiteral("org.gnome.Notes"), QStringLiteral("com.microsoft.VSCode")}},
                       {QStringLiteral("blockedDomains"), QJsonArray{QStringLiteral("reddit.com")}},
                       {QStringLiteral("suggestedDuration"), 25},
                       {QStringLiteral("reasoning"), QStringLiteral("Write in Notes, code in the editor")}};
}

// HALVANE_SCREENSHOT_DIR is a compile-time macro. mkpath creates it when it is missing, and a grab
// that cannot be saved fails the test through EXPECT_TRUE.
void saveShot(QWidget *widget, const QString &name) {
    const QString dir = QStringLiteral(HALVANE_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(widget->grab().save(dir + QStringLiteral("/window_") + name + QStringLiteral(".png")));
}

} // namespace

// One whole dive through the real window.

TEST(MainWindow, AWholeDiveFromSignInToTheSummary) {
    // Starts signed out, with the analysis going through the scripted server rather than the
    // queue.
    Window w({.signedIn = false, .realAnalyzer = true});
    ASSERT_EQ(w.view->shownScreen(), Screen::signIn);
    EXPECT_EQ(w.view->size(), QSize(420, 560));
    EXPECT_FALSE(w.view->showsHeader());
    saveShot(w.view.get(), QStringLiteral("1_sign_in"));

    // Sign in through the sign-in screen against the local peer.
    w.click(w.find<QAbstractButton>("continueWithEmailButton"));
    // Fields are filled through key clicks, so the editors' own change handling runs.
    QTest::keyClicks(w.find<QLineEdit>("emailField"), QStringLiteral("diver@example.org"));
    QTest::keyClicks(w.find<QLineEdit>("passwordField"), QStringLiteral("correct horse"));
    // The token reply is queued before the submit, because the submit sends the request that takes
    // it. The session expires an hour after the fake backend's current time.
    w.f.backend.server.enqueue(
        Response::json(200, sessionJson(QStringLiteral("acc"), QStringLiteral("ref"), w.f.backend.now() + 3600)));
    w.click(w.find<QAbstractButton>("submitButton"));
    // The reply travels over a local socket, so the test polls for up to five seconds rather than
    // expecting the screen change straight after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.view->shownScreen() == Screen::surface; }, 5000));
    w.settle();
    // Confirms that the sign-in reached the token endpoint, not some other request.
    EXPECT_EQ(w.f.backend.server.requests().last().path, QStringLiteral("/auth/v1/token"));
    EXPECT_EQ(w.view->size(), QSize(420, 680));
    EXPECT_TRUE(w.view->showsHeader());
    saveShot(w.view.get(), QStringLiteral("2_home"));

    // A mode: the dive start screen with the focus in the anchor field.
    auto *home = w.screen<MainWindowSurfaceView>();
    ASSERT_NE(home, nullptr);
    const QList<MainWindowDiveModeCard *> modes = home->findChildren<MainWindowDiveModeCard *>();
    ASSERT_EQ(modes.size(), 3);
    w.click(modes.at(1)->button());
    auto *start = w.screen<MainWindowDiveStartView>();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->mode().name, QStringLiteral("Quick Dip"));
    // Focus only reaches the anchor field once the window is active, hence the activation and the
    // two-second wait.
    w.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->anchorEditor()->hasFocus(); }, 2000));
    QTest::keyClicks(start->anchorEditor(), QStringLiteral("Write the report"));
    // Typing writes straight through to the flow's anchor, with no confirm step.
    EXPECT_EQ(w.view->flow().anchor(), QStringLiteral("Write the report"));

    // Review Setup: the analysing screen until the backend answers, then the review.
    Response slow = Response::json(200, analysisAnswer());
    // A 200 ms delay on the reply keeps the analysing screen up long enough for the checks right
    // after the click, since click's settle does not wait that long.
    slow.delayMs = 200;
    w.f.backend.server.enqueue(slow);
    w.click(start->reviewButton());
    EXPECT_EQ(w.view->shownScreen(), Screen::analyzing);
    ASSERT_NE(w.screen<MainWindowAnalyzingView>(), nullptr);
    // The analysing screen shows the task wrapped in double quotes.
    EXPECT_EQ(w.screen<MainWindowAnalyzingView>()->shownTask(), QStringLiteral("\"Write the report\""));
    saveShot(w.view.get(), QStringLiteral("3_analyzing"));
    // Waits for the delayed reply, after which the flow must move to approval on its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.view->shownScreen() == Screen::approval; }, 5000));
    w.settle();
    auto *review = w.screen<MainWindowApprovalView>();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->taskText(), QStringLiteral("Write the report"));
    EXPECT_EQ(review->reasoningText(), QStringLiteral("Write in Notes, code in the editor"));
    EXPECT_EQ(review->allowedHeader(), QStringLiteral("Allowed (2)"));
    EXPECT_EQ(review->blockedHeader(), QStringLiteral("Blocked (3)"));
    // Move Notes to the blocked side.
    review->tapAllowedRow(0);
    w.settle();
    EXPECT_EQ(review->allowedHeader(), QStringLiteral("Allowed (1)"));
    EXPECT_THAT(review->blockedColumn(), ElementsAre("Discord", "Music", "Notes", "Slack"));
    saveShot(w.view.get(), QStringLiteral("4_review"));

    // Dive In: the running dive.
    w.click(review->diveButton());
    ASSERT_EQ(w.view->shownScreen(), Screen::activeDive);
    ASSERT_TRUE(w.f.engine().currentSession());
    EXPECT_EQ(w.f.engine().currentSession()->anchor, QStringLiteral("Write the report"));
    // The running session's blockedApps list is expected to be empty even though four apps were
    // blocked in review; the history entry on the next line is what records them.
    EXPECT_EQ(w.f.engine().currentSession()->blockedApps.size(), 0);
    // The history keeps the blocked IDs in the order the review list built them, with the app
    // moved by the tap last. The column above, by contrast, sorts by display name.
    EXPECT_EQ(w.f.history->history().first().blockedBundleIDs,
              (QStringList{QStringLiteral("com.hnc.Discord"), QStringLiteral("org.gnome.Music"),
                           QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("org.gnome.Notes")}));
    // Moves the fake clock five seconds past the submerge delay, so the running-dive screen is
    // shown with the clock already running.
    w.f.dive.advance(DiveManager::submergeDelay + 5);
    w.settle();
    auto *running = w.screen<MainWindowActiveDiveView>();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->titleLine(), QStringLiteral("Quick Dip"));
    EXPECT_EQ(running->anchorText(), QStringLiteral("Write the report"));
    EXPECT_EQ(running->tank()->timeText(), QStringLiteral("24:54"));
    saveShot(w.view.get(), QStringLiteral("5_active_dive"));

    // Surface: the summary a second later; Done: home.
    w.click(running->surfaceButton());
    // Surfacing takes completionDelay before the summary arrives; the extra 0.1 s makes sure that
    // delay has fully passed.
    w.f.dive.advance(DiveManager::completionDelay + 0.1);
    w.settle();
    ASSERT_EQ(w.view->shownScreen(), Screen::summary);
    auto *summary = w.screen<MainWindowSessionSummaryView>();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->statValues().first(), QStringLiteral("7s"));
    // This is the fixture's first completed dive, so the summary carries the first-dive milestone.
    EXPECT_EQ(summary->milestoneTitle(), QStringLiteral("First Dive!"));
    saveShot(w.view.get(), QStringLiteral("6_summary"));
    w.click(summary->doneButton());
    EXPECT_EQ(w.view->shownScreen(), Screen::surface);
    // Done must clear the engine's pending summary, or the summary would return the next time the
    // flow looked.
    EXPECT_EQ(w.f.engine().pendingSessionSummary(), std::nullopt);
    // The finished dive is the first recent session.
    auto *again = w.screen<MainWindowSurfaceView>();
    ASSERT_NE(again, nullptr);
    // The finished dive is now the most recent history entry, so it is the first recent card.
    EXPECT_EQ(again->findChildren<MainWindowRecentTaskCard *>().value(0)->entry().task,
              QStringLiteral("Write the report"));
}

// The root

TEST(MainWindow, ScreensPersistWhileTheSwitchKeepsThemAndAreBuiltAfreshOnReturn) {
    // The fixture's default analyzer queues requests, so the test decides when each analysis
    // finishes.
    Window w;
    w.view->flow().selectMode(DiveMode::quickDip());
    w.view->flow().startAnalysis();
    // Answers the queued analysis with no result; the flow still moves on to the approval screen.
    w.f.answer(std::nullopt);
    w.settle();
    // A QPointer turns null when the widget is deleted, which lets the test tell a kept screen
    // from a rebuilt one.
    QPointer<QWidget> review = w.view->screenWidget();
    auto *approval = w.screen<MainWindowApprovalView>();
    ASSERT_NE(approval, nullptr);
    // Typing in the search box and changing the flow's domains change state that a rebuild would
    // lose, in the first case, or show in the header, in the second.
    approval->searchField()->setText(QStringLiteral("S"));
    w.view->flow().setBlockedDomains({QStringLiteral("a.com")});
    w.f.dive.advance(5);
    w.settle();
    EXPECT_EQ(w.view->screenWidget(), review.data());
    EXPECT_EQ(approval->searchField()->text(), QStringLiteral("S")); // not rebuilt
    EXPECT_EQ(approval->blockedSites()->headerText(), QStringLiteral("Blocked Sites (1)"));

    // Back and forth: the review is new, its search empty.
    w.click(approval->backButton());
    EXPECT_EQ(w.view->shownScreen(), Screen::diveStart);
    // Going back drops the review screen, and settle's DeferredDelete step has deleted it by now.
    EXPECT_TRUE(review.isNull());
    w.click(w.screen<MainWindowDiveStartView>()->reviewButton());
    w.f.answer(std::nullopt);
    w.settle();
    ASSERT_NE(w.screen<MainWindowApprovalView>(), nullptr);
    // The review reached a second time is a new widget, with an empty search.
    EXPECT_EQ(w.screen<MainWindowApprovalView>()->searchField()->text(), QString());

    // The running dive's screen and the summary stay through the ticks.
    w.click(w.screen<MainWindowApprovalView>()->diveButton());
    QPointer<QWidget> running = w.view->screenWidget();
    // Thirty seconds of ticks must update the running screen in place; the pointer check on the
    // next lines shows it was never replaced.
    w.f.dive.advance(30);
    w.settle();
    EXPECT_EQ(w.view->screenWidget(), running.data());
    w.f.surfaceAndComplete();
    w.settle();
    QPointer<QWidget> summary = w.view->screenWidget();
    ASSERT_NE(w.screen<MainWindowSessionSummaryView>(), nullptr);
    // triggerCheckmark returns true once the entrance has run, and the checkmark bounces exactly
    // once.
    EXPECT_TRUE(w.screen<MainWindowSessionSummaryView>()->triggerCheckmark());
    EXPECT_EQ(w.screen<MainWindowSessionSummaryView>()->checkmark()->playCount(SymbolEffect::bounce), 1);
    // A milestone arriving later updates the title on the same summary widget, and the bounce
    // count stays at 1, so the checkmark is not replayed.
    w.f.engine().setPendingMilestone(FocusMilestone::tenHours);
    w.settle();
    EXPECT_EQ(w.view->screenWidget(), summary.data());
    EXPECT_EQ(w.screen<MainWindowSessionSummaryView>()->checkmark()->playCount(SymbolEffect::bounce), 1);
    EXPECT_EQ(w.screen<MainWindowSessionSummaryView>()->milestoneTitle(), QStringLiteral("10 Hours of Focus"));
}

// The window's builder asks the same list as every other screen: Slack, allowed in Settings, shows locked.
TEST(MainWindow, TheBuilderShowsAnAlwaysAllowedAppLockedAndWillNotBlockIt) {
    Window w;
    // Set after construction; the deps lambda reads f.alwaysAllowed each time it is called, so the
    // builder sees this value.
    w.f.alwaysAllowed = {QStringLiteral("com.tinyspeck.slackmacgap")};
    w.click(w.find<PlainButton>("customCard"));
    auto *builder = w.screen<CustomSessionView>();
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->flow().alwaysAllowedAppIDs(), QSet<QString>{"com.tinyspeck.slackmacgap"});
    // Blocking an always-allowed app is refused: the blocked set stays empty.
    builder->flow().toggleBlockedApp(QStringLiteral("com.tinyspeck.slackmacgap"));
    EXPECT_TRUE(builder->flow().blockedAppIDs().isEmpty());
}

TEST(MainWindow, FramesFollowTheGateTheSetupAndTheBuilder) {
    // With setup incomplete, the first screen is the permissions gate, shown with the header.
    Window w({.setupComplete = false});
    EXPECT_EQ(w.view->shownScreen(), Screen::permissions);
    EXPECT_TRUE(w.view->showsHeader());
    EXPECT_EQ(w.view->width(), 420);
    // Only the width is fixed here; the height follows the setup screen's size hint, which must
    // exceed the header by more than 100 and stay below the 680 home frame.
    EXPECT_EQ(w.view->maximumHeight(), QWIDGETSIZE_MAX); // no fixed height: the setup screen sizes the window
    const int hint = w.view->sizeHint().height();
    EXPECT_GT(hint, w.view->header()->sizeHint().height() + 100);
    EXPECT_LT(hint, 680);
    // Finishing setup is recorded in permissions and switches to home at the fixed 420x680 frame.
    w.click(w.find<KitButton>("finishSetupButton"));
    EXPECT_TRUE(w.f.permissions->hasCompletedAppSetup());
    EXPECT_EQ(w.view->shownScreen(), Screen::surface);
    EXPECT_EQ(w.view->size(), QSize(420, 680));

    w.click(w.find<PlainButton>("customCard"));
    EXPECT_EQ(w.view->shownScreen(), Screen::customSession);
    EXPECT_TRUE(w.view->showsHeader()) << "the builder keeps Settings and Quit in view";
    // The builder also frees the height, sizing the window by its content like the setup screen.
    EXPECT_EQ(w.view->maximumHeight(), QWIDGETSIZE_MAX);
    auto *builder = w.screen<CustomSessionView>();
    ASSERT_NE(builder, nullptr);
    w.click(builder->backButton());
    EXPECT_EQ(w.view->shownScreen(), Screen::surface);

    w.click(w.view->header()->settingsButton());
    // The header's Settings button reaches the settingsOpened callback passed in deps exactly
    // once.
    EXPECT_EQ(w.settingsOpened, 1);
}

TEST(MainWindow, WithoutAKeyringTheFirstScreenAfterSignInSaysTheSessionIsForThisRun) {
    Window w({.signedIn = false});
    // A secret store that cannot persist leaves the session valid for this run only, and the
    // window must say so.
    w.f.backend.secrets.persistent = false;
    EXPECT_FALSE(w.view->sessionNotice()->isVisible());
    w.f.backend.server.enqueue(
        Response::json(200, sessionJson(QStringLiteral("acc"), QStringLiteral("ref"), w.f.backend.now() + 3600)));
    // Signs in through the auth object directly, bypassing the sign-in screen, to test only the
    // notice that follows.
    w.f.backend.auth->signIn(QStringLiteral("diver@example.org"), QStringLiteral("pw"));
    // The token reply arrives asynchronously, so the test polls until the notice shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.view->sessionNotice()->isVisible(); }, 3000));
    EXPECT_EQ(w.view->shownScreen(), Screen::surface);
    EXPECT_EQ(w.view->size(), QSize(420, 680)); // the frame stays; the screen below makes room
    // Dismissing the notice both hides it and clears the auth object's flag, so the notice stays
    // gone.
    w.click(w.view->sessionNotice()->findChild<QAbstractButton *>(QStringLiteral("sessionNoticeDismiss")));
    EXPECT_FALSE(w.view->sessionNotice()->isVisible());
    EXPECT_FALSE(w.f.backend.auth->showsSessionForThisRunNotice());
}

TEST(MainWindowPlacement, HeightCapAndPlaceKeepTheWindowOnTheScreen) {
    // The usable area runs from y 32 to y 800, so anything placed must keep its top at 32 or below
    // and its bottom at 800 or above.
    const QRect screen(0, 32, 1280, 768); // 1280x800 with a 32-pixel panel on top
    // The frames fit where they can; a frame taller than the free area is capped (the content scrolls).
    EXPECT_EQ(MainWindowPlacement::windowHeight(560, screen, 30), 560);
    EXPECT_EQ(MainWindowPlacement::windowHeight(680, screen, 30), 680);
    EXPECT_EQ(MainWindowPlacement::windowHeight(741, screen, 30), 738);
    EXPECT_EQ(MainWindowPlacement::windowHeight(900, QRect(0, 0, 1366, 600), 30), 570);
    struct Case {
        const char *name;
        std::optional<QPoint> user;
        QSize frame;
        QPoint placed;
    };
    // Each expected origin can be traced. Centred: x = (1280 − 420) / 2 = 430 and y = 32 + (768 −
    // 590) / 2 = 121. A 710 frame from y 200 would end at 910, so it rises to 800 − 710 = 90. Y 0
    // is clamped to the panel at 32. X 1100 is clamped to 1280 − 420 = 860.
    const Case cases[] = {
        {"first time: centred", std::nullopt, {420, 590}, {430, 121}},
        {"where the user put it", QPoint(100, 60), {420, 710}, {100, 60}},
        {"a taller frame lifts it only as far as needed", QPoint(100, 200), {420, 710}, {100, 90}},
        {"a shorter frame brings it back", QPoint(100, 200), {420, 590}, {100, 200}},
        {"never above the panel", QPoint(100, 0), {420, 590}, {100, 32}},
        {"never past the right edge", QPoint(1100, 60), {420, 590}, {860, 60}},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE attaches the case name to any failure in this loop pass.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainWindowPlacement::origin(c.user, c.frame, screen), c.placed);
    }
}

TEST(MainWindow, NoMenuBarNeverTallerThanTheScreenAndStaysWhereTheUserPutIt) {
    Window w;
    // The window takes the released view, so w.view is null from here on. The test then reaches
    // screens through window->view(); w.click still works because it takes the button.
    auto *window = new MainWindow(w.view.release());
    const std::unique_ptr<MainWindow> owner(window);
    // A screen smaller than the content frame, a panel on top.
    const QRect available(0, 24, 1024, 600);
    // Fixes the free area the window must fit, so the test does not depend on the real screen.
    window->setAvailableArea(available);
    window->show();
    w.settle();
    EXPECT_EQ(window->findChild<QMenuBar *>(), nullptr);
    // The 680-point frame is kept; the window stops at the screen's free height and the content scrolls.
    EXPECT_EQ(window->view()->shownScreen(), Screen::surface);
    EXPECT_EQ(window->view()->size(), QSize(420, 680));
    // The window's outer height stops at the free height, while the view keeps its 680 frame
    // inside the scroll area.
    EXPECT_EQ(window->frameGeometry().height(), available.height());
    // The scroll range is exactly the part of the 680 frame that the viewport cannot show.
    EXPECT_EQ(window->scrollArea()->verticalScrollBar()->maximum(), 680 - window->scrollArea()->viewport()->height());
    EXPECT_GT(window->scrollArea()->verticalScrollBar()->maximum(), 0);

    const QPoint userPlace(available.left() + 40, available.top() + 30);
    window->move(userPlace);
    w.settle();
    // Moving the window records where the user put it, and later placements start from that spot.
    ASSERT_EQ(window->userOrigin(), userPlace);
    // The builder sizes the window by its content, shorter: the window stays where the user put it.
    w.click(window->view()->findChild<PlainButton *>(QStringLiteral("customCard")));
    EXPECT_EQ(window->view()->shownScreen(), Screen::customSession);
    EXPECT_LE(window->frameGeometry().bottom(), available.bottom());
    // The builder's shorter frame fits below the user's spot, so the window stays put and nothing
    // scrolls.
    EXPECT_EQ(window->pos(), userPlace);
    EXPECT_EQ(window->scrollArea()->verticalScrollBar()->maximum(), 0);
    // Home again: the taller frame lifts the window only as far as the screen needs, and the user's place is kept
    // for the next shorter frame.
    auto *builder = qobject_cast<CustomSessionView *>(window->view()->screenWidget());
    ASSERT_NE(builder, nullptr);
    w.click(builder->backButton());
    EXPECT_EQ(window->view()->shownScreen(), Screen::surface);
    // Back on the taller home frame, only the vertical position changes: the bottom sits at the
    // bottom of the free area, and the saved user origin is kept for the next shorter frame.
    EXPECT_EQ(window->pos().x(), userPlace.x());
    EXPECT_EQ(window->frameGeometry().bottom(), available.bottom());
    EXPECT_EQ(window->userOrigin(), userPlace);
}

// A new screen's frame is the window's as the screen comes, not some turns of the event loop later (at start, the
// signed-in screen that follows the sign-in screen comes at its size that much sooner).
TEST(MainWindow, TheWindowTakesANewScreensFrameAtOnce) {
    Window w;
    auto *window = new MainWindow(w.view.release());
    const std::unique_ptr<MainWindow> owner(window);
    // A tall area, so neither frame is capped and any size change comes from the screen switch
    // alone.
    window->setAvailableArea(QRect(0, 0, 1280, 1000));
    window->show();
    w.settle();
    ASSERT_EQ(window->view()->shownScreen(), Screen::surface);
    const QSize home = window->size();
    EXPECT_EQ(home, QSize(420, 680));

    // Uses QTest::mouseClick rather than w.click, so that no settle runs between the click and
    // reading the size.
    QTest::mouseClick(window->view()->findChild<PlainButton *>(QStringLiteral("customCard")), Qt::LeftButton);
    ASSERT_EQ(window->view()->shownScreen(), Screen::customSession);
    const QSize atOnce = window->size();
    w.settle();
    EXPECT_NE(atOnce, home);
    // The size read before any event processing must already be the new frame; settling afterwards
    // changes nothing.
    EXPECT_EQ(atOnce, window->size());
}

TEST(MainWindow, TheHeaderStaysInViewAsTheContentScrollsAndANewScreenStartsAtItsTop) {
    Window w;
    auto *window = new MainWindow(w.view.release());
    const std::unique_ptr<MainWindow> owner(window);
    // The 500-high area is shorter than the 680 home frame, which gives more than 100 pixels of
    // scroll.
    window->setAvailableArea(QRect(0, 24, 1024, 500)); // shorter than the 680-point home screen
    window->show();
    w.settle();
    QScrollBar *bar = window->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    MainWindowHeaderView *header = window->view()->header();

    // Scrolled to the end: Settings and Quit stay at the top of what shows, over the screen.
    bar->setValue(bar->maximum());
    w.settle();
    // The header is moved down inside the view by the scroll offset, so it maps to the viewport's
    // top-left corner and stays over the content.
    EXPECT_EQ(header->y(), bar->maximum());
    EXPECT_EQ(header->mapTo(window->scrollArea()->viewport(), QPoint(0, 0)), QPoint(0, 0));
    // A relayout must put the header back at the scrolled offset, not at the top of the view.
    window->view()->updateGeometry(); // a relayout keeps it there
    w.settle();
    EXPECT_EQ(header->y(), bar->maximum());

    // Another screen starts at its top, header in place.
    w.click(window->view()->findChild<PlainButton *>(QStringLiteral("customCard")));
    ASSERT_EQ(window->view()->shownScreen(), Screen::customSession);
    w.settle();
    // Each new screen starts scrolled to the top, including home on return, with the header back
    // at y 0.
    EXPECT_EQ(bar->value(), 0);
    auto *builder = qobject_cast<CustomSessionView *>(window->view()->screenWidget());
    ASSERT_NE(builder, nullptr);
    w.click(builder->backButton());
    ASSERT_EQ(window->view()->shownScreen(), Screen::surface);
    w.settle();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(header->y(), 0);
}

// Home

TEST(MainWindowHome, RecentCardsClearAndDeleteAndTheBlockHidesWhenEmpty) {
    Window w;
    auto *home = w.screen<MainWindowSurfaceView>();
    ASSERT_NE(home, nullptr);
    // With no history, the whole recent block is hidden, not just left empty.
    EXPECT_TRUE(home->recentBlock()->isHidden());
    w.addHistory(6);
    w.settle();
    EXPECT_FALSE(home->recentBlock()->isHidden());
    QList<MainWindowRecentTaskCard *> cards = home->findChildren<MainWindowRecentTaskCard *>();
    // Six entries give five cards, the newest first.
    ASSERT_EQ(cards.size(), 5);
    EXPECT_EQ(cards.first()->entry().task, QStringLiteral("Task 1"));

    // The delete cross shows under the pointer and removes that entry; the sixth moves in.
    MainWindowRecentTaskCard *second = cards.at(1);
    EXPECT_FALSE(second->isDeleteShown());
    // Hovering the card's button shows the delete cross; it is hidden otherwise.
    second->button()->hover()->setHovered(true);
    EXPECT_TRUE(second->isDeleteShown());
    w.click(second->deleteButton());
    EXPECT_EQ(w.f.history->history().size(), 5);
    cards = home->findChildren<MainWindowRecentTaskCard *>();
    ASSERT_EQ(cards.size(), 5);
    // With one entry gone, the sixth entry moves up to fill the fifth card.
    EXPECT_EQ(cards.last()->entry().task, QStringLiteral("Task 6"));

    // A card picks its entry.
    w.click(cards.first()->button());
    EXPECT_EQ(w.view->shownScreen(), Screen::approval);
    EXPECT_EQ(w.view->flow().anchor(), QStringLiteral("Task 1"));
    // Driving the flow back to home rebuilds the home screen, so the pointer is fetched again
    // below.
    w.view->flow().backFromApproval();
    w.view->flow().cancelDiveStart();
    w.settle();

    home = w.screen<MainWindowSurfaceView>();
    w.click(home->clearButton());
    EXPECT_TRUE(w.f.history->history().isEmpty());
    // Clearing empties the history and hides the block again.
    EXPECT_TRUE(home->recentBlock()->isHidden());
}

TEST(MainWindowHome, DeletingASavedSessionAsksFirstAndKeepsOneSavedMeanwhile) {
    Window w;
    DiveMode a;
    a.id = QUuid::createUuid();
    a.name = QStringLiteral("Morning \"pages\"");
    // A duration of 0 and a tab limit of 3 give the saved session a shape unlike the built-in
    // modes; b copies a, then changes its id, name and duration.
    a.durationMinutes = 0;
    a.tabLimit = 3;
    a.isCustom = true;
    DiveMode b = a;
    b.id = QUuid::createUuid();
    b.name = QStringLiteral("Second");
    b.durationMinutes = 40;
    w.saved.save({a, b});
    // Shown again: the screen reads the stored list.
    w.view->flow().openCustomSession();
    w.view->flow().cancelCustomSession();
    w.settle();
    auto *home = w.screen<MainWindowSurfaceView>();
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(home->savedBlock()->isHidden());
    QList<MainWindowSavedSessionCard *> cards = home->findChildren<MainWindowSavedSessionCard *>();
    ASSERT_EQ(cards.size(), 2);

    // The trash shows only under the pointer.
    EXPECT_FALSE(cards.first()->trashButton()->isEnabled());
    cards.first()->button()->hover()->setHovered(true);
    ASSERT_TRUE(cards.first()->trashButton()->isEnabled());
    w.click(cards.first()->trashButton());
    QMessageBox *alert = cards.first()->deleteAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Delete Session?"));
    // The session's name is shown inside quotes even when it already contains quotes itself.
    EXPECT_EQ(alert->text(), QStringLiteral("Are you sure you want to delete \"Morning \"pages\"\"?"));
    alert->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    w.settle();
    // Cancel deletes nothing and closes the confirmation.
    EXPECT_EQ(w.saved.loadSavedSessions().size(), 2);
    EXPECT_FALSE(cards.first()->showingDeleteConfirm());

    // Saved from another window while the home screen shows; then Delete.
    DiveMode c = b;
    c.id = QUuid::createUuid();
    c.name = QStringLiteral("From the popover");
    // A session is appended to the store while the home screen shows the older list of two.
    w.saved.append(c);
    w.click(cards.first()->trashButton());
    cards.first()->deleteAlert()->findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
    w.settle();
    QStringList stored;
    for (const DiveMode &mode : w.saved.loadSavedSessions())
        stored << mode.name;
    // Deleting removes only the first session from the store as it stands now, so the session
    // appended meanwhile survives.
    EXPECT_EQ(stored, (QStringList{"Second", "From the popover"}));
    EXPECT_EQ(home->findChildren<MainWindowSavedSessionCard *>().size(), 2);

    // A saved session card proposes its setup.
    w.click(home->findChildren<MainWindowSavedSessionCard *>().first()->button());
    EXPECT_EQ(w.view->shownScreen(), Screen::approval);
    // A saved card skips analysis, and the reasoning line names the session it loaded.
    EXPECT_EQ(w.view->flow().aiReasoning(), QStringLiteral("Loaded from saved session: Second"));
}

TEST(MainWindowHome, AbsentCallbacksDoNothing) {
    Motion::ImmediateScope immediate;
    InMemoryUserDefaults defaults;
    TaskHistoryManager history(defaults);
    SavedSessionsStore saved(defaults);
    DiveEngineFixture dive;
    MainWindowSurfaceModel model(history, saved);
    int modes = 0;
    // Builds the surface view alone, with only the mode callback set; the custom callback and the
    // others are empty.
    MainWindowSurfaceView view(*dive.engine, model, {[&](const DiveMode &) { ++modes; }, {}, {}, {}});
    view.show();
    // Pressing Custom with no callback must do nothing and not fail; the mode card still counts
    // once.
    view.findChild<PlainButton *>(QStringLiteral("customCard"))->click();
    view.findChildren<MainWindowDiveModeCard *>().first()->button()->click();
    EXPECT_EQ(modes, 1);
}

// Dive start

// An open window follows the desktop from light to dark: colours worked out once from the theme (the mode's accent
// on the button, the anchor field's text) are worked out again, not kept from the appearance it opened in.
TEST(MainWindowDiveStart, AnOpenScreenTakesTheNewAppearanceAtOnce) {
    Window w;
    // Starts in light mode, so the colours first worked out are the light ones.
    theme::applyAppearance(w.view.get(), theme::Appearance::light);
    w.view->flow().selectMode(DiveMode::quickDip());
    w.settle();
    auto *start = w.screen<MainWindowDiveStartView>();
    ASSERT_NE(start, nullptr);
    const QColor light = modeAccentColor(DiveMode::quickDip(), start);
    EXPECT_EQ(start->reviewButton()->tint(), light);
    EXPECT_EQ(start->anchorEditor()->palette().color(QPalette::Text), theme::primary(start));

    // Switching the view to dark must work the accent and text colours out again; the accent
    // changes, and the anchor text becomes white.
    theme::applyAppearance(w.view.get(), theme::Appearance::dark);
    ASSERT_TRUE(theme::isDark(start));
    const QColor dark = modeAccentColor(DiveMode::quickDip(), start);
    EXPECT_NE(dark, light);
    EXPECT_EQ(start->reviewButton()->tint(), dark);
    EXPECT_EQ(start->anchorEditor()->palette().color(QPalette::Text), theme::primary(start));
    EXPECT_EQ(start->anchorEditor()->palette().color(QPalette::Text).rgb(), qRgb(255, 255, 255));
}

TEST(MainWindowDiveStart, ReturnAndReviewContinueEvenEmptyAndThePickersFollowTheSwitch) {
    Window w;
    w.view->flow().selectMode(DiveMode::floatMode());
    w.settle();
    auto *start = w.screen<MainWindowDiveStartView>();
    ASSERT_NE(start, nullptr);
    QStringList badges;
    for (InfoBadge *badge : start->badges())
        badges << badge->text();
    // Float mode's badges read Flexible, 15 tabs and Surface; the pomodoro pickers start hidden.
    EXPECT_EQ(badges, (QStringList{"Flexible", "15 tabs", "Surface"}));
    EXPECT_TRUE(start->pickers()->isHidden());
    w.click(start->pomodoroSwitch());
    EXPECT_TRUE(w.view->flow().pomodoroConfig().isEnabled);
    EXPECT_FALSE(start->pickers()->isHidden());
    // Turning pomodoro on shows pickers holding 25 min of work, 5 min of break and 4 cycles.
    EXPECT_EQ(start->workPicker()->text(), QStringLiteral("25 min"));
    EXPECT_EQ(start->breakPicker()->text(), QStringLiteral("5 min"));
    EXPECT_EQ(start->cyclesPicker()->text(), QStringLiteral("4"));
    // chooseWorkMinutes writes to the flow's config and the picker label together.
    start->chooseWorkMinutes(60);
    EXPECT_EQ(w.view->flow().pomodoroConfig().workMinutes, 60);
    EXPECT_EQ(start->workPicker()->text(), QStringLiteral("60 min"));
    // Off hides the pickers and keeps their values.
    w.click(start->pomodoroSwitch());
    EXPECT_TRUE(start->pickers()->isHidden());
    EXPECT_EQ(w.view->flow().pomodoroConfig().workMinutes, 60);

    // Return in an empty anchor still starts the analysis, using "Focus session" as the task,
    // while the analysing screen shows empty quotes.
    QTest::keyClick(start->anchorEditor(), Qt::Key_Return);
    w.settle();
    EXPECT_EQ(w.view->shownScreen(), Screen::analyzing);
    ASSERT_EQ(w.f.analyses.size(), 1);
    EXPECT_EQ(w.f.analyses.first().task, QStringLiteral("Focus session"));
    EXPECT_EQ(w.screen<MainWindowAnalyzingView>()->shownTask(), QStringLiteral("\"\""));
}

TEST(MainWindowAnalyzing, TheSequenceEndsOnTheLastMessageAndTheDiverFollowsTheSetting) {
    // With immediate motion, showing the view runs all four steps of the sequence at once.
    Motion::ImmediateScope immediate; // the four steps land at once
    InMemoryUserDefaults defaults;
    MainWindowAnalyzingView view(QStringLiteral("Plan"), defaults);
    // Before show, only the first message and one lit bar appear.
    EXPECT_EQ(view.message(), QStringLiteral("Scanning your apps..."));
    EXPECT_EQ(view.litBars(), 1);
    view.show();
    EXPECT_EQ(view.message(), QStringLiteral("Setting your focus..."));
    EXPECT_EQ(view.depthLevel(), 3);
    EXPECT_EQ(view.litBars(), 4);
    EXPECT_TRUE(view.showsAnimation());
    // showsAnimation reads the setting each time it is called, so the change applies without
    // rebuilding the view.
    defaults.setValue(QStringLiteral("showLoadingAnimation"), false);
    EXPECT_FALSE(view.showsAnimation());
}

// Review

namespace {

// A lone approval view over bindings that hold the lists. Moves and edits made in the view write
// back into allowed, blocked and domains, where tests read them with get().
struct Review {
    // The standard apps are split: the first two start blocked and the rest allowed, with four
    // sites blocked.
    Review()
        : allowed(Binding<QList<InstalledApp>>::held(standardApps().mid(2))),
          blocked(Binding<QList<InstalledApp>>::held(standardApps().mid(0, 2))),
          domains(Binding<QStringList>::held(
              {QStringLiteral("a.com"), QStringLiteral("b.com"), QStringLiteral("c.com"), QStringLiteral("d.com")})) {}

    // Each call builds a fresh view over the same bindings, so edits from an earlier view are
    // still there. The back and dive callbacks count into backs and dives, and the grouping source
    // returns stored, which is empty unless a test sets it.
    std::unique_ptr<MainWindowApprovalView> make(std::optional<QString> reasoning = std::nullopt,
                                                 DiveMode mode = DiveMode::floatMode()) {
        auto view = std::make_unique<MainWindowApprovalView>(
            mode, QStringLiteral("Focus session"), MainWindowApprovalModel::Lists{allowed, blocked, domains}, reasoning,
            [this] { ++backs; }, [this] { ++dives; }, [this] { return stored; });
        // A fixed 420x640 size keeps row layout and reading order the same across runs.
        view->resize(420, 640);
        view->show();
        return view;
    }
    // A single round is enough here: the view schedules its rebuilds for the next turn of the
    // loop, and deferred deletes are sent so that old rows are gone.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The review in front, holding the keyboard, with Blocked Sites open; null when the window never became active.
    static MainWindowBlockedDomainsSection *openSitesByKeyboard(MainWindowApprovalView &view) {
        // Keyboard focus needs an active window. If activation never happens, as can occur on some
        // display servers, null is returned and the caller asserts.
        view.activateWindow();
        if (!QTest::qWaitForWindowActive(&view))
            return nullptr;
        MainWindowBlockedDomainsSection *sites = view.blockedSites();
        sites->header()->click();
        settle();
        return sites;
    }

    // Declared before the bindings, so immediate motion is on for as long as the views built from
    // them exist.
    Motion::ImmediateScope immediate;
    Binding<QList<InstalledApp>> allowed;
    Binding<QList<InstalledApp>> blocked;
    Binding<QStringList> domains;
    // Stays empty unless a test sets it, so the view sees no stored groupings.
    std::optional<QList<WebsiteGrouping>> stored;
    int backs = 0;
    int dives = 0;
};

} // namespace

TEST(MainWindowReview, CountsSortedColumnsSearchAndMoves) {
    Review r;
    auto view = r.make();
    // Without reasoning there is no text and no sparkles widget at all.
    EXPECT_EQ(view->reasoningText(), std::nullopt);
    EXPECT_EQ(view->sparkles(), nullptr);
    EXPECT_EQ(view->allowedHeader(), QStringLiteral("Allowed (3)"));
    EXPECT_EQ(view->blockedHeader(), QStringLiteral("Blocked (2)"));
    EXPECT_THAT(view->allowedColumn(), ElementsAre("Notes", "Slack", "Visual Studio Code"));
    // Float mode's footer shows an open-ended duration, Surface and 15 tabs.
    EXPECT_THAT(view->footerTexts(), ElementsAre("∞ min", "Surface", "15 tabs"));

    // Every allowed and blocked name contains an s, so filtering on it hides nothing, but the
    // clear action appears.
    view->searchField()->setText(QStringLiteral("s"));
    EXPECT_TRUE(view->clearSearchAction()->isVisible());
    EXPECT_THAT(view->allowedColumn(), ElementsAre("Notes", "Slack", "Visual Studio Code"));
    EXPECT_THAT(view->blockedColumn(), ElementsAre("Discord", "Music"));
    view->searchField()->setText(QStringLiteral("zzz"));
    // A search with no hits shows the "No matches" placeholder, while the header keeps counting
    // the whole list.
    EXPECT_THAT(view->allowedColumn(), ElementsAre("No matches"));
    EXPECT_EQ(view->allowedHeader(), QStringLiteral("Allowed (3)"));
    view->clearSearchAction()->trigger();
    EXPECT_EQ(view->searchField()->text(), QString());

    // The moved app goes to the end of the bound list, while the column shown re-sorts it by name.
    view->tapAllowedRow(1); // Slack
    Review::settle();
    EXPECT_EQ(appIds(r.blocked.get()).last(), QStringLiteral("com.tinyspeck.slackmacgap"));
    EXPECT_THAT(view->blockedColumn(), ElementsAre("Discord", "Music", "Slack"));
    view->tapAllowedRow(0);
    view->tapAllowedRow(0);
    Review::settle();
    view->tapAllowedRow(0);
    Review::settle();
    // With every allowed app moved away, the column shows the "None" placeholder and the count
    // reads 0.
    EXPECT_THAT(view->allowedColumn(), ElementsAre("None"));
    EXPECT_EQ(view->allowedHeader(), QStringLiteral("Allowed (0)"));

    // Dive In works with anything, and back is back.
    r.allowed.set({});
    r.blocked.set({});
    r.domains.set({});
    // After the bindings are emptied from outside, reload makes the view read them again; both
    // buttons still fire with nothing in any list.
    view->reload();
    view->diveButton()->click();
    view->backButton()->click();
    EXPECT_EQ(r.dives, 1);
    EXPECT_EQ(r.backs, 1);
}

TEST(MainWindowReview, RowsTintTowardsTheColumnTheyWouldMoveTo) {
    Review r;
    auto view = r.make();
    QList<MainWindowAppTableRow *> rows = view->findChildren<MainWindowAppTableRow *>();
    // Five rows, one per standard app; the loop keeps the last allowed row and the last blocked
    // row.
    ASSERT_EQ(rows.size(), 5);
    MainWindowAppTableRow *allowed = nullptr;
    MainWindowAppTableRow *blocked = nullptr;
    for (MainWindowAppTableRow *row : rows)
        (row->isAllowed() ? allowed : blocked) = row;
    ASSERT_TRUE(allowed && blocked);
    EXPECT_EQ(allowed->arrowSymbol(), QStringLiteral("arrow.right"));
    EXPECT_EQ(blocked->arrowSymbol(), QStringLiteral("arrow.left"));
    // Each row's hover fill is the colour of the column it would move to, at 15% alpha: red for an
    // allowed row, green for a blocked one.
    EXPECT_EQ(allowed->hoverFill(), theme::withAlpha(theme::red(allowed), 0.15));
    EXPECT_EQ(blocked->hoverFill(), theme::withAlpha(theme::green(blocked), 0.15));
    // The arrow is invisible until the row is hovered, then fully opaque.
    EXPECT_EQ(allowed->arrowOpacity(), 0.0);
    allowed->hover()->setHovered(true);
    EXPECT_EQ(allowed->arrowOpacity(), 1.0);
}

TEST(MainWindowReview, ReasoningPillTurnsItsSparkles) {
    Review r;
    // Turns immediate motion off for this test, so the sparkles' rotation runs as a real animation
    // that can be observed.
    Motion::setImmediate(false);
    auto view = r.make(QStringLiteral("Because"));
    EXPECT_EQ(view->reasoningText(), QStringLiteral("Because"));
    ASSERT_NE(view->sparkles(), nullptr);
    EXPECT_TRUE(view->sparkles()->isRotating());
}

TEST(MainWindowReview, BlockedSitesGroupingsFieldAndChips) {
    Review r;
    // A stored grouping with its last flag set to true is added to those the view offers.
    WebsiteGrouping mine{QUuid::createUuid(), QStringLiteral("Mine"), {QStringLiteral("m.com")}, true};
    r.stored = QList<WebsiteGrouping>{mine};
    auto view = r.make();
    MainWindowBlockedDomainsSection *sites = view->blockedSites();
    EXPECT_EQ(sites->headerText(), QStringLiteral("Blocked Sites (4)"));
    EXPECT_FALSE(sites->isExpanded());
    EXPECT_TRUE(sites->showsCollapsedText());
    // Collapsed, the section lists the first three sites and an ellipsis; the header counts all
    // four.
    EXPECT_EQ(sites->collapsedText(), QStringLiteral("a.com, b.com, c.com..."));

    sites->header()->click();
    EXPECT_TRUE(sites->isExpanded());
    EXPECT_FALSE(sites->showsCollapsedText());
    EXPECT_EQ(sites->chipDomains(), r.domains.get());
    // Seven grouping buttons are expected, with the stored one last and no delete control on it.
    ASSERT_EQ(sites->groupingButtons().size(), 7);
    EXPECT_EQ(sites->groupingButtons().last()->grouping().name, QStringLiteral("Mine"));
    EXPECT_FALSE(sites->groupingButtons().last()->hasDeleteControl());

    // A grouping on, then off again.
    sites->groupingButtons().last()->chip()->click();
    EXPECT_EQ(r.domains.get().last(), QStringLiteral("m.com"));
    EXPECT_TRUE(sites->groupingButtons().last()->isActive());
    sites->groupingButtons().last()->chip()->click();
    EXPECT_FALSE(r.domains.get().contains(QStringLiteral("m.com")));

    // The field: blanks cannot be added and are cleared; a typed site lands trimmed and lower-cased.
    TextField *field = static_cast<TextField *>(sites->domainField());
    // Whitespace alone keeps the add button disabled, and Return clears the field without adding
    // anything.
    QTest::keyClicks(field, QStringLiteral("  \t"));
    EXPECT_FALSE(sites->addButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(r.domains.get().size(), 4);
    // The typed site is trimmed and lower-cased before it lands at the end of the list, and the
    // field empties.
    QTest::keyClicks(field, QStringLiteral(" News.Example "));
    EXPECT_TRUE(sites->addButton()->isEnabled());
    sites->addButton()->click();
    EXPECT_EQ(r.domains.get().last(), QStringLiteral("news.example"));
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(sites->headerText(), QStringLiteral("Blocked Sites (5)"));

    // A chip's cross removes every entry of its domain.
    r.domains.set({QStringLiteral("x.com"), QStringLiteral("y.com"), QStringLiteral("x.com")});
    view->reload();
    auto chips = sites->findChildren<Chip *>(QStringLiteral("domainChip"));
    // The chips are rebuilt on the next loop turn, so the list is taken again after settling.
    Review::settle();
    chips = sites->findChildren<Chip *>(QStringLiteral("domainChip"));
    ASSERT_EQ(chips.size(), 3);
    // One chip's cross removes every entry of that domain, not just the one chip.
    emit chips.first()->trailingClicked();
    Review::settle();
    EXPECT_EQ(r.domains.get(), QStringList{QStringLiteral("y.com")});
    EXPECT_EQ(sites->chipDomains(), QStringList{QStringLiteral("y.com")});
}

TEST(MainWindowReview, AnEntryThatBlocksNothingIsAGreyChipSayingWhyAndLeftOutOfTheCount) {
    // notAppliedEntries pairs each stored spelling that blocks nothing with the reason shown for
    // it.
    for (const auto &[entry, reason] : notAppliedEntries) {
        SCOPED_TRACE(entry);
        Review r;
        const QString stored = QString::fromUtf8(entry);
        r.domains.set({QStringLiteral("x.com"), stored, QStringLiteral("bücher.de")});
        auto view = r.make();
        MainWindowBlockedDomainsSection *sites = view->blockedSites();
        // The entry in the middle is left out of the count: three stored sites, two counted.
        EXPECT_EQ(sites->headerText(), QStringLiteral("Blocked Sites (2)"));
        sites->header()->click();
        Review::settle();
        const auto chips = sites->findChildren<Chip *>(QStringLiteral("domainChip"));
        ASSERT_EQ(chips.size(), 3);
        // That chip carries a suffix and is grey, with its reason as tooltip and as accessible
        // description; blocking chips have no description and stay orange.
        EXPECT_EQ(chips.at(1)->text(), stored + QStringLiteral(" \u00B7 not applied"));
        EXPECT_EQ(chips.at(1)->accessibleDescription(), QString::fromUtf8(reason));
        EXPECT_EQ(chips.at(1)->toolTip(), QString::fromUtf8(reason));
        EXPECT_EQ(chips.at(1)->contentColor(), theme::gray(chips.at(1)));
        EXPECT_EQ(chips.at(0)->accessibleDescription(), QString());
        EXPECT_EQ(chips.at(2)->contentColor(), theme::orange(chips.at(2)));
        // A not-applied chip can still be removed with its cross, which leaves the other two in
        // order.
        emit chips.at(1)->trailingClicked();
        Review::settle();
        EXPECT_EQ(r.domains.get(), (QStringList{QStringLiteral("x.com"), QStringLiteral("bücher.de")}));
    }
    Review r;
    // A bare top-level label blocks nothing either, so the count is 0.
    r.domains.set({QStringLiteral("com")});
    auto view = r.make();
    EXPECT_EQ(view->blockedSites()->headerText(), QStringLiteral("Blocked Sites (0)"));
}

TEST(MainWindowHome, ARecentCardCountsOnlyTheSitesItBlocks) {
    // A card's site count also skips entries that block nothing: one real site reads "1 site", and
    // none leaves the site label out entirely.
    for (const auto &[domains, sites] : std::initializer_list<std::pair<QStringList, QString>>{
             {{QStringLiteral("x.com"), QStringLiteral("com")}, QStringLiteral("1 site")},
             {{QStringLiteral("com"), QStringLiteral("*.")}, QString()}}) {
        SCOPED_TRACE(domains.join(QLatin1Char(',')).toStdString());
        TaskHistoryEntry entry;
        entry.task = QStringLiteral("Write");
        entry.blockedDomains = domains;
        MainWindowRecentTaskCard card(entry, {}, {});
        QStringList texts;
        for (const ElidedLabel *label : card.findChildren<ElidedLabel *>())
            texts << label->text();
        // With no apps in the entry, "0 apps" is always the first label.
        QStringList expected{QStringLiteral("0 apps")};
        if (!sites.isEmpty())
            expected << sites;
        EXPECT_EQ(texts, expected);
    }
}

TEST(MainWindowReview, TabReachesTheSitesAfterTheFieldAndSpaceRemovesOneHandingTheFocusOn) {
    Review r;
    auto view = r.make();
    MainWindowBlockedDomainsSection *sites = Review::openSitesByKeyboard(*view);
    ASSERT_NE(sites, nullptr);
    const auto chips = [sites] { return sites->findChildren<Chip *>(QStringLiteral("domainChip")); };
    ASSERT_EQ(chips().size(), 4);
    sites->domainField()->setFocus(Qt::TabFocusReason);
    // The add button is disabled while the field is empty, so Tab skips it and lands on the first
    // chip.
    QTest::keyClick(sites->domainField(), Qt::Key_Tab); // the plus is off while the field is empty
    Review::settle();
    ASSERT_NE(qobject_cast<Chip *>(QApplication::focusWidget()), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("a.com"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Space on the second chip removes it, and focus moves to the chip that takes its place.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // b.com goes, c.com takes its place
    Review::settle();
    EXPECT_EQ(r.domains.get(),
              (QStringList{QStringLiteral("a.com"), QStringLiteral("c.com"), QStringLiteral("d.com")}));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("c.com"));
    // Three more Spaces remove the rest; with no chip left, focus returns to the domain field.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        Review::settle();
    }
    EXPECT_EQ(r.domains.get(), QStringList{});
    EXPECT_EQ(QApplication::focusWidget(), sites->domainField());
}

TEST(MainWindowReview, TabReadsTheReviewFromTopToBottom) {
    Review r;
    auto view = r.make();
    MainWindowBlockedDomainsSection *sites = Review::openSitesByKeyboard(*view);
    ASSERT_NE(sites, nullptr);
    // The rows, the groups and the chips are all made after "Dive In": Tab still meets them where they are drawn.
    view->backButton()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> visited{view->backButton()};
    for (int i = 0; i < 80 && visited.last() != view->diveButton(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    ASSERT_EQ(visited.last(), view->diveButton());
    const auto at = [&](const QWidget *stop) { return visited.indexOf(const_cast<QWidget *>(stop)); };
    const auto rows = view->findChildren<MainWindowAppTableRow *>();
    const auto groups = sites->findChildren<GroupingButton *>();
    const auto chips = sites->findChildren<Chip *>(QStringLiteral("domainChip"));
    ASSERT_FALSE(rows.isEmpty());
    ASSERT_FALSE(groups.isEmpty());
    ASSERT_EQ(chips.size(), 4);
    // Expected order: back, search, the rows, the sites header, the groupings, the field, the
    // chips, then Dive In.
    EXPECT_EQ(at(view->searchField()), 1);
    for (const MainWindowAppTableRow *row : rows) {
        EXPECT_GT(at(row), at(view->searchField()));
        EXPECT_LT(at(row), at(sites->header()));
    }
    for (const GroupingButton *group : groups) {
        EXPECT_GT(at(group->chip()), at(sites->header()));
        EXPECT_LT(at(group->chip()), at(sites->domainField()));
    }
    for (const Chip *chip : chips) {
        EXPECT_GT(at(chip), at(sites->domainField()));
        EXPECT_LT(at(chip), at(view->diveButton()));
    }
    // The stops are back and search, the rows, the header, the groupings, the field, the chips and
    // Dive In. The disabled add button is not among them.
    EXPECT_EQ(visited.size(), 2 + rows.size() + 1 + groups.size() + 1 + chips.size() + 1);
    // The two columns are read one after the other; everything else from top to bottom.
    QList<QWidget *> outsideColumns;
    for (QWidget *stop : visited)
        if (!qobject_cast<MainWindowAppTableRow *>(stop))
            outsideColumns.append(stop);
    expectVisibleStopsInReadingOrder(outsideColumns);
}

// Running dive

// No audio output: the sound control reads "No sound" and cannot be pressed.
TEST(MainWindowRunningDive, TheSoundControlSaysWhenNoAudioOutputExists) {
    Window w;
    // Makes audio fail and turns brown noise on, so the sound control has to show that no output
    // exists.
    w.f.dive.audio.failure = QStringLiteral("no audio output device");
    w.f.dive.defaults.setValue(DiveManager::brownNoiseEnabledKey, true);
    w.f.dive.start(DiveMode::quickDip());
    w.f.dive.advance(DiveManager::submergeDelay);
    w.settle();
    auto *running = w.screen<MainWindowActiveDiveView>();
    ASSERT_NE(running, nullptr);
    EXPECT_FALSE(running->soundButton()->isEnabled());
    // The control is disabled, and both its tooltip and its visible label explain why.
    EXPECT_EQ(running->soundButton()->toolTip(), QStringLiteral("Sound unavailable: no audio output was found"));
    auto *label = running->soundButton()->findChild<ElidedLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("No sound"));
}

// A minimised or closed window lays nothing out each second; it shows the time of the moment it comes back.
TEST(MainWindowRunningDive, AMinimisedOrClosedWindowSkipsTheSecondsAndCatchesUpAsItComesBack) {
    // Runs once with the window minimised and once with it hidden.
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "minimised");
        Window w;
        w.f.dive.start(DiveMode::quickDip());
        w.f.dive.advance(DiveManager::submergeDelay + 5);
        w.settle();
        auto *running = w.screen<MainWindowActiveDiveView>();
        ASSERT_NE(running, nullptr);
        const QString before = running->tank()->timeText();
        if (closed)
            running->window()->hide();
        else
            running->window()->setWindowState(Qt::WindowMinimized);
        // A minute passes with the window away; the time shown must not change meanwhile.
        w.f.dive.advance(60);
        EXPECT_EQ(running->tank()->timeText(), before);
        if (closed)
            running->window()->show();
        else
            running->window()->setWindowState(Qt::WindowNoState);
        // Coming back refreshes the time at once, with no settle, to the session's remaining time
        // at the fake clock's now.
        EXPECT_EQ(running->tank()->timeText(),
                  w.f.engine().currentSession()->timeRemainingFormatted(w.f.engine().clock().now()));
        EXPECT_NE(running->tank()->timeText(), before);
    }
}

TEST(MainWindowRunningDive, ControlsAndTheirStates) {
    Window w;
    w.f.dive.start(DiveMode::deepDive());
    w.f.dive.advance(DiveManager::submergeDelay);
    w.settle();
    auto *running = w.screen<MainWindowActiveDiveView>();
    ASSERT_NE(running, nullptr);
    // In Deep Dive the Surface button is disabled, and the subtitle reads Abyss.
    EXPECT_FALSE(running->surfaceButton()->isEnabled()); // abyss
    EXPECT_EQ(running->subtitleLine(), QStringLiteral("Abyss"));
    EXPECT_FALSE(running->showsBreakHint());
    // Breathing is required only when symbol effects run; with effects off or motion immediate,
    // the check passes anyway.
    EXPECT_TRUE(running->anchorSymbol()->isBreathing() || !Motion::symbolEffectsEnabled() || Motion::immediate());
    EXPECT_EQ(running->soundSymbol()->symbol(), QStringLiteral("speaker.slash"));

    w.click(running->timerButton());
    // The timer callback fires once, and the task-list callback fires on each of the two presses.
    w.click(running->taskListButton());
    w.click(running->taskListButton());
    EXPECT_EQ(w.timerShown, 1);
    EXPECT_EQ(w.taskListToggled, 2);

    // The sound symbol follows the player's reported state, not the press.
    w.click(running->soundButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.f.engine().isAudioPlaying(); }, 2000));
    EXPECT_EQ(running->soundSymbol()->symbol(), QStringLiteral("speaker.wave.2.fill"));

    // A blocked distraction counts and wiggles.
    w.f.engine().handleBlocked(QStringLiteral("app"), QStringLiteral("Slack"));
    EXPECT_EQ(running->blockedBadge()->value(), QStringLiteral("1"));
    EXPECT_EQ(running->blockedBadge()->symbolView()->playCount(SymbolEffect::wiggle), 1);
}

TEST(MainWindowRunningDive, APomodoroBreakDimsTheAnchorAndShowsTheHint) {
    Window w;
    w.f.dive.start(DiveMode::floatMode(), QStringLiteral("Read"), {25, 5, 15, 2, true});
    // Advances one second past 25 minutes after submerging; the test requires the session to be on
    // a break by then.
    w.f.dive.advance(DiveManager::submergeDelay + 25 * 60 + 1);
    w.settle();
    auto *running = w.screen<MainWindowActiveDiveView>();
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(w.f.engine().currentSession()->isOnBreak);
    EXPECT_EQ(running->titleLine(), QStringLiteral("Break"));
    EXPECT_EQ(running->subtitleLine(), QStringLiteral("Take a breather"));
    EXPECT_TRUE(running->showsBreakHint());
    // During a break the anchor dims to half opacity, the hint shows and Surface stays enabled.
    EXPECT_DOUBLE_EQ(running->anchorOpacity(), 0.5);
    EXPECT_TRUE(running->tank()->isOnBreak());
    EXPECT_TRUE(running->surfaceButton()->isEnabled());
}

// Summary

TEST(MainWindowSummary, DoneDismissesAtOnceAndTheTextsFollowTheSummary) {
    SessionSummary summary;
    // 3600.9 seconds reads "1h 0m": the fraction is dropped and whole minutes are shown.
    summary.duration = 3600.9;
    summary.distractionsBlocked = 5;
    summary.currentStreak = 2;
    summary.tasksCompleted = 3;
    summary.tasksTotal = 3;
    int dismissed = 0;
    {
        // Before the entrance has run, Done still works.
        MainWindowSessionSummaryView view(summary, std::nullopt, [&] { ++dismissed; });
        view.show();
        EXPECT_FALSE(view.triggerCheckmark());
        view.doneButton()->click();
        EXPECT_EQ(dismissed, 1);
        EXPECT_THAT(view.statValues(), ElementsAre("1h 0m", "5", "2"));
        // Five blocked distractions colour the count orange, and three of three tasks make the
        // task symbol green.
        EXPECT_EQ(view.blockedColor(), theme::orange(&view));
        EXPECT_EQ(view.taskLine(), QStringLiteral("3/3 tasks completed"));
        EXPECT_EQ(view.taskSymbolColor(), theme::green(&view));
        EXPECT_EQ(view.encouragement(), QStringLiteral("Nice work pushing through those distractions!"));
        EXPECT_EQ(view.milestoneCard(), nullptr);
    }
    // For the second view motion is immediate, so the stats and checkmark run at once and the
    // milestone symbol bounces once.
    Motion::ImmediateScope immediate;
    summary.distractionsBlocked = 0;
    summary.tasksTotal = 0;
    MainWindowSessionSummaryView view(summary, FocusMilestone::firstDive, [] {});
    view.show();
    EXPECT_TRUE(view.showStats());
    EXPECT_TRUE(view.triggerCheckmark());
    EXPECT_EQ(view.milestoneSymbol()->playCount(SymbolEffect::bounceUp), 1);
    // No distractions turns the blocked count green, and no tasks leaves out the task line.
    EXPECT_EQ(view.blockedColor(), theme::green(&view));
    EXPECT_EQ(view.taskLine(), std::nullopt);
    EXPECT_EQ(view.milestoneText(), QStringLiteral("Welcome to the depths! Your focus journey begins."));
}

// Keyboard

// Each control Tab reaches shows whole within every area that scrolls it, and none comes to rest under the header
// pinned over the window's top, going down and coming back up.
TEST(MainWindow, TabBringsEachControlWholeIntoViewBelowThePinnedHeader) {
    Window w;
    // Eight history entries and a 360-high area make the home screen taller than the window, so
    // Tab has to scroll.
    w.addHistory(8);
    auto *window = new MainWindow(w.view.release());
    const std::unique_ptr<MainWindow> owner(window);
    window->setAvailableArea(QRect(0, 0, 1280, 360)); // a short screen: the home screen scrolls
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    w.settle();
    QWidget *header = window->view()->header();
    const auto globalRect = [](const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint()), widget->size()); };
    int checked = 0;
    // Thirty Tab presses and then thirty Backtab presses, checking scrolling in both directions.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (int press = 0; press < 30; ++press) {
            // Until focus lands somewhere, the key goes to the window itself.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, key);
            w.settle();
            QWidget *focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            SCOPED_TRACE(describe(focused).toStdString());
            const QRect box = globalRect(focused);
            // Checks every enclosing scroll area, not just the nearest, so that nested scrolling
            // cannot leave part of the control cut off.
            for (QWidget *up = focused->parentWidget(); up; up = up->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(up)) {
                    const QRect view = globalRect(area->viewport());
                    EXPECT_TRUE(view.contains(box)) << "cut by its scroll area";
                }
            // Controls inside the header are skipped. Any other control must start below the
            // header's bottom edge, and it is counted as checked.
            if (!header->isAncestorOf(focused)) {
                EXPECT_GE(box.top(), globalRect(header).bottom()) << "under the header";
                ++checked;
            }
        }
    }
    // At least 20 checks ensure the walk really crossed the scrolled content.
    EXPECT_GE(checked, 20);
}

TEST(MainWindow, TabFollowsTheVisualOrderWithNoInvisibleStops) {
    Window w;
    w.addHistory(3);
    auto *window = new MainWindow(w.view.release());
    const std::unique_ptr<MainWindow> owner(window);
    window->setAvailableArea(QRect(0, 0, 1280, 800));
    window->show();
    w.settle();
    // tabStops collects the focus chain of the whole window, and describe names each stop for the
    // failure message.
    const QList<QWidget *> stops = tabStops(window);
    QStringList names;
    for (QWidget *stop : stops)
        names << describe(stop);
    // The settings button, Clear, the three recent cards, the three modes, Custom.
    ASSERT_GE(stops.size(), 9) << names.join(", ").toStdString();
    expectVisibleStopsInReadingOrder(stops);
    // Return picks the focused card.
    auto *home = qobject_cast<MainWindowSurfaceView *>(window->view()->screenWidget());
    ASSERT_NE(home, nullptr);
    QList<MainWindowRecentTaskCard *> cards = home->findChildren<MainWindowRecentTaskCard *>();
    ASSERT_FALSE(cards.isEmpty());
    // Focuses the first recent card as Tab would; Return must then pick it and open its approval
    // screen.
    cards.first()->button()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cards.first()->button(), Qt::Key_Return);
    w.settle();
    EXPECT_EQ(window->view()->shownScreen(), Screen::approval);
}
