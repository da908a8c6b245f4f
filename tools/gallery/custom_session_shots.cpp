/*
 * Registers shots of the custom-session form, either standalone at a fixed 300-pixel width or
 * hosted inside the tray popover window. Standalone forms come from makeForm, which builds the
 * form's stores from env.defaults(). Popover shots use a Popover that wires a PopoverFlow to
 * permission, history, grouping and saved-session objects. That Popover keeps the analysis
 * callback in pending instead of answering it. Each builder drives the form through its
 * CustomSessionFlow methods, then uses scrollLater to scroll once the gallery has laid the widget
 * out.
 */
#include "gallery.h"
#include "gallery_environment.h"
#include "keyboard_focus.h"
#include "session/always_allowed_apps.h"

#include "blocking/permissions_manager.h"
#include "session/saved_sessions_store.h"
#include "session/task_history_manager.h"
#include "session/website_grouping_store.h"
#include "ui/custom_session/app_picker_list.h"
#include "ui/custom_session/custom_session_view.h"
#include "ui/popover/custom_session_screen.h"
#include "ui/popover/tray_popover_view.h"
#include "ui/popover/popover_flow.h"
#include "ui/popover/popover_window.h"
#include "ui/popover/surface_view.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

using halvane::CustomSessionFlow;
using halvane::CustomSessionView;
using halvane::InstalledApp;
using halvane::gallery::Environment;

// Twelve sample apps, each with an id, display name and category, listed unsorted. Both users sort
// them by name before handing them to a form.
QList<InstalledApp> sampleApps() {
    return {
        InstalledApp::make("org.mozilla.firefox", "Firefox", "browser"),
        InstalledApp::make("org.gnome.Nautilus", "Files", "productivity"),
        InstalledApp::make("org.gimp.GIMP", "GIMP", "design"),
        InstalledApp::make("com.hnc.Discord", "Discord", "communication"),
        InstalledApp::make("org.libreoffice.LibreOffice.writer", "LibreOffice Writer", "productivity"),
        InstalledApp::make("com.tinyspeck.slackmacgap", "Slack", "communication"),
        InstalledApp::make("com.spotify.client", "Spotify", "entertainment"),
        InstalledApp::make("com.valvesoftware.Steam", "Steam", "entertainment"),
        InstalledApp::make("org.telegram.desktop", "Telegram Desktop", "communication"),
        InstalledApp::make("org.gnome.Terminal", "Terminal", "coding"),
        InstalledApp::make("org.mozilla.Thunderbird", "Thunderbird", "communication"),
        InstalledApp::make("com.visualstudio.code", "Visual Studio Code", "coding"),
    };
}

