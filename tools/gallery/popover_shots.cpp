// The menu-bar popover's screens in their states, each built by the real popover root inside the popover window as
// it shows under the tray icon.

#include "gallery.h"
#include "gallery_environment.h"
#include "keyboard_focus.h"
#include "session/always_allowed_apps.h"

#include "blocking/permissions_manager.h"
#include "session/dive_manager.h"
#include "session/saved_sessions_store.h"
#include "session/session_summary.h"
#include "session/task_history_manager.h"
#include "ui/common/plain_button.h"
#include "ui/popover/active_dive_view.h"
#include "ui/popover/analyzing_view.h"
#include "ui/common/chip.h"
#include "ui/popover/app_column_view.h"
#include "ui/popover/editable_approval_view.h"
#include "ui/popover/editable_blocked_domains_section.h"
#include "ui/popover/tray_popover_view.h"
#include "ui/popover/permission_row.h"
#include "ui/popover/popover_flow.h"
#include "ui/popover/popover_window.h"
#include "ui/popover/session_summary_view.h"
#include "ui/popover/surface_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

using namespace halvane;
using gallery::Environment;

namespace {

// Options shared by nearly every shot below: desktop placement with a margin of 24. The lone
// permission row shot passes only a width instead, since it is not inside a popover window.
const gallery::ShotOptions popover{.desktop = true, .margin = 24};

// The fixed app list that the flow's installed-apps service returns on every call. The four
// allowed IDs in analysed() are all among these entries.
QList<InstalledApp> installedApps() {
    // A small factory so each entry stays one call. QLatin1String suits these literals because
    // every one of them is plain ASCII.
    auto app = [](const char *id, const char *name, const char *category) {
        return InstalledApp::make(QLatin1String(id), QLatin1String(name), QLatin1String(category));
    };
    return {app("org.gnome.Calendar", "Calendar", "productivity"),
            app("com.hnc.Discord", "Discord", "communication"),
            app("org.gnome.Nautilus", "Files", "utilities"),
            app("org.mozilla.firefox", "Firefox", "browser"),
            app("org.gimp.GIMP", "GIMP", "design"),
            app("org.gnome.Music", "Music", "entertainment"),
            app("org.gnome.Notes", "Notes", "productivity"),
            app("org.signal.Signal", "Signal", "communication"),
            app("com.tinyspeck.slackmacgap", "Slack", "communication"),
            app("com.spotify.client", "Spotify", "entertainment"),
            app("org.gnome.Terminal", "Terminal", "development"),
            app("com.microsoft.VSCode", "Visual Studio Code", "development"),
            app("org.mozilla.Thunderbird", "Thunderbird", "communication"),
            app("us.zoom.Zoom", "Zoom", "communication")};
}

// Builds one recent-task record with `allowed` synthetic bundle IDs. With allowed = 3 the list is
// app.0, app.1, app.2, and with 0 it stays empty. A fresh UUID keeps the entries of one shot
// distinct even when their task text repeats.
TaskHistoryEntry historyEntry(const QString &task, int allowed) {
    TaskHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.task = task;
    for (int i = 0; i < allowed; ++i)
        entry.allowedBundleIDs.append(QStringLiteral("app.%1").arg(i));
    entry.modeID = DiveMode::quickDip().id;
    entry.duration = 25;
    // A fixed timestamp, unlike the random id above, makes every run record the same time for each
    // entry.
    entry.timestamp = QDateTime(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);
    return entry;
}

// Derives a custom mode from the deep dive preset and overwrites its id, name, custom flag and
// duration. The preset's blocked list is cut to its first `blocked` entries. QList::mid(0, n)
// returns the whole list when n exceeds its size, and an empty list when n is 0.
DiveMode savedMode(const QString &name, qint64 minutes, int blocked) {
    DiveMode mode = DiveMode::deepDive();
    mode.id = QUuid::createUuid();
    mode.name = name;
    mode.isCustom = true;
    // Callers pass 0 here for the sessions named as open-ended.
    mode.durationMinutes = minutes;
    mode.blockedAppBundleIDs = mode.blockedAppBundleIDs.mid(0, blocked);
    return mode;
}

// The popover's own objects over the shot's engine: a trusted tracker, the history and saved sessions in the shot's
// defaults, and an analysis that answers only when the shot says so.
struct Popover {
    // Members initialise in declaration order: env, permissions, history, saved, flow, then
    // pending. So flow gets references to permissions and history after those two are built. The
    // hot-key provider always yields null, and the installed apps come from installedApps().
    explicit Popover(Environment &env)
        : env(env), permissions(env.fixture().accessibility, env.defaults(), env.scheduler(),
                                [] { return static_cast<GlobalHotKeyManager *>(nullptr); }),
          history(env.defaults()), saved(env.defaults()),
          flow({env.engine(), permissions, history, [] { return installedApps(); },
                [this](const QString &, const QList<InstalledApp> &, PopoverFlow::AnalysisDone done) {
                    // The analysis service only stores its completion and never answers by itself.
                    // A flow that starts analysing stays waiting until analyse() invokes pending,
                    // and analysingAt relies on this.
                    pending = std::move(done);
                }}) {}

