// The main window's screens in their states, each as the whole window content.

#include "gallery.h"
#include "gallery_environment.h"
#include "keyboard_focus.h"
#include "session/always_allowed_apps.h"
#include "support/setup_flow_fixture.h"

#include "backend/auth_manager.h"
#include "backend/backend_client.h"
#include "blocking/permissions_manager.h"
#include "session/saved_sessions_store.h"
#include "session/task_history_manager.h"
#include "session/website_grouping_store.h"
#include "support/in_memory_secret_store.h"
#include "support/scripted_http_server.h"
#include "support/signed_in_account.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/plain_button.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_app_table_row.h"
#include "ui/main_window/main_window_app_view.h"
#include "ui/main_window/main_window_approval_view.h"
#include "ui/main_window/main_window_blocked_domains_section.h"
#include "ui/main_window/main_window_dive_mode_card.h"
#include "ui/main_window/main_window_recent_task_card.h"
#include "ui/main_window/main_window_saved_session_card.h"
#include "ui/main_window/main_window_scroll_area.h"
#include "ui/main_window/main_window_surface_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>

using namespace halvane;
using gallery::Environment;

namespace {

// Returns a fresh list on every call, and its order matters: entry() takes apps by index from the
// front, and the view's app source and the history entries both read this same list, so reordering
// it changes which apps appear allowed in the recent cards.
QList<InstalledApp> sampleApps() {
    return {
        InstalledApp::make("com.hnc.Discord", "Discord", "communication"),
        InstalledApp::make("org.gnome.Nautilus", "Files", "productivity"),
        InstalledApp::make("org.mozilla.firefox", "Firefox", "browser"),
        InstalledApp::make("org.gimp.GIMP", "GIMP", "creative"),
        InstalledApp::make("org.libreoffice.LibreOffice.writer", "LibreOffice Writer", "productivity"),
        InstalledApp::make("com.tinyspeck.slackmacgap", "Slack", "communication"),
        InstalledApp::make("com.spotify.client", "Spotify", "entertainment"),
        InstalledApp::make("com.valvesoftware.Steam", "Steam", "entertainment"),
        InstalledApp::make("org.telegram.desktop", "Telegram Desktop", "communication"),
        InstalledApp::make("org.gnome.Terminal", "Terminal", "developer"),
        InstalledApp::make("com.visualstudio.code", "Visual Studio Code", "developer"),
    };
}

// What the main window needs beyond the engine: an account (signed in from a stored session, or not), the
// permissions tracker, the stores over the shot's defaults, and an analysis the shot answers itself.
struct MainWindowWorld {
    // Members are built in declaration order: the account first, then the three stores over the
    // shot's defaults. The permissions tracker is created in the body from the fixture, and
    // setupDone = false gives the state the setup placeholder shot shows. signedIn = false makes
    // the account start signed out, which leads to the sign-in screens.
    explicit MainWindowWorld(Environment &env, bool signedIn = true, bool setupDone = true)
        : account(env.clock(), env.scheduler(), signedIn), history(env.defaults()), saved(env.defaults()),
          groupings(env.defaults()) {
        permissions = test::trustedPermissions(env.fixture(), setupDone);
    }

    // Builds a new view from the world's parts each time it is called. auth must already be set by
    // then, because it is read only here. The analysis hook captures this and only stores the
    // callback in pending, so an analysis started on this view stays open until answer() is
    // called, and the world has to outlive the view.
    MainWindowAppView *view(Environment &env) {
        return new MainWindowAppView(
            MainWindowAppView::Dependencies{env.engine(),
                                      *permissions,
                                      history,
                                      auth ? *auth : account.auth,
                                      env.defaults(),
                                      saved,
                                      groupings,
                                      [] { return sampleApps(); },
                                      AlwaysAllowedApps::rule(env.defaults()),
                                      [this](const QString &, const QList<InstalledApp> &,
                                             MainWindowFlow::AnalysisDone done) { pending = std::move(done); },
                                      {},
                                      {},
                                      {}});
    }

    // When non-null, this replaces account.auth in views built afterwards.
    // dock_home_session_for_this_run points it at a keyringless session.
    AuthManager *auth = nullptr;