// A form over the shot's own stores, hosted as the popover hosts it (empty anchor, 25 minutes).
CustomSessionView *makeForm(Environment &env, const QString &anchor = QString()) {
    auto &groupings = env.make<halvane::WebsiteGroupingStore>(env.defaults());
    auto &saved = env.make<halvane::SavedSessionsStore>(env.defaults());
    QList<InstalledApp> apps = sampleApps();
    // Sorting by name fixes the picker order. For example, "Discord" comes before "Files", even
    // though Files is listed earlier.
    std::sort(apps.begin(), apps.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    // The app list is captured by value, and saved is captured by reference. saved comes from
    // env.make, so it must outlive the view that calls this lambda.
    CustomSessionFlow::Dependencies deps{[apps] { return apps; }, groupings,
                                         [&saved](const halvane::DiveMode &mode) { return saved.append(mode); },
                                         halvane::AlwaysAllowedApps::rule(env.defaults())};
    // appear() runs right after construction so the form is in its shown state before any shot
    // changes it.
    auto *view = new CustomSessionView({{}, {}, anchor, 25}, deps);
    view->appear();
    return view;
}

// Scrolls once the gallery has shown and laid out the form.
void scrollLater(CustomSessionView *view, std::function<void(QScrollArea *)> scroll) {
    // Two nested zero-delay timers put the scroll two event-loop turns after the builder returns.
    // Passing view as the timers' context drops them if the view is destroyed first.
    QTimer::singleShot(0, view,
                       [view, scroll] { QTimer::singleShot(0, view, [view, scroll] { scroll(view->scrollArea()); }); });
}

void addCustomGrouping(Environment &env) {
    // Writes one custom grouping into env.defaults() through a temporary store. Shots call this
    // before makeForm, whose own store is built later on the same defaults.
    halvane::WebsiteGroupingStore(env.defaults())
        .saveCustomGroupings({halvane::WebsiteGrouping{QUuid::createUuid(),
                                                       QStringLiteral("Work chat"),
                                                       {QStringLiteral("slack.com"), QStringLiteral("teams.live.com")},
                                                       true}});
}

// The popover with the form as the application hosts it, over the shot's engine and stores; an analysis answers only
// when the shot says so.
struct Popover {
    // Members start in declaration order: env, apps (already sorted-by-nothing from sampleApps),
    // permissions, history, groupings, saved, then flow. The flow's lambdas capture this and read
    // apps and pending only when called. The hot-key manager getter always yields nullptr.
    explicit Popover(Environment &env)
        : env(env), permissions(env.fixture().accessibility, env.defaults(), env.scheduler(),
                                [] { return static_cast<halvane::GlobalHotKeyManager *>(nullptr); }),
          history(env.defaults()), groupings(env.defaults()), saved(env.defaults()),
          flow({env.engine(), permissions, history, [this] { return apps; },
                [this](const QString &, const QList<InstalledApp> &, halvane::PopoverFlow::AnalysisDone done) {
                    // The analysis is never answered here. The done callback is stored, and a shot
                    // answers later by calling pending(result).
                    pending = std::move(done);
                }}) {
        // apps is sorted once here. The flow's lambda returns it by value on each call, so later
        // edits such as a prepend reach the flow at its next call.
        std::sort(apps.begin(), apps.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    }

    halvane::PopoverWindow *window() {
        // Builds the tray view over flow, with a custom-session screen built from dependencies().
        // The window is placed on a 1280×768 screen area starting 32 pixels down, then sized to
        // its content.
        auto *root = new halvane::TrayPopoverView(
            flow, {saved, env.defaults(), {}, {}, {}, halvane::customSessionScreen(dependencies())});
        auto *window = new halvane::PopoverWindow(root);
        window->setScreenArea(QRect(0, 32, 1280, 768));
        window->fitToContent();
        return window;
    }
    // Unlike makeForm, this passes no always-allowed rule, only the app source, groupings and the
    // save callback.
    CustomSessionFlow::Dependencies dependencies() {
        return {[this] { return apps; }, groupings,
                [this](const halvane::DiveMode &mode) { return saved.append(mode); }};
    }
    CustomSessionView *form(halvane::PopoverWindow *window) {
        // The cast relies on the window's content being the TrayPopoverView built in window().
        // Every caller first calls setShowingCustomSession(true) so the custom-session screen is
        // current.
        return static_cast<halvane::TrayPopoverView *>(window->content())->screenAs<CustomSessionView>();
    }

    Environment &env;
    QList<InstalledApp> apps = sampleApps();
    halvane::PermissionsManager permissions;
    halvane::TaskHistoryManager history;
    halvane::WebsiteGroupingStore groupings;
    halvane::SavedSessionsStore saved;
    halvane::PopoverFlow flow;
    halvane::PopoverFlow::AnalysisDone pending;
};

Popover &popoverOf(Environment &env) {
    // Set before make so the flag is already true when PermissionsManager is constructed from this
    // fixture.
    env.fixture().accessibility.trusted = true;
    return env.make<Popover>(env);
}

// A form opened from the picker, filled in: an anchor, two applications and one more site.
CustomSessionView *filledForm(Popover &popover, halvane::PopoverWindow *window) {
    // Shows the form before filling it. The site is typed with setNewDomain and takes effect only
    // through addDomain.
    popover.flow.setShowingCustomSession(true);
    CustomSessionView *view = popover.form(window);
    CustomSessionFlow &form = view->flow();
    form.setAnchor(QStringLiteral("Write the quarterly report"));
    form.toggleBlockedApp(QStringLiteral("com.hnc.Discord"));
    form.toggleBlockedApp(QStringLiteral("com.valvesoftware.Steam"));
    form.setNewDomain(QStringLiteral("news.ycombinator.com"));
    form.addDomain();
    return view;
}

// Popover shots draw over the desktop backdrop with a 24-pixel margin instead of the default 16.
const halvane::gallery::ShotOptions inPopover{.desktop = true, .margin = 24};

// The popover's picker where a long name meets a long category: the category stays whole, the name is cut.
QWidget *pickerWithLongNames(Environment &env) {
    Popover &popover = popoverOf(env);
    // Prepended after the constructor's sort, so this long-named entry sits first rather than in
    // name order.
    popover.apps.prepend(InstalledApp::make("com.example.TeamChat", "Team Chat Messenger for Workgroups",
                                            "communication"));
    auto *window = popover.window();
    popover.flow.setShowingCustomSession(true);
    CustomSessionView *view = popover.form(window);
    view->flow().toggleAppPicker();
    view->flow().setSearchText(QStringLiteral("e"));
    // ensureWidgetVisible with no horizontal margin and an 8-pixel vertical margin brings the
    // picker into view.
    scrollLater(view, [view](QScrollArea *scroll) { scroll->ensureWidgetVisible(view->appPicker(), 0, 8); });
    return window;
}

const halvane::gallery::Registrar shots{
    {QStringLiteral("popover_custom_session"),
     [](Environment &env) -> QWidget * {
         Popover &popover = popoverOf(env);
         auto *window = popover.window();
         popover.flow.setShowingCustomSession(true);
         return window;
     },
     inPopover},
    {QStringLiteral("popover_custom_session_saved_in_picker"),
     [](Environment &env) -> QWidget * {
         Popover &popover = popoverOf(env);
         auto *window = popover.window();
         CustomSessionFlow &form = filledForm(popover, window)->flow();
         // Saves the filled form as a reusable session named "Quarterly report", then cancels, so
         // the picker is shown again with the saved entry.
         form.openSaveDialog();
         form.setSavedSessionName(QStringLiteral("Quarterly report"));
         form.saveReusableSession();
         form.cancel();
         return window;
     },
     inPopover},
    {QStringLiteral("popover_custom_session_approval_manual"),
     [](Environment &env) -> QWidget * {
         Popover &popover = popoverOf(env);
         auto *window = popover.window();
         CustomSessionFlow &form = filledForm(popover, window)->flow();
         // Turning AI reactive focus off before starting gives the manual approval state that this
         // shot is named for.
         form.setAIReactiveFocusEnabled(false);
         form.startCustomSession();
         return window;
     },
     inPopover},
    {QStringLiteral("popover_custom_session_approval_analysed"),
     [](Environment &env) -> QWidget * {
         Popover &popover = popoverOf(env);
         auto *window = popover.window();
         // Starting the session calls the analysis lambda, which stores the callback. Calling
         // pending(result) afterwards answers it synchronously before the window is returned.
         filledForm(popover, window)->flow().startCustomSession();
         halvane::PopoverFlow::AnalysisResult result;
         result.allowedApps = {QStringLiteral("com.hnc.Discord"), QStringLiteral("org.libreoffice.LibreOffice.writer"),
                               QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.gnome.Nautilus")};
         result.blockedDomains = {QStringLiteral("news.ycombinator.com"), QStringLiteral("linkedin.com")};
         result.reasoning = QStringLiteral("Writing needs the word processor, files and the browser for sources.");
         popover.pending(result);
         return window;
     },
     inPopover},

    {QStringLiteral("popover_custom_session_picker_long_names"), pickerWithLongNames, inPopover},
    {QStringLiteral("popover_custom_session_picker_long_names_text_1_5x"), pickerWithLongNames,
     {.desktop = true, .margin = 24, .fontPoints = 14.625}},

    {QStringLiteral("custom_session_top"), [](Environment &env) -> QWidget * { return makeForm(env); }, {.width = 300}},
    {QStringLiteral("custom_session_scrolled"),
     [](Environment &env) -> QWidget * {
         // The custom grouping is written before makeForm so the form's grouping store is built
         // over defaults that already hold it.
         addCustomGrouping(env);
         auto *view = makeForm(env, QStringLiteral("Write the quarterly report"));
         view->flow().toggleBlockedApp(QStringLiteral("com.hnc.Discord"));
         view->flow().toggleBlockedApp(QStringLiteral("com.tinyspeck.slackmacgap"));
         // Uses the built-in video grouping next to the custom one, then scrolls to the bottom so
         // both groupings' section is in the picture.
         view->flow().toggleGrouping(halvane::WebsiteGrouping::video());
         scrollLater(view, [](QScrollArea *scroll) {
             scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
         });
         return view;
     },
     {.width = 300}},
    {QStringLiteral("custom_session_settings"),
     [](Environment &env) -> QWidget * {
         auto *view = makeForm(env, QStringLiteral("Deep work on the parser"));
         CustomSessionFlow &flow = view->flow();
         // Settings are changed through the same flow calls as the slider and picker, so the form
         // shows them as if chosen by hand.
         flow.setDurationFromSlider(30);
         flow.selectDepth(halvane::DepthLevel::abyss);
         flow.setTabLimitFromSlider(4);
         flow.setAIReactiveFocusEnabled(false);
         return view;
     },
     {.width = 300}},
    {QStringLiteral("custom_session_flexible"),
     [](Environment &env) -> QWidget * {
         auto *view = makeForm(env, QStringLiteral("Inbox zero"));
         view->flow().setFlexibleDuration(true);
         view->flow().selectDepth(halvane::DepthLevel::surface);
         return view;
     },
     {.width = 300}},
    {QStringLiteral("custom_session_app_picker"),
     [](Environment &env) -> QWidget * {
         auto *view = makeForm(env, QStringLiteral("Write the quarterly report"));
         CustomSessionFlow &flow = view->flow();
         flow.toggleBlockedApp(QStringLiteral("com.hnc.Discord"));
         flow.toggleBlockedApp(QStringLiteral("com.spotify.client"));
         flow.toggleBlockedApp(QStringLiteral("com.valvesoftware.Steam"));
         flow.toggleAppPicker();
         scrollLater(view, [view](QScrollArea *scroll) { scroll->ensureWidgetVisible(view->appPicker(), 0, 8); });
         return view;
     },
     {.width = 300}},
    // Spotify is allowed in Settings: a green lock and "Always allowed" in its row, and it cannot be chosen.
    {QStringLiteral("custom_session_app_picker_always_allowed"),
     [](Environment &env) -> QWidget * {
         // The setting is written before makeForm, whose always-allowed rule reads env.defaults().
         // Spotify is therefore already allowed when its toggle is attempted.
         env.defaults().setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("com.spotify.client"));
         auto *view = makeForm(env, QStringLiteral("Write the quarterly report"));
         CustomSessionFlow &flow = view->flow();
         flow.toggleBlockedApp(QStringLiteral("com.hnc.Discord"));
         flow.toggleBlockedApp(QStringLiteral("com.spotify.client"));
         flow.toggleAppPicker();
         flow.setSearchText(QStringLiteral("s"));
         scrollLater(view, [view](QScrollArea *scroll) { scroll->ensureWidgetVisible(view->appPicker(), 0, 8); });
         return view;
     },
     {.width = 300}},
    // Slack was chosen, then allowed in Settings: its chip is locked green with a note, its row locked in the picker.
    {QStringLiteral("custom_session_always_allowed_kept"),
     [](Environment &env) -> QWidget * {
         // Slack is toggled before the setting is written. appear() then runs again so the shown
         // form meets the new setting with Slack already chosen.
         auto *view = makeForm(env, QStringLiteral("Write the quarterly report"));
         CustomSessionFlow &flow = view->flow();
         flow.toggleBlockedApp(QStringLiteral("com.hnc.Discord"));
         flow.toggleBlockedApp(QStringLiteral("com.tinyspeck.slackmacgap"));
         env.defaults().setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("com.tinyspeck.slackmacgap"));
         view->appear();
         flow.toggleAppPicker();
         flow.setSearchText(QStringLiteral("s"));
         scrollLater(view, [view](QScrollArea *scroll) { scroll->ensureWidgetVisible(view->appPicker(), 0, 8); });
         return view;
     },
     {.width = 300}},
    // The keyboard on the picker's third row (reached by Tab from the search, then Down twice): its ring.
    {QStringLiteral("custom_session_app_picker_row_focused"),
     [](Environment &env) -> QWidget * {
         auto *view = makeForm(env, QStringLiteral("Write the quarterly report"));
         CustomSessionFlow &flow = view->flow();
         flow.toggleBlockedApp(QStringLiteral("com.hnc.Discord"));
         flow.toggleAppPicker();
         // Deferred one turn so the view has a window to activate. TabFocusReason marks the focus
         // as coming from the keyboard, and row 2 is the third row because rows count from zero.
         QTimer::singleShot(0, view, [view] {
             QApplication::setActiveWindow(view->window());
             halvane::AppPickerList *list = view->appPickerList();
             list->setFocus(Qt::TabFocusReason);
             list->setCurrentRow(2);
         });
         scrollLater(view, [view](QScrollArea *scroll) { scroll->ensureWidgetVisible(view->appPicker(), 0, 8); });
         return view;
     },
     {.width = 300}},
    {QStringLiteral("custom_session_app_picker_search"),
     [](Environment &env) -> QWidget * {
         auto *view = makeForm(env);
         view->flow().toggleAppPicker();
         view->flow().setSearchText(QStringLiteral("T"));
         view->flow().toggleBlockedApp(QStringLiteral("org.telegram.desktop"));
         scrollLater(view, [view](QScrollArea *scroll) { scroll->ensureWidgetVisible(view->appPicker(), 0, 8); });
         return view;
     },
     {.width = 300}},
    {QStringLiteral("custom_session_grouping_creator"),
     [](Environment &env) -> QWidget * {
         addCustomGrouping(env);
         auto *view = makeForm(env);
         CustomSessionFlow &flow = view->flow();
         flow.toggleGroupingCreator();
         flow.setNewGroupingName(QStringLiteral("Forums"));
         // The domain text mixes commas, a newline and a trailing comma, and it is left in the
         // creator without being submitted.
         flow.setNewGroupingDomains(QStringLiteral("reddit.com, news.ycombinator.com\nlobste.rs,"));
         scrollLater(view, [view](QScrollArea *scroll) { scroll->ensureWidgetVisible(view->groupingCreator(), 0, 8); });
         return view;
     },
     {.width = 300}},
    // A public suffix typed into the add field, and into the creator: refused with the reason, the text kept.
    {QStringLiteral("custom_session_domain_refused"),
     [](Environment &env) -> QWidget * {
         auto *view = makeForm(env);
         CustomSessionFlow &flow = view->flow();
         // The site is submitted through addDomain, so the form's refusal and the kept text are in
         // the picture, scrolled to the bottom where the add field is.
         flow.setNewDomain(QStringLiteral("co.uk"));
         flow.addDomain();
         scrollLater(view, [](QScrollArea *scroll) {
             scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
         });
         return view;
     },
     {.width = 300}},
    {QStringLiteral("custom_session_grouping_refused"),
     [](Environment &env) -> QWidget * {
         auto *view = makeForm(env);
         CustomSessionFlow &flow = view->flow();
         flow.toggleGroupingCreator();
         flow.setNewGroupingName(QStringLiteral("Everything"));
         flow.setNewGroupingDomains(QStringLiteral("reddit.com, *.com"));
         // Unlike the creator shot above, this one submits, so "*.com" meets the refusal.
         flow.createCustomGrouping();
         scrollLater(view, [view](QScrollArea *scroll) { scroll->ensureWidgetVisible(view->groupingCreator(), 0, 8); });
         return view;
     },
     {.width = 300}},
    // Reached by Tab: the grouping creator's "Cancel" with its ring clear of the last letter.
    {QStringLiteral("custom_session_grouping_creator_cancel_focused"),
     [](Environment &env) -> QWidget * {
         auto *view = makeForm(env);
         view->flow().toggleGroupingCreator();
         view->flow().setNewGroupingName(QStringLiteral("Forums"));
         // Focus is requested before scrollLater queues the scroll that brings the creator into
         // view.
         halvane::gallery::focusByTabWhenShown(view->findChild<QWidget *>(QStringLiteral("cancelGroupingButton")));
         scrollLater(view, [view](QScrollArea *scroll) { scroll->ensureWidgetVisible(view->groupingCreator(), 0, 8); });
         return view;
     },
     {.width = 300}},
    // The add-a-site field while typing in it: its box shows the focus.
    {QStringLiteral("custom_session_domain_field_focused"),
     [](Environment &env) -> QWidget * {
         auto *view = makeForm(env);
         halvane::gallery::focusByTabWhenShown(view->findChild<QWidget *>(QStringLiteral("domainField")));
         scrollLater(view, [](QScrollArea *scroll) {
             scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
         });
         return view;
     },
     {.width = 300}},
    {QStringLiteral("custom_session_save_panel"),
     [](Environment &env) -> QWidget * {
         // With an anchor, the save panel has a name to start from; the next shot opens it with an
         // empty anchor.
         auto *view = makeForm(env, QStringLiteral("Morning Focus"));
         view->flow().openSaveDialog();
         return view;
     },
     {.width = 300}},
    {QStringLiteral("custom_session_save_panel_empty"),
     [](Environment &env) -> QWidget * {
         auto *view = makeForm(env);
         view->flow().openSaveDialog();
         return view;
     },
     {.width = 300}},
};

} // namespace