    // The root in the popover window, on a 1280 by 800 desktop with the tray at the top.
    PopoverWindow *window() {
        // The root gets the saved-sessions store and the shot's defaults; the four trailing braced
        // arguments are left default-constructed.
        auto *root = new TrayPopoverView(flow, {saved, env.defaults(), {}, {}, {}, {}});
        auto *window = new PopoverWindow(root);
        // 32 + 768 = 800, so the area fills the desktop below a 32-pixel strip at the top.
        window->setScreenArea(QRect(0, 32, 1280, 768));
        // The screen area is set first, so fitting happens against the area just given. The
        // many-saved shot, whose content is taller than this area, depends on that cap.
        window->fitToContent();
        return window;
    }
    // The static_cast assumes the content is the TrayPopoverView made in window(). Call this only
    // on windows from window(), never on those from framed(), and ask for the type of the screen
    // the flow is currently on.
    template <class T> T *screen(PopoverWindow *window) {
        return static_cast<TrayPopoverView *>(window->content())->screenAs<T>();
    }
    // Selects the quick dip mode, sets the anchor and starts analysis, then answers at once. If
    // the flow called the analysis service, pending holds that completion and receives `result`. A
    // std::nullopt result is how the fallback shot asks for a failed analysis. If pending is still
    // empty, nothing is answered.
    void analyse(const QString &anchor, std::optional<PopoverFlow::AnalysisResult> result) {
        flow.selectMode(DiveMode::quickDip());
        flow.setAnchor(anchor);
        flow.startAnalysis();
        if (pending)
            pending(std::move(result));
    }