    // Does nothing when no analysis is waiting. The callback is moved out and pending is reset to
    // empty before the call. That leaves pending empty even though a moved-from std::function is
    // unspecified, and it lets the callback store a new pending without losing it. std::nullopt
    // gives the fallback path used by dock_approval_fallback.
    void answer(std::optional<MainWindowFlow::AnalysisResult> result) {
        if (pending) {
            auto done = std::move(pending);
            pending = {};
            done(std::move(result));
        }
    }

    // Allows the first apps entries of sampleApps(). apps must not exceed the list's 11 entries,
    // or at() fails. Every entry uses the quick-dip mode id and a duration of 25.
    TaskHistoryEntry entry(const QString &task, int apps, QStringList domains) {
        TaskHistoryEntry e;
        e.id = QUuid::createUuid();
        e.task = task;
        for (int i = 0; i < apps; ++i)
            e.allowedBundleIDs.append(sampleApps().at(i).appId);
        e.blockedDomains = std::move(domains);
        e.modeID = DiveMode::quickDip().id;
        e.duration = 25;
        return e;
    }

    // Six tasks, with the longest first so a recent card has to wrap.
    void fillHistory() {
        const QStringList tasks{QStringLiteral("Write the quarterly report for the board meeting on Friday"),
                                QStringLiteral("Fix the login bug"),
                                QStringLiteral("Read chapter 4"),
                                QStringLiteral("Plan the garden"),
                                QStringLiteral("Inbox zero"),
                                QStringLiteral("Sixth, not shown")};
        // Walks the list from its last task to its first. The offset from crbegin, taken modulo 4,
        // gives the app count: "Sixth, not shown" 0, "Inbox zero" 1, "Plan the garden" 2, "Read
        // chapter 4" 3, "Fix the login bug" 4 % 4 = 0, the quarterly report 5 % 4 = 1. Only "Fix
        // the login bug" starts with 'F', so it alone gets no blocked domain; the rest block
        // x.com.
        for (auto it = tasks.crbegin(); it != tasks.crend(); ++it)
            history.addEntry(
                entry(*it, static_cast<int>(it - tasks.crbegin()) % 4,
                      it->startsWith(QLatin1Char('F')) ? QStringList{} : QStringList{QStringLiteral("x.com")}));
    }

    // Two custom saved sessions. reading is copied from writing, so it keeps the icon, the tab
    // limit of 4 and isCustom. It needs its own id so the store holds two distinct sessions, and
    // it differs in name, a duration of 0 and the surface depth.
    void addSavedSessions() {
        DiveMode writing;
        writing.id = QUuid::createUuid();
        writing.name = QStringLiteral("Deep writing");
        writing.icon = QStringLiteral("slider.horizontal.3");
        writing.durationMinutes = 50;
        writing.tabLimit = 4;
        writing.depth = DepthLevel::abyss;
        writing.isCustom = true;
        DiveMode reading = writing;
        reading.id = QUuid::createUuid();
        reading.name = QStringLiteral("Evening reading");
        reading.durationMinutes = 0;
        reading.depth = DepthLevel::surface;
        saved.save({writing, reading});
    }

