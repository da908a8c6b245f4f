// The quick start panel in each of its states: the form in both modes, the manual selections, the advanced options
// (the capped height scrolls), the saved sessions, the analysis and the embedded approval.
#include "gallery.h"
#include "gallery_environment.h"
#include "keyboard_focus.h"
#include "session/always_allowed_apps.h"

#include "session/saved_sessions_store.h"
#include "ui/common/card.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/plain_button.h"
#include "ui/common/text_field.h"
#include "ui/main_window/main_window_approval_view.h"
#include "ui/quick_start/goal_field.h"
#include "ui/quick_start/quick_saved_session_card.h"
#include "ui/quick_start/quick_saved_sessions_section.h"
#include "ui/quick_start/quick_start_panel.h"
#include "ui/quick_start/app_search_row.h"
#include "ui/quick_start/quick_start_view.h"

#include <QAbstractButton>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <functional>

namespace {

using namespace halvane;
using halvane::gallery::Environment;

// Names go through fromUtf8, so they may hold non-ASCII text. IDs and categories stay Latin-1.
InstalledApp app(const char *id, const char *name, const char *category) {
    return InstalledApp::make(QLatin1String(id), QString::fromUtf8(name), QLatin1String(category));
}

// Fifteen apps. The IDs the shots toggle, and the search texts "s", "te" and "photoshop", are
// matched against this list.
QList<InstalledApp> demoApps() {
    return {
        app("com.hnc.Discord", "Discord", "communication"),
        app("org.gnome.Nautilus", "Files", "system"),
        app("org.mozilla.firefox", "Firefox", "browser"),
        app("org.gimp.GIMP", "GNU Image Manipulation Program", "design"),
        app("org.libreoffice.LibreOffice.writer", "LibreOffice Writer", "writing"),
        app("org.gnome.Settings", "Settings", "system"),
        app("org.signal.Signal", "Signal", "communication"),
        app("com.tinyspeck.slackmacgap", "Slack", "communication"),
        app("com.spotify.client", "Spotify", "entertainment"),
        app("com.valvesoftware.Steam", "Steam", "entertainment"),
        app("ru.keepcoder.Telegram", "Telegram", "communication"),
        app("org.gnome.Terminal", "Terminal", "coding"),
        app("org.gnome.TextEditor", "Text Editor", "writing"),
        app("org.mozilla.Thunderbird", "Thunderbird", "communication"),
        app("com.microsoft.VSCode", "Visual Studio Code", "coding"),
    };
}

// Builds a custom mode from a default DiveMode rather than a preset: tab limit 5, shallow depth
// and synthetic blocked entries. With apps = 2 and domains = 3 it gets org.example.app0,
// org.example.app1 and site0.example to site2.example.
DiveMode saved(const char *name, const char *icon, qint64 minutes, int apps, int domains) {
    DiveMode mode;
    mode.id = QUuid::createUuid();
    mode.name = QString::fromUtf8(name);
    mode.icon = QLatin1String(icon);
    mode.tagline = QStringLiteral("Saved session");
    mode.durationMinutes = minutes;
    mode.tabLimit = 5;
    mode.depth = DepthLevel::shallow;
    for (int i = 0; i < apps; ++i)
        mode.blockedAppBundleIDs << QStringLiteral("org.example.app%1").arg(i);
    for (int i = 0; i < domains; ++i)
        mode.blockedDomains << QStringLiteral("site%1.example").arg(i);
    mode.isCustom = true;
    return mode;
}

// Modes of 90, 25 and 0 minutes, the third with a name too long to fit.
QList<DiveMode> threeSaved() {
    return {saved("Deep writing", "pencil", 90, 2, 3), saved("Inbox zero", "envelope.fill", 25, 0, 0),
            saved("Open-ended study with a very long name that does not fit", "doc.text", 0, 4, 1)};
}

// The saved modes are stored before the panel exists, state runs on the view after appear(), and
// scrollToEnd moves the panel's scroll area to its bottom once laid out.
struct Options {
    QList<DiveMode> saved;
    std::function<void(QuickStartView &)> state;
    bool scrollToEnd = false;
};

// A panel over the environment's engine with demo apps; analyses never answer unless the state applies a result.
QWidget *panel(Environment &env, Options options) {
    // The store comes from env.make, and loadSavedSessions captures it by reference, which relies
    // on the environment keeping it. An empty list skips save, leaving the store as the defaults
    // already hold it.
    auto &store = env.make<SavedSessionsStore>(env.defaults());
    if (!options.saved.isEmpty())
        store.save(options.saved);
    QuickStartFlow::Services services;
    services.installedApps = [] { return demoApps(); };
    services.loadSavedSessions = [&store] { return store.load(); };
    services.ownAppId = QStringLiteral("halvane");
    // The rule is read from the defaults when the panel is built, so shots write the
    // always-allowed keys before calling panel().
    services.isAlwaysAllowed = AlwaysAllowedApps::rule(env.defaults());
    // The completion is dropped, so startSession leaves the analysis pending forever unless the
    // state calls applyAnalysisResult itself.
    services.analyze = [](const QString &, const QList<InstalledApp> &, QuickStartFlow::AnalysisDone) {};
    // The last constructor argument is a callback that does nothing.
    auto *window = new QuickStartPanel(env.engine(), services, [] {});
    QuickStartView &view = *window->view();
    // appear() comes before the state, so each state acts on a view that has already appeared.
    view.appear();
    if (options.state)
        options.state(view);
    if (options.scrollToEnd) {
        // Once the window has laid itself out (the gallery lets two rounds of events run).
        QTimer::singleShot(0, window, [window] {
            QTimer::singleShot(0, window, [window] {
                QScrollArea *scroll = window->view()->scrollArea();
                // Setting the value to the bar's maximum scrolls to the bottom. The window is the
                // context of both timers, so Qt drops them if it is deleted.
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            });
        });
    }
    return window;
}

// Fills the goal box directly through setPlainText, with no key events.
void type(QuickStartView &view, const QString &goal) {
    view.goalField()->setPlainText(goal);
}

// Every manual shot starts here: a goal is typed, then AI analysis is switched off.
void manual(QuickStartView &view) {
    type(view, QStringLiteral("Finish the chapter on tidal energy"));
    view.flow().setUseAI(false);
}

// A canned analysis with four allowed IDs from demoApps(), two domains, one website group and a
// suggested duration of 50.
AITaskAnalyzer::AnalysisResult result() {
    AITaskAnalyzer::AnalysisResult r;
    r.allowedApps = {QStringLiteral("com.microsoft.VSCode"), QStringLiteral("org.gnome.Terminal"),
                     QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.gnome.TextEditor")};
    r.blockedDomains = {QStringLiteral("reddit.com"), QStringLiteral("news.ycombinator.com")};
    r.blockedWebsiteGroups = QStringList{QStringLiteral("Social")};
    r.suggestedDuration = 50;
    r.reasoning = QStringLiteral("Coding needs the editor, a terminal and the browser for docs; chat and feeds wait.");
    return r;
}

// The panel at the height it measures from its laid-out content (the number is what the Part's counting gave).
gallery::ShotOptions at(int) {
    return {.light = false, .desktop = true, .width = QuickStartFlow::panelWidth, .margin = 24};
}

// Each entry holds a shot name, a builder that returns the panel, and the options from at().
const halvane::gallery::Registrar shots{
    {QStringLiteral("quick_start_ai_empty"), [](Environment &env) { return panel(env, {}); }, at(400)},
    {QStringLiteral("quick_start_ai_goal"),
     [](Environment &env) {
         // A long goal, to show how the box holds several lines.
         return panel(env, {.state = [](QuickStartView &v) {
                          type(v, QStringLiteral("Write the grant proposal for the harbour survey, section two: "
                                                 "methods and the budget table"));
                      }});
     },
     at(400)},
    {QStringLiteral("quick_start_ai_analyzing"),
     [](Environment &env) {
         // The session starts with AI on, and the analysis service never answers, so the panel
         // stays analysing.
         return panel(env, {.state = [](QuickStartView &v) {
                          type(v, QStringLiteral("Fix the login bug"));
                          v.flow().startSession();
                      }});
     },
     at(400)},
    {QStringLiteral("quick_start_manual_default"), [](Environment &env) { return panel(env, {.state = manual}); },
     at(580)},
    {QStringLiteral("quick_start_manual_no_selection"),
     [](Environment &env) {
         // Two grouping toggles on a fresh manual form produce the no-selection state the shot is
         // named for.
         return panel(env, {.state =
                                [](QuickStartView &v) {
                                    manual(v);
                                    v.flow().toggleGrouping(QStringLiteral("Social"));
                                    v.flow().toggleGrouping(QStringLiteral("Video"));
                                },
                            .scrollToEnd = true});
     },
     at(580)},
    // "Dive In" pressed while a dive runs: the panel says so and offers to show that dive.
    {QStringLiteral("quick_start_dive_running"),
     [](Environment &env) {
         // The dive is started before the panel exists, so the engine already runs one when
         // startSession is called.
         env.startDive();
         return panel(env, {.state = [](QuickStartView &v) {
                          manual(v);
                          v.flow().startSession();
                      }});
     },
     at(480)},
    // By keyboard: the filled "Dive In" reached by Tab shows the kit's focus ring.
    {QStringLiteral("keyboard_quick_start_dive_in_ring"),
     [](Environment &env) {
         return panel(env, {.state = [](QuickStartView &v) {
                          manual(v);
                          // The dive button is focused after the show with the Tab reason.
                          gallery::focusByTabWhenShown(v.diveButton());
                      }});
     },
     at(480)},
    {QStringLiteral("quick_start_manual_search"),
     [](Environment &env) {
         // A one-letter search with two apps and one grouping toggled.
         return panel(env, {.state = [](QuickStartView &v) {
                          manual(v);
                          v.searchField()->setText(QStringLiteral("s"));
                          v.flow().toggleApp(QStringLiteral("com.tinyspeck.slackmacgap"));
                          v.flow().toggleApp(QStringLiteral("com.valvesoftware.Steam"));
                          v.flow().toggleGrouping(QStringLiteral("News"));
                      }});
     },
     at(600)},
    // Spotify is allowed in Settings: it shows allowed, with a lock, and cannot be picked for blocking.
    {QStringLiteral("quick_start_manual_search_always_allowed"),
     [](Environment &env) {
         // Only the single-string key is set, before panel() reads the rule. Toggling that same ID
         // afterwards tries to pick an always-allowed app.
         env.defaults().setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("com.spotify.client"));
         return panel(env, {.state =
                                [](QuickStartView &v) {
                                    manual(v);
                                    v.searchField()->setText(QStringLiteral("s"));
                                    v.flow().toggleApp(QStringLiteral("com.tinyspeck.slackmacgap"));
                                    v.flow().toggleApp(QStringLiteral("com.spotify.client"));
                                },
                            .scrollToEnd = true});
     },
     at(600)},
    {QStringLiteral("quick_start_manual_search_scrolled"),
     [](Environment &env) {
         return panel(env, {.state =
                                [](QuickStartView &v) {
                                    manual(v);
                                    v.searchField()->setText(QStringLiteral("s"));
                                    v.flow().toggleApp(QStringLiteral("com.tinyspeck.slackmacgap"));
                                    v.flow().toggleApp(QStringLiteral("com.valvesoftware.Steam"));
                                },
                            .scrollToEnd = true});
     },
     at(600)},
    // Down from the search: the keyboard on a found app, its ring drawn, Slack already picked.
    {QStringLiteral("quick_start_manual_search_row_focused"),
     [](Environment &env) {
         return panel(env, {.state = [](QuickStartView &v) {
                          manual(v);
                          v.searchField()->setText(QStringLiteral("s"));
                          v.flow().toggleApp(QStringLiteral("com.tinyspeck.slackmacgap"));
                          // Only rows that the "s" search produced are scanned. If none carries
                          // the ID, nothing is focused.
                          const QList<AppSearchRow *> rows = v.searchRows();
                          for (AppSearchRow *row : rows)
                              if (row->app().appId == QStringLiteral("com.tinyspeck.slackmacgap"))
                                  gallery::focusByTabWhenShown(row->button());
                      }});
     },
     at(600)},
    {QStringLiteral("quick_start_manual_no_apps_found"),
     [](Environment &env) {
         // "photoshop" matches no name in demoApps().
         return panel(env, {.state =
                                [](QuickStartView &v) {
                                    manual(v);
                                    v.searchField()->setText(QStringLiteral("photoshop"));
                                },
                            .scrollToEnd = true});
     },
     at(580)},
    {QStringLiteral("quick_start_manual_allow_list_empty"),
     [](Environment &env) {
         // Allow-list mode with nothing picked.
         return panel(env, {.state =
                                [](QuickStartView &v) {
                                    manual(v);
                                    v.flow().setUseAllowList(true);
                                },
                            .scrollToEnd = true});
     },
     at(580)},
    {QStringLiteral("quick_start_manual_allow_list_selected"),
     [](Environment &env) {
         // In allow-list mode, the "te" search filters the rows and two of the found apps are
         // picked.
         return panel(env, {.state = [](QuickStartView &v) {
                          manual(v);
                          v.flow().setUseAllowList(true);
                          v.searchField()->setText(QStringLiteral("te"));
                          v.flow().toggleApp(QStringLiteral("org.gnome.TextEditor"));
                          v.flow().toggleApp(QStringLiteral("org.gnome.Terminal"));
                      }});
     },
     at(600)},
    {QStringLiteral("quick_start_manual_advanced"),
     [](Environment &env) {
         // Advanced options opened on a plain manual form.
         return panel(env, {.state = [](QuickStartView &v) {
                          manual(v);
                          v.flow().setShowAdvancedOptions(true);
                      }});
     },
     at(600)},
    {QStringLiteral("quick_start_manual_advanced_scrolled"),
     [](Environment &env) {
         return panel(env, {.state =
                                [](QuickStartView &v) {
                                    manual(v);
                                    // Depth, tab limit and reactive focus are set before domains
                                    // are added.
                                    QuickStartFlow &f = v.flow();
                                    f.setShowAdvancedOptions(true);
                                    f.setSelectedDepth(DepthLevel::abyss);
                                    f.setTabLimit(5);
                                    f.setAiReactiveFocusEnabled(true);
                                    for (const char *d : {"lichess.org", "news.bbc.co.uk", "github.com/trending",
                                                          "store.steampowered.com", "wikipedia.org"}) {
                                        // Each domain goes in through the field and then
                                        // addDomain, as typing would.
                                        f.setNewDomain(QLatin1String(d));
                                        f.addDomain();
                                    }
                                    // This last entry is typed but never added, so it stays in the
                                    // field.
                                    f.setNewDomain(QStringLiteral("imgur"));
                                },
                            .scrollToEnd = true});
     },
     at(600)},
    {QStringLiteral("quick_start_manual_advanced_public_suffix_refused"),
     [](Environment &env) {
         // One domain is added, then a bare suffix is tried through the same path.
         return panel(env, {.state =
                                [](QuickStartView &v) {
                                    manual(v);
                                    QuickStartFlow &f = v.flow();
                                    f.setShowAdvancedOptions(true);
                                    f.setNewDomain(QStringLiteral("lichess.org"));
                                    f.addDomain();
                                    f.setNewDomain(QStringLiteral("com"));
                                    f.addDomain();
                                },
                            .scrollToEnd = true});
     },
     at(600)},
    {QStringLiteral("quick_start_saved_expanded"),
     [](Environment &env) {
         return panel(env, {.saved = threeSaved(), .state = [](QuickStartView &v) {
                                // constFirst needs at least one card, and threeSaved() supplies
                                // three.
                                v.savedSessions()->cards().constFirst()->button()->hover()->setHovered(true);
                            }});
     },
     at(552)},
    {QStringLiteral("quick_start_saved_collapsed"),
     [](Environment &env) {
         // The section is toggled once from its starting state.
         return panel(env, {.saved = threeSaved(), .state = [](QuickStartView &v) { v.flow().toggleSavedSessions(); }});
     },
     at(432)},
    {QStringLiteral("quick_start_approval"),
     [](Environment &env) {
         // The goal is typed and the session started, then the waiting analysis is answered with
         // result(), one always-allowed ID and the demo apps.
         return panel(env, {.state = [](QuickStartView &v) {
                          type(v, QStringLiteral("Fix the login bug"));
                          v.flow().startSession();
                          v.flow().applyAnalysisResult(result(), {QStringLiteral("com.spotify.client")}, demoApps());
                      }});
     },
     at(560)},
    // The review's Blocked Sites open, its add field empty: the placeholder readable on the dark panel.
    {QStringLiteral("quick_start_approval_blocked_sites_open"),
     [](Environment &env) {
         return panel(env, {.state = [](QuickStartView &v) {
                          type(v, QStringLiteral("Fix the login bug"));
                          v.flow().startSession();
                          v.flow().applyAnalysisResult(result(), {QStringLiteral("com.spotify.client")}, demoApps());
                          // The header is looked up by object name. If it is not found, nothing is
                          // clicked and the section stays as the approval opened it.
                          if (auto *header = v.findChild<QAbstractButton *>(QStringLiteral("blockedSitesHeader")))
                              header->click();
                      }});
     },
     at(560)},
    // Typing the goal: its box shows the focus.
    {QStringLiteral("quick_start_goal_focused"),
     [](Environment &env) {
         return panel(env, {.state = [](QuickStartView &v) {
                          type(v, QStringLiteral("Fix the login bug"));
                          // The goal box is focused after the show, with the Tab reason.
                          gallery::focusByTabWhenShown(v.goalField());
                      }});
     },
     at(400)},
    {QStringLiteral("quick_start_approval_always_allowed"),
     [](Environment &env) {
         // The list key is written before panel() reads the rule. The same ID is also passed to
         // applyAnalysisResult.
         env.defaults().setValue(QStringLiteral("alwaysAllowedBundleIDs"),
                                 QStringList{QStringLiteral("com.spotify.client")});
         return panel(env, {.state = [](QuickStartView &v) {
                          type(v, QStringLiteral("Fix the login bug"));
                          v.flow().startSession();
                          v.flow().applyAnalysisResult(result(), {QStringLiteral("com.spotify.client")}, demoApps());
                      }});
     },
     at(560)},
    {QStringLiteral("quick_start_approval_fallback"),
     [](Environment &env) {
         // A null result goes in without a goal or startSession, which gives the fallback
         // approval.
         return panel(env,
                      {.state = [](QuickStartView &v) { v.flow().applyAnalysisResult(std::nullopt, {}, demoApps()); }});
     },
     at(560)},
};

} // namespace