    // The environment's defaults, scheduler, engine and fixture back every object below. popoverOf
    // creates each Popover through env.make.
    Environment &env;
    PermissionsManager permissions;
    TaskHistoryManager history;
    SavedSessionsStore saved;
    PopoverFlow flow;
    // Empty until the flow calls its analysis service. Only the latest completion is kept, and it
    // is not cleared after analyse() calls it.
    PopoverFlow::AnalysisDone pending;
};

// The fixture must read as trusted before make constructs the PermissionsManager, so each popover
// starts past the permission check. The permissions shot revokes it afterwards on the manager
// itself. Every call makes a new Popover.
Popover &popoverOf(Environment &env) {
    env.fixture().accessibility.trusted = true;
    return env.make<Popover>(env);
}

// After the window is shown (the gallery shows it, then handles events): for states that follow the first show.
void afterShow(QWidget *window, std::function<void()> step) {
    // A zero-delay single shot runs step on a later pass of the event loop, after the gallery has
    // shown the window. Because the window is the context object, Qt drops the step if the window
    // is deleted first.
    QTimer::singleShot(0, window, std::move(step));
}

// A successful analysis: four allowed IDs taken from installedApps(), four blocked domains and a
// reasoning text. The approval and search shots all build on it.
PopoverFlow::AnalysisResult analysed() {
    PopoverFlow::AnalysisResult result;
    result.allowedApps = {QStringLiteral("com.microsoft.VSCode"), QStringLiteral("org.gnome.Terminal"),
                          QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.gnome.Notes")};
    result.blockedDomains = {QStringLiteral("reddit.com"), QStringLiteral("youtube.com"),
                             QStringLiteral("news.ycombinator.com"), QStringLiteral("twitter.com")};
    result.reasoning = QStringLiteral("Coding needs your editor, a terminal and docs in the browser; chat and music "
                                      "pull you out of the flow.");
    return result;
}

// Duration 25 * 60 + 4 = 1504, with tasks 2 of 3 done and two drifts. The blocked apps list
// repeats one name, so the view gets a duplicate entry. The no-milestone shot raises
// tasksCompleted to 3 and driftCount to 0.
SessionSummary richSummary() {
    SessionSummary s;
    s.duration = 25 * 60 + 4;
    s.distractionsBlocked = 6;
    s.blockedApps = {QStringLiteral("Slack"), QStringLiteral("Discord"), QStringLiteral("Slack")};
    s.blockedSites = {QStringLiteral("reddit.com")};
    s.currentStreak = 8;
    s.driftCount = 2;
    s.stepsCompleted = 3;
    s.tasksCompleted = 2;
    s.tasksTotal = 3;
    return s;
}

// Puts a screen that the flow did not build, such as a summary view, into the same window and
// screen area as Popover::window(). Popover::screen must not be used on the result.
QWidget *framed(QWidget *screen) {
    auto *window = new PopoverWindow(screen);
    window->setScreenArea(QRect(0, 32, 1280, 768));
    window->fitToContent();
    return window;
}

// Takes the mode by value, so only the copy's duration changes and the preset passed in is left
// untouched.
DiveMode minutes(DiveMode mode, qint64 duration) {
    mode.durationMinutes = duration;
    return mode;
}

// Starts analysis without analyse(), so any stored completion is never called and the flow stays
// on the analysing screen. The stage is applied after the first show. The lambda holds p by
// reference, so the environment must keep the Popover alive until the queued step runs.
QWidget *analysingAt(Environment &env, int stage, const QString &task = QStringLiteral("Write the quarterly report")) {
    Popover &p = popoverOf(env);
    p.flow.selectMode(DiveMode::quickDip());
    p.flow.setAnchor(task);
    p.flow.startAnalysis();
    PopoverWindow *window = p.window();
    // The shots below pass stages 0 to 3.
    afterShow(window, [&p, window, stage] { p.screen<AnalyzingView>(window)->setDepthLevel(stage); });
    return window;
}

// Each entry holds a shot name, a builder that takes the environment and returns the top-level
// widget, and the shot's options.
const gallery::Registrar shots{
    // Permission screen.
    {QStringLiteral("popover_permissions"),
     [](Environment &env) -> QWidget * {
         // popoverOf first marks accessibility as trusted, and the manager then has it turned off,
         // which gives the permission screen.
         Popover &p = popoverOf(env);
         p.permissions.setHasAccessibilityPermission(false);
         // The window is built after permission is revoked, so the root starts from that state.
         return p.window();
     },
     popover},
    {QStringLiteral("popover_permission_row_granted"),
     [](Environment &) -> QWidget * {
         // Built on its own rather than inside a popover window, with true as its fourth argument
         // and a callback that does nothing.
         return new PermissionRow(QStringLiteral("hand.raised.fill"), QStringLiteral("Accessibility"),
                                  QStringLiteral("Required to monitor and block distracting apps"), true, [] {});
     },
     {.width = 268}},

    // Mode picker.
    {QStringLiteral("popover_picker_empty"), [](Environment &env) -> QWidget * { return popoverOf(env).window(); },
     popover},
    {QStringLiteral("popover_picker_recent_and_saved"),
     [](Environment &env) -> QWidget * {
         // Six entries with four allowed IDs each. The sixth's text marks it as the one beyond
         // what the picker lists.
         Popover &p = popoverOf(env);
         QList<TaskHistoryEntry> history;
         for (const char *task : {"Fix the login bug", "Write the quarterly report for the board", "Inbox zero",
                                  "Plan the sprint", "Read the paper", "Sixth, not shown"})
             history.append(historyEntry(QString::fromUtf8(task), 4));
         p.history.setHistory(history);
         // Two saved modes: 45 minutes with the preset trimmed to three blocked apps, and 0
         // minutes with none.
         p.saved.save(
             {savedMode(QStringLiteral("Morning writing"), 45, 3), savedMode(QStringLiteral("Open study"), 0, 0)});
         return p.window();
     },
     popover},
    {QStringLiteral("popover_picker_hover"),
     [](Environment &env) -> QWidget * {
         // Hover is set directly on the first recent chip and on the custom card, with no pointer
         // involved.
         Popover &p = popoverOf(env);
         p.history.setHistory(
             {historyEntry(QStringLiteral("Fix the login bug"), 3), historyEntry(QStringLiteral("Inbox zero"), 0)});
         PopoverWindow *window = p.window();
         SurfaceView *surface = p.screen<SurfaceView>(window);
         // first() needs at least one chip, and the two history entries above supply them.
         surface->recentChips().first()->hover()->setHovered(true);
         surface->customCard()->hover()->setHovered(true);
         return window;
     },
     popover},
    {QStringLiteral("popover_picker_keyboard_focus"),
     [](Environment &env) -> QWidget * {
         // Two recent tasks, with 3 and 0 allowed IDs, so that mode cards and chips both appear
         // before the keyboard focus is placed.
         Popover &p = popoverOf(env);
         p.history.setHistory(
             {historyEntry(QStringLiteral("Fix the login bug"), 3), historyEntry(QStringLiteral("Inbox zero"), 0)});
         PopoverWindow *window = p.window();
         SurfaceView *surface = p.screen<SurfaceView>(window);
         // Reached by Tab: the ring a keyboard user follows.
         QTimer::singleShot(0, window, [window, surface] {
             // The window is made active before focusing, so the focus lands in the active window
             // and the Tab reason goes with it. This runs after the show, like afterShow.
             QApplication::setActiveWindow(window);
             // value(1) picks the second mode card.
             surface->modeCards().value(1)->setFocus(Qt::TabFocusReason);
         });
         return window;
     },
     popover},
    {QStringLiteral("popover_picker_many_saved_scrolls"),
     [](Environment &env) -> QWidget * {
         // A single history entry keeps the recent list short, so the height comes from the saved
         // list.
         Popover &p = popoverOf(env);
         p.history.setHistory({historyEntry(QStringLiteral("Fix the login bug"), 3)});
         QList<DiveMode> saved;
         for (int i = 1; i <= 12; ++i)
             saved.append(savedMode(QStringLiteral("Saved session %1").arg(i), i % 3 == 0 ? 0 : 15 * i, i % 4));
         p.saved.save(saved);
         return p.window(); // taller than the screen: capped, the rest scrolls
     },
     popover},

    // Anchor entry.
    {QStringLiteral("popover_anchor_empty"),
     [](Environment &env) -> QWidget * {
         // A mode is chosen but no anchor is typed, and the field is explicitly left unfocused.
         Popover &p = popoverOf(env);
         p.flow.selectMode(DiveMode::quickDip());
         p.flow.setAnchorFocused(false);
         return p.window();
     },
     popover},
    {QStringLiteral("popover_anchor_breaks"),
     [](Environment &env) -> QWidget * {
         // The deep dive preset with an anchor and a five-value pomodoro configuration, set before
         // the window is built.
         Popover &p = popoverOf(env);
         p.flow.selectMode(DiveMode::deepDive());
         p.flow.setAnchor(QStringLiteral("Draft the essay's second chapter"));
         p.flow.setPomodoroConfig({45, 10, 15, 3, true});
         return p.window();
     },
     popover},
    {QStringLiteral("popover_anchor_custom_open_ended"),
     [](Environment &env) -> QWidget * {
         // A saved custom mode of 0 minutes with two blocked apps, taken to the anchor screen.
         Popover &p = popoverOf(env);
         p.flow.selectMode(savedMode(QStringLiteral("Open study"), 0, 2));
         return p.window();
     },
     popover},

    // Analysing.
    {QStringLiteral("popover_analyzing_stage0"), [](Environment &env) { return analysingAt(env, 0); }, popover},
    {QStringLiteral("popover_analyzing_stage1"), [](Environment &env) { return analysingAt(env, 1); }, popover},
    {QStringLiteral("popover_analyzing_stage2"), [](Environment &env) { return analysingAt(env, 2); }, popover},
    {QStringLiteral("popover_analyzing_stage3_long_task"),
     [](Environment &env) {
         // Stage 3 with an anchor that runs over several lines.
         return analysingAt(env, 3,
                            QStringLiteral("Write the quarterly report for the board, with the numbers from finance "
                                           "and the hiring plan, and send it before Friday noon"));
     },
     popover},
    {QStringLiteral("popover_analyzing_no_picture_empty_task"),
     [](Environment &env) -> QWidget * {
         // The key is written to the shot's defaults before analysingAt builds any view, together
         // with an empty task.
         env.defaults().setValue(AnalyzingView::showLoadingAnimationKey, false);
         return analysingAt(env, 1, QString());
     },
     popover},

    // Approval.
    {QStringLiteral("popover_approval_analysed"),
     [](Environment &env) -> QWidget * {
         // Analysis is answered before the window exists, so the root is built straight onto the
         // approval screen.
         Popover &p = popoverOf(env);
         p.analyse(QStringLiteral("Fix the login bug"), analysed());
         return p.window();
     },
     popover},
    // Slack chosen in the setup and Spotify added in Settings: allowed, with a lock, though the analysis left them
    // out; the blocker would skip them whatever the lists say.
    {QStringLiteral("popover_approval_always_allowed"),
     [](Environment &env) -> QWidget * {
         // A list is stored under one key and a single string under the other, and
         // AlwaysAllowedApps::rule reads both from the defaults.
         env.defaults().setValue(QStringLiteral("alwaysAllowedBundleIDs"),
                                 QStringList{QStringLiteral("com.tinyspeck.slackmacgap")});
         env.defaults().setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("com.spotify.client"));
         Popover &p = popoverOf(env);
         // The rule is set on the flow before analyse(), so the approval built from analysed()
         // applies it.
         p.flow.setAlwaysAllowedRule(AlwaysAllowedApps::rule(env.defaults()));
         p.analyse(QStringLiteral("Fix the login bug"), analysed());
         return p.window();
     },
     popover},
    {QStringLiteral("popover_approval_fallback_sites_open"),
     [](Environment &env) -> QWidget * {
         Popover &p = popoverOf(env);
         // An empty anchor and a null result stand for the failed analysis. One domain is then
         // appended to whatever list the flow holds afterwards.
         p.analyse(QString(), std::nullopt);
         p.flow.setBlockedDomains(p.flow.blockedDomains() + QStringList{QStringLiteral("example.com")});
         PopoverWindow *window = p.window();
         // The section can only be toggled once the window has built the approval screen.
         p.screen<EditableApprovalView>(window)->domainsSection()->toggleExpanded();
         return window;
     },
     popover},
    {QStringLiteral("popover_approval_sites_public_suffix_refused"),
     [](Environment &env) -> QWidget * {
         // The domain is typed and added through the section, as a user would, so the shot records
         // what addDomain does with a public-suffix entry.
         Popover &p = popoverOf(env);
         p.analyse(QStringLiteral("Ship it"), analysed());
         PopoverWindow *window = p.window();
         EditableBlockedDomainsSection *sites = p.screen<EditableApprovalView>(window)->domainsSection();
         sites->toggleExpanded();
         sites->setNewDomain(QStringLiteral("github.io"));
         sites->addDomain();
         return window;
     },
     popover},
    {QStringLiteral("popover_approval_sites_not_applied"),
     [](Environment &env) -> QWidget * {
         // A recent dive's stored list can hold entries that block nothing: shown grey, left out of the count.
         Popover &p = popoverOf(env);
         // The analysed domains are replaced after analysis, so the approval screen is built from
         // the four entries given below.
         p.analyse(QStringLiteral("Ship it"), analysed());
         p.flow.setBlockedDomains(
             {QStringLiteral("reddit.com"), QStringLiteral("com"), QStringLiteral("bücher.de"), QStringLiteral("*.")});
         PopoverWindow *window = p.window();
         p.screen<EditableApprovalView>(window)->domainsSection()->toggleExpanded();
         return window;
     },
     popover},
    {QStringLiteral("popover_approval_sites_empty_open"),
     [](Environment &env) -> QWidget * {
         // An emptied list with the section opened shows the empty state.
         Popover &p = popoverOf(env);
         p.analyse(QStringLiteral("Ship it"), analysed());
         p.flow.setBlockedDomains({});
         PopoverWindow *window = p.window();
         p.screen<EditableApprovalView>(window)->domainsSection()->toggleExpanded();
         return window;
     },
     popover},
    {QStringLiteral("popover_approval_search"),
     [](Environment &env) -> QWidget * {
         // The search is opened before its text is set. A single letter keeps many rows, and the
         // first blocked row is marked as hovered.
         Popover &p = popoverOf(env);
         p.analyse(QStringLiteral("Fix the login bug"), analysed());
         PopoverWindow *window = p.window();
         auto *approval = p.screen<EditableApprovalView>(window);
         approval->toggleSearch();
         approval->setSearchText(QStringLiteral("s"));
         approval->blockedView()->setHoveredRow(0);
         return window;
     },
     popover},
    {QStringLiteral("popover_approval_search_no_match"),
     [](Environment &env) -> QWidget * {
         // The search text is the name of an app whose ID is among analysed()'s allowed list.
         Popover &p = popoverOf(env);
         p.analyse(QStringLiteral("Fix the login bug"), analysed());
         PopoverWindow *window = p.window();
         auto *approval = p.screen<EditableApprovalView>(window);
         approval->toggleSearch();
         approval->setSearchText(QStringLiteral("Terminal"));
         return window;
     },
     popover},
    // By keyboard: the second allowed app is the column's current row (Space would move it), and a site chip.
    {QStringLiteral("keyboard_popover_review_row_ring"),
     [](Environment &env) -> QWidget * {
         // Index 1 of the model's first column is the second allowed row. It becomes current
         // before focusing, so the ring falls on that row.
         Popover &p = popoverOf(env);
         p.analyse(QStringLiteral("Fix the login bug"), analysed());
         PopoverWindow *window = p.window();
         AppColumnView *allowed = p.screen<EditableApprovalView>(window)->allowedView();
         allowed->setCurrentIndex(allowed->model()->index(1, 0));
         // The helper from keyboard_focus.h gives focus after the window is shown, with the Tab
         // reason.
         gallery::focusByTabWhenShown(allowed);
         return window;
     },
     popover},
    {QStringLiteral("keyboard_popover_review_site_ring"),
     [](Environment &env) -> QWidget * {
         // The section is expanded first, so its chips exist and are shown before the second one,
         // value(1), takes focus.
         Popover &p = popoverOf(env);
         p.analyse(QStringLiteral("Fix the login bug"), analysed());
         PopoverWindow *window = p.window();
         EditableBlockedDomainsSection *sites = p.screen<EditableApprovalView>(window)->domainsSection();
         sites->toggleExpanded();
         gallery::focusByTabWhenShown(sites->chips().value(1));
         return window;
     },
     popover},

    // Running dive.
    {QStringLiteral("popover_dive_tank_full"),
     [](Environment &env) -> QWidget * {
         // The dive starts on the environment's engine, and advance(2) moves it past the start
         // before the window is built, so the root opens on the running dive.
         Popover &p = popoverOf(env);
         env.startDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report for the board meeting"));
         env.advance(2);
         return p.window();
     },
     popover},
    {QStringLiteral("popover_dive_no_sound"),
     [](Environment &env) -> QWidget * {
         // The fixture's audio fails and brown noise is turned on in the defaults, both before the
         // dive starts, so the dive meets the failure when it begins.
         Popover &p = popoverOf(env);
         env.fixture().audio.failure = QStringLiteral("no audio output device");
         env.defaults().setValue(DiveManager::brownNoiseEnabledKey, true);
         env.startDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report for the board meeting"));
         env.advance(2);
         return p.window();
     },
     popover},
    {QStringLiteral("popover_dive_tank_orange"),
     [](Environment &env) -> QWidget * {
         // 7 * 60 on a 10-minute mode is seven tenths of 10 * 60.
         Popover &p = popoverOf(env);
         env.startDive(minutes(DiveMode::floatMode(), 10), QStringLiteral("Inbox zero"));
         env.advance(7 * 60);
         return p.window();
     },
     popover},
    {QStringLiteral("popover_dive_tank_low"),
     [](Environment &env) -> QWidget * {
         // Three blocked-app events go to the engine before time moves on. Then 26 * 60 + 5 = 1565
         // of 30 * 60 = 1800 passes, leaving 235.
         Popover &p = popoverOf(env);
         env.startDive(minutes(DiveMode::deepDive(), 30), QStringLiteral("Fix the login bug"));
         for (int i = 0; i < 3; ++i)
             env.engine().handleBlocked(QStringLiteral("app"), QStringLiteral("Slack"));
         env.advance(26 * 60 + 5);
         return p.window();
     },
     popover},
    {QStringLiteral("popover_dive_break"),
     [](Environment &env) -> QWidget * {
         Popover &p = popoverOf(env);
         // Starting through the fixture is how a pomodoro configuration is passed, which
         // env.startDive does not take here.
         env.fixture().start(minutes(DiveMode::quickDip(), 90), QStringLiteral("Draft the essay"),
                             PomodoroConfig{25, 5, 15, 4, true});
         // 25 * 60 + 61 = 1561 is 61 past 25 * 60. The work shot below goes to 31 * 60 + 30 =
         // 1890.
         env.advance(25 * 60 + 61);
         return p.window();
     },
     popover},
    {QStringLiteral("popover_dive_pomodoro_work"),
     [](Environment &env) -> QWidget * {
         Popover &p = popoverOf(env);
         env.fixture().start(minutes(DiveMode::quickDip(), 90), QStringLiteral("Draft the essay"),
                             PomodoroConfig{25, 5, 15, 4, true});
         env.advance(31 * 60 + 30);
         return p.window();
     },
     popover},
    {QStringLiteral("popover_dive_open_ended_custom_abyss"),
     [](Environment &env) -> QWidget * {
         Popover &p = popoverOf(env);
         // A copy of the deep dive preset at 0 minutes, marked custom and renamed, so the running
         // dive has no fixed length.
         DiveMode custom = minutes(DiveMode::deepDive(), 0);
         custom.isCustom = true;
         custom.name = QStringLiteral("My abyss");
         env.startDive(custom, QStringLiteral("Read the paper"));
         // 75 * 60 + 3 = 4503.
         env.advance(75 * 60 + 3);
         return p.window();
     },
     popover},

    // Summary.
    {QStringLiteral("popover_summary_plain"),
     [](Environment &) -> QWidget * {
         // Only duration 45 and a streak of 1 are set, and the other fields keep their defaults.
         // There is no milestone, and the callback does nothing.
         SessionSummary s;
         s.duration = 45;
         s.currentStreak = 1;
         return framed(new SessionSummaryView(s, std::nullopt, [] {}));
     },
     popover},
    {QStringLiteral("popover_summary_tasks_no_milestone"),
     [](Environment &) -> QWidget * {
         // Starts from richSummary() but with every task done and no drift, still without a
         // milestone.
         SessionSummary s = richSummary();
         s.tasksCompleted = 3;
         s.driftCount = 0;
         return framed(new SessionSummaryView(s, std::nullopt, [] {}));
     },
     popover},
    {QStringLiteral("popover_summary_milestone_tasks"),
     [](Environment &) -> QWidget * {
         // The full summary with the week-streak milestone.
         return framed(new SessionSummaryView(richSummary(), FocusMilestone::weekStreak, [] {}));
     },
     popover},
    {QStringLiteral("popover_summary_after_dive"),
     [](Environment &env) -> QWidget * {
         // A 1-minute float dive advanced by 62, which is 2 past 1 * 60. The window built
         // afterwards shows what the engine produced when the dive ended.
         Popover &p = popoverOf(env);
         env.startDive(minutes(DiveMode::floatMode(), 1), QStringLiteral("First dive"));
         env.advance(62);
         return p.window(); // the engine's own summary and first milestone
     },
     popover},

    // The custom session form's place until it is hosted here.
    {QStringLiteral("popover_custom_placeholder"),
     [](Environment &env) -> QWidget * {
         // The flag is set before the window is built, so the root opens on the custom session's
         // screen.
         Popover &p = popoverOf(env);
         p.flow.setShowingCustomSession(true);
         return p.window();
     },
     popover},
};

} // namespace