    test::SignedInAccount account;
    // Filled in the constructor body rather than the initializer list, because it comes from
    // test::trustedPermissions.
    std::unique_ptr<PermissionsManager> permissions;
    TaskHistoryManager history;
    SavedSessionsStore saved;
    WebsiteGroupingStore groupings;
    // The completion of the one analysis in flight; empty when none is waiting.
    MainWindowFlow::AnalysisDone pending;
};

// The answer to a finished analysis. All three allowed app ids are in sampleApps(), so their rows
// match installed apps. Two domains and the "social" group are blocked.
MainWindowFlow::AnalysisResult analysed() {
    MainWindowFlow::AnalysisResult r;
    r.allowedApps = {QStringLiteral("org.libreoffice.LibreOffice.writer"), QStringLiteral("org.mozilla.firefox"),
                     QStringLiteral("org.gnome.Nautilus")};
    r.blockedDomains = {QStringLiteral("reddit.com"), QStringLiteral("youtube.com")};
    r.blockedWebsiteGroups = QStringList{QStringLiteral("social")};
    r.reasoning = QStringLiteral("Writing needs the word processor and the browser for research; chat and games wait.");
    return r;
}

// Home → mode → anchor → analysis answered: the review screen.
MainWindowAppView *approval(Environment &env, MainWindowWorld &world, bool expanded) {
    // The steps follow the order the flow expects. A mode is chosen, the anchor is set, then
    // startAnalysis() calls the world's hook, which parks the callback. answer() completes it with
    // analysed(), and the view moves on to the review screen.
    MainWindowAppView *view = world.view(env);
    view->flow().selectMode(DiveMode::quickDip());
    view->flow().setAnchor(QStringLiteral("Write the quarterly report"));
    view->flow().startAnalysis();
    world.answer(analysed());
    if (expanded) {
        // Relies on the answer having switched the view to the approval screen; otherwise
        // qobject_cast returns null.
        auto *screen = qobject_cast<MainWindowApprovalView *>(view->screenWidget());
        screen->blockedSites()->toggleExpanded();
    }
    return view;
}

// Signed in a moment ago on a desktop without a keyring: the session lives only for this run.
struct KeyringlessAccount {
    // The member initializers depend on declaration order. server and secrets are declared before
    // client, so server.url() and the secret store exist when the client is built, and auth is
    // built last from the client. persistent is switched off before sign-in, so the session is
    // held only in memory.
    KeyringlessAccount(const Clock &clock, Scheduler &scheduler)
        : client(BackendConfig{server.url(), QStringLiteral("anon")}, secrets, clock, scheduler), auth(client) {
        secrets.persistent = false;
        const QJsonObject user{{QStringLiteral("id"), QStringLiteral("8f14e45f-ceea-467f-a0e6-1e2d3c4b5a69")},
                               {QStringLiteral("email"), QStringLiteral("diver@example.org")}};
        // The one scripted reply to the sign-in request. expires_at is the environment clock's now
        // plus 3600 seconds, matching expires_in, so the token is not already expired by the
        // shot's clock.
        server.enqueue(test::ScriptedHttpServer::Response::json(
            200, QJsonObject{{QStringLiteral("access_token"), QStringLiteral("a")},
                             {QStringLiteral("token_type"), QStringLiteral("bearer")},
                             {QStringLiteral("expires_in"), 3600},
                             {QStringLiteral("expires_at"), static_cast<double>(clock.now().toSecsSinceEpoch() + 3600)},
                             {QStringLiteral("refresh_token"), QStringLiteral("r")},
                             {QStringLiteral("user"), user}}));
        // Sign-in completes through the event loop. The wait loop runs events in slices of 20 ms
        // until the session-for-this-run notice shows, giving up after 3000 ms of real time. On
        // timeout the constructor still returns, with the notice not shown.
        auth.signIn(QStringLiteral("diver@example.org"), QStringLiteral("pw"));
        QElapsedTimer wait;
        wait.start();
        while (!auth.showsSessionForThisRunNotice() && wait.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    test::ScriptedHttpServer server;
    test::InMemorySecretStore secrets;
    BackendClient client;
    AuthManager auth;
};

// Each entry pairs a shot name with a factory that returns the widget to capture; an optional
// third part, such as {.settleMs = 300}, adjusts how that shot is taken.
const gallery::Registrar shots{
    {QStringLiteral("dock_home_session_for_this_run"),
     [](Environment &env) -> QWidget * {
         auto &world = env.make<MainWindowWorld>(env);
         // Set before fillHistory() and view(), since the view picks its auth manager only when it
         // is built.
         world.auth = &env.make<KeyringlessAccount>(env.clock(), env.scheduler()).auth;
         world.fillHistory();
         return world.view(env);
     }},
    {QStringLiteral("dock_sign_in"),
     [](Environment &env) -> QWidget * { return env.make<MainWindowWorld>(env, false).view(env); }},
    // A desktop without a tray: Settings and Quit at the foot of the sign-in screen, where no tray menu holds them.
    {QStringLiteral("dock_sign_in_no_tray"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env, false).view(env);
         // Installing a quit action, even one that does nothing, is what these no-tray shots rely
         // on to put Quit in the view.
         view->setQuitAction([] {});
         return view;
     }},
    // The same with the e-mail form open (sign-up, the tallest): the footer stays under the form.
    {QStringLiteral("dock_sign_in_no_tray_email"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env, false).view(env);
         view->setQuitAction([] {});
         // The clicks happen in order: open the e-mail form, then switch its mode. Both object
         // names must exist in the view at that point, or findChild returns null.
         view->findChild<QAbstractButton *>(QStringLiteral("continueWithEmailButton"))->click();
         view->findChild<QAbstractButton *>(QStringLiteral("modeSwitchButton"))->click();
         return view;
     },
     {.dark = false}},
    // Signed out with a dive running (started with the hotkey): the dive comes through the gate, Quit in the header.
    {QStringLiteral("dock_active_dive_signed_out_no_tray"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env, false).view(env);
         view->setQuitAction([] {});
         // The dive starts in the engine after the signed-out view exists. advance(220), that is 3
         // * 60 + 40, moves the shot's clock forward so the timer shows time elapsed.
         env.startDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report"));
         env.advance(3 * 60 + 40);
         return view;
     }},
    {QStringLiteral("dock_setup_placeholder"),
     [](Environment &env) -> QWidget * { return env.make<MainWindowWorld>(env, true, false).view(env); }},
    // A screen shorter than the home screen, scrolled to its end: Settings and Quit stay at the top.
    {QStringLiteral("dock_home_scrolled_header_stays"),
     [](Environment &env) -> QWidget * {
         auto &world = env.make<MainWindowWorld>(env);
         world.fillHistory();
         world.addSavedSessions();
         MainWindowAppView *view = world.view(env);
         view->setQuitAction([] {});
         // Wrapped in the real window so the header and scroll area behave as in use. The
         // available area of 1024 by 480 is shorter than the home screen, which forces a scroll
         // bar.
         auto *window = new MainWindow(view);
         window->setAvailableArea(QRect(0, 0, 1024, 480));
         // Deferred by 50 ms so the layout has set the scroll range before the bar is moved to its
         // maximum. The 300 ms settle time of this shot leaves room for it. With window as the
         // timer's context, the call is dropped if the window goes first.
         QTimer::singleShot(50, window, [window] {
             QScrollBar *bar = window->scrollArea()->verticalScrollBar();
             bar->setValue(bar->maximum());
         });
         return window;
     },
     {.settleMs = 300}},
    {QStringLiteral("dock_home_empty"),
     [](Environment &env) -> QWidget * { return env.make<MainWindowWorld>(env).view(env); }},
    {QStringLiteral("dock_home_full"),
     [](Environment &env) -> QWidget * {
         auto &world = env.make<MainWindowWorld>(env);
         world.fillHistory();
         world.addSavedSessions();
         return world.view(env);
     }},
    {QStringLiteral("dock_home_hover"),
     [](Environment &env) -> QWidget * {
         auto &world = env.make<MainWindowWorld>(env);
         world.fillHistory();
         world.addSavedSessions();
         MainWindowAppView *view = world.view(env);
         // Hover the first recent card, the second mode card and the first saved session.
         QTimer::singleShot(0, view, [view] {
             view->findChildren<MainWindowRecentTaskCard *>().value(0)->button()->hover()->setHovered(true);
             view->findChildren<MainWindowDiveModeCard *>().value(1)->button()->hover()->setHovered(true);
             view->findChildren<MainWindowSavedSessionCard *>().value(0)->button()->hover()->setHovered(true);
         });
         return view;
     }},
    {QStringLiteral("dock_home_keyboard_focus"),
     [](Environment &env) -> QWidget * {
         auto &world = env.make<MainWindowWorld>(env);
         world.fillHistory();
         world.addSavedSessions();
         MainWindowAppView *view = world.view(env);
         // The first recent card reached by Tab.
         QTimer::singleShot(0, view, [view] {
             // The window is made active first so the focus set with TabFocusReason is drawn as
             // keyboard focus.
             QApplication::setActiveWindow(view->window());
             view->findChildren<MainWindowRecentTaskCard *>().value(0)->button()->setFocus(Qt::TabFocusReason);
         });
         return view;
     }},
    {QStringLiteral("dock_dive_start"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         // No analysis is started, so the view stays on the start screen with the deep-dive mode
         // and the anchor filled in.
         view->flow().selectMode(DiveMode::deepDive());
         view->flow().setAnchor(QStringLiteral("Finish the migration plan"));
         return view;
     }},
    {QStringLiteral("dock_dive_start_pomodoro"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         view->flow().selectMode(DiveMode::floatMode());
         // Pomodoro values are set on a float-mode start screen with no anchor.
         view->flow().setPomodoroConfig({45, 10, 15, 3, true});
         return view;
     }},
    {QStringLiteral("dock_analyzing"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         view->flow().selectMode(DiveMode::quickDip());
         // A long anchor, so the analyzing screen has to wrap it.
         view->flow().setAnchor(QStringLiteral("Write the quarterly report for the board, with the new figures from "
                                               "finance and the hiring plan for next year"));
         view->flow().startAnalysis();
         return view;
     }},
    {QStringLiteral("dock_analyzing_no_diver"),
     [](Environment &env) -> QWidget * {
         // Written to the defaults before the world and view are built, so the view reads it at
         // construction.
         env.defaults().setValue(QStringLiteral("showLoadingAnimation"), false);
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         view->flow().selectMode(DiveMode::quickDip());
         view->flow().startAnalysis();
         return view;
     }},
    {QStringLiteral("dock_approval"),
     [](Environment &env) -> QWidget * { return approval(env, env.make<MainWindowWorld>(env), false); }},
    // Slack chosen in the setup and Spotify added in Settings: in the allowed column with a lock.
    {QStringLiteral("dock_approval_always_allowed"),
     [](Environment &env) -> QWidget * {
         // Two settings feed the always-allowed rule here: a list under one key and a single id
         // under the other.
         env.defaults().setValue(QStringLiteral("alwaysAllowedBundleIDs"),
                                 QStringList{QStringLiteral("com.tinyspeck.slackmacgap")});
         env.defaults().setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("com.spotify.client"));
         return approval(env, env.make<MainWindowWorld>(env), false);
     }},
    // A saved session that blocks only Slack, which Settings has since allowed: nothing blocked, and the note says why.
    {QStringLiteral("dock_approval_saved_session_always_allowed"),
     [](Environment &env) -> QWidget * {
         // Slack is allowed in Settings before the view exists; the saved session then lists Slack
         // as its only blocked app.
         env.defaults().setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("com.tinyspeck.slackmacgap"));
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         DiveMode saved = DiveMode::quickDip();
         saved.id = QUuid::createUuid();
         saved.name = QStringLiteral("Team-free writing");
         saved.isCustom = true;
         saved.blockedAppBundleIDs = {QStringLiteral("com.tinyspeck.slackmacgap")};
         saved.blockedDomains = {QStringLiteral("reddit.com")};
         view->flow().loadSavedSession(saved);
         return view;
     }},
    {QStringLiteral("dock_approval_sites"),
     [](Environment &env) -> QWidget * {
         // A temporary store writes a custom grouping to the shared defaults before the world
         // builds its own WebsiteGroupingStore over them, so the review screen sees "Work chat".
         WebsiteGroupingStore(env.defaults())
             .saveCustomGroupings({WebsiteGrouping{QUuid::createUuid(),
                                                   QStringLiteral("Work chat"),
                                                   {QStringLiteral("slack.com"), QStringLiteral("teams.live.com")},
                                                   true}});
         return approval(env, env.make<MainWindowWorld>(env), true);
     }},
    {QStringLiteral("dock_approval_sites_not_applied"),
     [](Environment &env) -> QWidget * {
         // A recent dive's stored list can hold entries that block nothing: shown grey, left out of the count.
         MainWindowAppView *view = approval(env, env.make<MainWindowWorld>(env), false);
         // Replaces the analysed domains after the review screen is shown, then expands the list
         // here rather than through approval(..., true), so the expanded list holds the
         // replacement entries.
         view->flow().setBlockedDomains(
             {QStringLiteral("reddit.com"), QStringLiteral("com"), QStringLiteral("bücher.de"), QStringLiteral("*.")});
         qobject_cast<MainWindowApprovalView *>(view->screenWidget())->blockedSites()->toggleExpanded();
         return view;
     }},
    {QStringLiteral("dock_approval_search"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = approval(env, env.make<MainWindowWorld>(env), false);
         auto *screen = qobject_cast<MainWindowApprovalView *>(view->screenWidget());
         // Setting the text drives the search the same way typing would; "fire" matches Firefox
         // among the allowed apps.
         screen->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral("fire"));
         return view;
     }},
    {QStringLiteral("dock_approval_fallback"),
     [](Environment &env) -> QWidget * {
         auto &world = env.make<MainWindowWorld>(env);
         MainWindowAppView *view = world.view(env);
         view->flow().selectMode(DiveMode::floatMode());
         view->flow().startAnalysis();
         // Answering with no result sends the flow down its fallback path.
         world.answer(std::nullopt);
         return view;
     }},
    {QStringLiteral("dock_active_dive"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         // The engine is driven after the view exists, so the view follows the dive as it runs.
         // advance(433), that is 7 * 60 + 13, and the two handleBlocked calls record one app and
         // one site as blocked.
         env.startDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report"));
         env.advance(7 * 60 + 13);
         env.engine().handleBlocked(QStringLiteral("app"), QStringLiteral("Slack"));
         env.engine().handleBlocked(QStringLiteral("site"), QStringLiteral("reddit.com"));
         return view;
     }},
    {QStringLiteral("dock_active_dive_no_sound"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         // The audio failure and brown noise are both set before the dive starts, so starting the
         // sound fails during the dive.
         env.fixture().audio.failure = QStringLiteral("no audio output device");
         env.defaults().setValue(DiveManager::brownNoiseEnabledKey, true);
         env.startDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report"));
         env.advance(7 * 60 + 13);
         return view;
     }},
    {QStringLiteral("dock_active_dive_break"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         // The dive is started through the engine with a pomodoro config. advance(1590), that is
         // 26 * 60 + 30, moves the clock past the first 25 of the config.
         env.engine().startEditedDive(DiveMode::floatMode(), QStringLiteral("Read chapter 4"), {}, {}, {},
                                      {25, 5, 15, 4, true});
         env.advance(26 * 60 + 30);
         return view;
     }},
    {QStringLiteral("dock_active_dive_abyss"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         env.startDive(DiveMode::deepDive(), QStringLiteral("Finish the migration plan"));
         // advance(4800), that is 80 * 60, on a deep dive.
         env.advance(80 * 60);
         return view;
     }},
    {QStringLiteral("dock_summary_milestone"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         SessionSummary summary;
         // 25 * 60 + 4 gives a duration of 1504. Setting a milestone as well gives the milestone
         // variant of the summary.
         summary.duration = 25 * 60 + 4;
         summary.distractionsBlocked = 3;
         summary.currentStreak = 7;
         summary.tasksCompleted = 2;
         summary.tasksTotal = 5;
         env.engine().setPendingSessionSummary(summary);
         env.engine().setPendingMilestone(FocusMilestone::weekStreak);
         return view;
     }},
    {QStringLiteral("dock_summary_plain"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         SessionSummary summary;
         // A duration of 59 with nothing blocked and no milestone gives the plain summary.
         summary.duration = 59;
         summary.distractionsBlocked = 0;
         summary.currentStreak = 1;
         env.engine().setPendingSessionSummary(summary);
         return view;
     }},
    // By keyboard: an app row of the review and the filled buttons reached by Tab show the kit's focus ring.
    {QStringLiteral("keyboard_review_row_ring"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = approval(env, env.make<MainWindowWorld>(env), false);
         auto *screen = qobject_cast<MainWindowApprovalView *>(view->screenWidget());
         // value(1) is the second app row; it is null when the review has fewer than two rows.
         gallery::focusByTabWhenShown(screen->findChildren<MainWindowAppTableRow *>().value(1));
         return view;
     }},
    {QStringLiteral("keyboard_review_dive_in_ring"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = approval(env, env.make<MainWindowWorld>(env), false);
         // The button is found by object name inside the current screen widget, which must be the
         // review screen by then.
         gallery::focusByTabWhenShown(view->screenWidget()->findChild<QWidget *>(QStringLiteral("diveInButton")));
         return view;
     }},
    {QStringLiteral("keyboard_summary_done_ring"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         SessionSummary summary;
         summary.duration = 25 * 60;
         summary.distractionsBlocked = 3;
         summary.currentStreak = 2;
         env.engine().setPendingSessionSummary(summary);
         // The pending summary set just before is what puts doneButton on the current screen.
         gallery::focusByTabWhenShown(view->screenWidget()->findChild<QWidget *>(QStringLiteral("doneButton")));
         return view;
     }},
    {QStringLiteral("dock_custom_session"),
     [](Environment &env) -> QWidget * {
         MainWindowAppView *view = env.make<MainWindowWorld>(env).view(env);
         // Opens the custom session screen straight from the home view.
         view->flow().openCustomSession();
         return view;
     }},
};

} // namespace
