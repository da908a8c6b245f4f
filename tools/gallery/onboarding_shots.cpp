// The first-run setup: the steps, the startup review, the brown-noise choice and the explanation.

#include "gallery.h"
#include "gallery_environment.h"
#include "keyboard_focus.h"
#include "ui/common/document_view.h"

#include "backend/backend_fixture.h"
#include "blocking/blocking_settings.h"
#include "blocking/permissions_manager.h"
#include "hotkey/global_hot_key_manager.h"
#include "hotkey/quick_start_shortcut.h"
#include "session/always_allowed_apps_storage.h"
#include "support/browser_extension_world.h"
#include "support/fake_app_launcher.h"
#include "support/fake_global_hotkey.h"
#include "support/in_memory_automation_checks.h"
#include "support/in_memory_desktop_keyboard_shortcut.h"
#include "ui/common/kit_button.h"
#include "ui/common/plain_button.h"
#include "ui/common/text_field.h"
#include "ui/onboarding/brown_noise_preference.h"
#include "ui/onboarding/brown_noise_preference_view.h"
#include "ui/onboarding/browser_extension_guide.h"
#include "ui/onboarding/main_window_setup_view.h"
#include "ui/onboarding/login_items_setup_view.h"
#include "ui/onboarding/onboarding_explanation_view.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <memory>

using namespace halvane;
using gallery::Environment;

namespace {

// Wraps InstalledApp::make for UTF-8 literals; later shots rebuild apps with it to name a row to
// toggle, so bundle, name and category must match an inventory entry exactly.
InstalledApp app(const char *bundle, const char *name, const char *category) {
    return InstalledApp::make(QString::fromUtf8(bundle), QString::fromUtf8(name), QString::fromUtf8(category));
}

// The inventory the review screen searches: eleven named apps plus fourteen generated ones, 25 in
// all, so a one-letter search such as "t" yields a long list.
QList<InstalledApp> installedApps() {
    QList<InstalledApp> apps = {
        app("org.gnome.Calculator", "Calculator", "productivity"),
        app("com.dropbox.client", "Dropbox", "productivity"),
        app("org.gnome.Nautilus", "Files", "system"),
        app("org.mozilla.firefox", "Firefox Web Browser", "browser"),
        app("org.inkscape.Inkscape", "Inkscape", "design"),
        app("org.libreoffice.LibreOffice.writer", "LibreOffice Writer", "writing"),
        app("org.gnome.Settings", "Settings", "system"),
        app("com.tinyspeck.slackmacgap", "Slack", "communication"),
        app("com.spotify.client", "Spotify", "entertainment"),
        app("org.gnome.TextEditor", "Text Editor", "writing"),
        app("com.microsoft.VSCode", "Visual Studio Code", "coding"),
    };
    // Runs from 1 to 14 inclusive, giving org.example.Tool1 to org.example.Tool14, all in
    // productivity.
    for (int i = 1; i <= 14; ++i)
        apps.append(InstalledApp::make(QStringLiteral("org.example.Tool%1").arg(i),
                                       QStringLiteral("Toolbox Utility %1").arg(i), QStringLiteral("productivity")));
    return apps;
}

// The apps the setup reports as starting at login; all four also appear in installedApps with the
// same fields.
QList<InstalledApp> startupApps() {
    return {app("com.dropbox.client", "Dropbox", "productivity"), app("org.gnome.Nautilus", "Files", "system"),
            app("com.tinyspeck.slackmacgap", "Slack", "communication"),
            app("com.spotify.client", "Spotify", "entertainment")};
}

// The setup's services over the gallery's fakes: a signed-in account (or not), a permissions tracker with the
// trust and browser scripting the shot asks for, an inventory of typical Linux apps.
struct Setup {
    // The defaults stand for X11 with a signed-in, trusted account, no browser scripting, start-up
    // apps present and no hotkey manager; each shot overrides only the fields it names through
    // designated initialisers.
    struct Options {
        bool signedIn = true;
        bool trusted = true;
        bool browserScripting = false; // as on Linux
        bool startupApps = true;
        bool wayland = false;
        // Browsers reached through our extension, as on Linux with the bridge.
        bool browserExtension = false;
        // How the desktop takes the hotkey (the grab on X11 when none), and whether it keeps GNOME's shortcuts.
        std::optional<GlobalHotkey::Route> hotkeyRoute;
        bool gnome = false;
    };

    // Order matters here: trust is set on the fixture before the PermissionsManager is built on
    // it, and permissions, alwaysAllowed and detected exist before SetupServices is handed
    // references and callbacks that reach them.
    Setup(Environment &env, Options options)
        : backend(options.signedIn ? test::BackendFixture::withStoredSession(3600) : test::BackendFixture::Options{}) {
        env.fixture().accessibility.trusted = options.trusted;
        // The hotkey manager getter always yields null; browser scripting counts as available when
        // either browserScripting or browserExtension is set.
        permissions = std::make_unique<PermissionsManager>(
            env.fixture().accessibility, env.defaults(), env.scheduler(),
            [] { return static_cast<GlobalHotKeyManager *>(nullptr); },
            options.browserScripting || options.browserExtension ? PermissionsManager::BrowserScripting::available
                                                                 : PermissionsManager::BrowserScripting::unavailable);
        alwaysAllowed = std::make_unique<AlwaysAllowedAppsStorage>(env.defaults());
        detected = options.startupApps ? startupApps() : QList<InstalledApp>{};
        // The detection callback captures this and reads detected on each call, so it relies on
        // the Setup staying where env.make placed it; the inventory is rebuilt on every call, the
        // URL callback always returns true, and the essential ids are Files and Settings.
        services = std::make_unique<SetupServices>(
            SetupServices{*permissions, *backend.auth, automation, env.workspace(), launcher, env.scheduler(),
                          env.defaults(), *alwaysAllowed, [this] { return detected; }, [] { return installedApps(); },
                          QStringLiteral("https://halvane.test/terms"), QStringLiteral("https://halvane.test/privacy"),
                          [](const QUrl &) { return true; }, options.wayland, nullptr, [](const QString &) {},
                          [] {
                              return QStringList{QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.gnome.Settings")};
                          }});
        // Only when a route is given are the hotkey manager and QuickStartShortcut built and
        // hooked into services; without one, services keeps the quickStartShortcut it was
        // constructed with.
        if (options.hotkeyRoute) {
            hotKeys = std::make_unique<GlobalHotKeyManager>(env.defaults(), env.fixture().accessibility, keys,
                                                            env.scheduler());
            gnome.available = options.gnome;
            shortcut = std::make_unique<QuickStartShortcut>(*hotKeys, gnome, QStringLiteral("halvane --quick-start"));
            // The fake's route picks which hotkey path the steps show: desktopUnavailable with
            // gnome true offers GNOME's shortcut, and desktopUnavailable without GNOME shows the
            // command to bind.
            keys.setRoute(*options.hotkeyRoute);
            services->quickStartShortcut = shortcut.get();
        }
        // Firefox is the only family marked system-wide; the status object is handed to services,
        // and world stays reachable so a shot can later connect another family.
        if (options.browserExtension) {
            world = std::make_unique<test::BrowserExtensionWorld>(env.defaults());
            world->systemWide.insert(BrowserFamily::firefox);
            services->browserExtension = world->status.get();
        }
    }

    // Gives the review model the same storage, detection, inventory and essential ids as the
    // setup; the last callback captures defaults by reference and reads the allowed apps from
    // Settings on each call.
    LoginItemsSetupModel::Dependencies loginItemDependencies(Environment &env) {
        UserDefaults &defaults = env.defaults();
        return {*alwaysAllowed,
                services->detectLoginItemApps,
                services->installedApps,
                env.scheduler(),
                services->essentialAppIds,
                [&defaults] { return BlockingSettings::alwaysAllowedApps(defaults); }};
    }

    // Only backend is built in the initialiser list; the other members start default-constructed
    // and are filled in the constructor body. Members are destroyed in reverse order, so shortcut
    // and hotKeys go before gnome and keys, which are passed to them.
    test::BackendFixture backend;
    test::FakeAppLauncher launcher;
    // No browser connected: where the setup checks, step 2 waits.
    test::InMemoryAutomationChecks automation;
    // What the detection callback returns; empty when startupApps is false.
    QList<InstalledApp> detected;
    std::unique_ptr<PermissionsManager> permissions;
    std::unique_ptr<AlwaysAllowedAppsStorage> alwaysAllowed;
    std::unique_ptr<SetupServices> services;
    std::unique_ptr<test::BrowserExtensionWorld> world;
    test::FakeGlobalHotkey keys;
    test::InMemoryDesktopKeyboardShortcut gnome;
    std::unique_ptr<GlobalHotKeyManager> hotKeys;
    std::unique_ptr<QuickStartShortcut> shortcut;
};

// Default capture size for the setup screens; shots with longer lists pass 900 or 1000 as the
// height instead.
const QSize windowSize(420, 680);

// The walk runs on the view's flow before the view is returned, so the capture shows the state
// those calls reach; the Setup is made through env so it stays alive for the view.
MainWindowSetupView *setupScreen(Environment &env, Setup::Options options,
                                 const std::function<void(SetupFlow &, Setup &)> &walk = {}) {
    Setup &setup = env.make<Setup>(env, options);
    auto *view = new MainWindowSetupView(*setup.services);
    if (walk)
        walk(view->flow(), setup);
    return view;
}

// The review model scans only after scanDelay; advancing the environment by it lets the scan run
// so rows show, and a non-empty search then filters them through the search field.
LoginItemsSetupView *reviewScreen(Environment &env, Setup::Options options, const QString &search = {}) {
    Setup &setup = env.make<Setup>(env, options);
    auto *view = new LoginItemsSetupView(setup.loginItemDependencies(env), {});
    env.advance(LoginItemsSetupModel::scanDelay);
    if (!search.isEmpty())
        view->searchField()->setText(search);
    return view;
}

const gallery::Registrar shots{
    // The application's own texts, opened from the terms row where no pages are configured.
    {QStringLiteral("onboarding_terms_document"),
     [](Environment &) -> QWidget * { return new DocumentView(DocumentView::resourceText(SetupFlow::termsDocument)); }},
    {QStringLiteral("onboarding_privacy_document"),
     [](Environment &) -> QWidget * {
         return new DocumentView(DocumentView::resourceText(SetupFlow::privacyDocument));
     }},
    // Linux with X11: accessibility is granted at once, browsers are not scripted; the terms are still needed.
    {QStringLiteral("onboarding_steps_terms_unticked"),
     [](Environment &env) -> QWidget * {
         // Only appear is called, so the terms stay unticked and the steps wait on them.
         return setupScreen(env, {}, [](SetupFlow &flow, Setup &) { flow.appear(); });
     },
     {.size = windowSize}},
    {QStringLiteral("onboarding_steps_ready"),
     [](Environment &env) -> QWidget * {
         return setupScreen(env, {}, [](SetupFlow &flow, Setup &) {
             flow.appear();
             // Ticking the terms is the one difference from the unticked shot.
             flow.toggleAccepted();
         });
     },
     {.size = windowSize}},
    // Wayland: the same steps, with a line on what differs there.
    {QStringLiteral("onboarding_steps_wayland"),
     [](Environment &env) -> QWidget * {
         // With Wayland set and a pending desktop route, the same ready steps show the Wayland
         // line.
         return setupScreen(env, {.wayland = true, .hotkeyRoute = GlobalHotkey::Route::desktopPending},
                            [](SetupFlow &flow, Setup &) {
                                flow.appear();
                                flow.toggleAccepted();
                            });
     },
     {.size = windowSize}},
    // GNOME 43 on Wayland: no portal for the hotkey; GNOME's own shortcut is added on the button.
    {QStringLiteral("onboarding_steps_gnome_shortcut_offered"),
     [](Environment &env) -> QWidget * {
         return setupScreen(env,
                            {.wayland = true, .hotkeyRoute = GlobalHotkey::Route::desktopUnavailable, .gnome = true},
                            [](SetupFlow &flow, Setup &) {
                                flow.appear();
                                flow.toggleAccepted();
                            });
     },
     {.size = windowSize}},
    {QStringLiteral("onboarding_steps_gnome_shortcut_added"),
     [](Environment &env) -> QWidget * {
         return setupScreen(env,
                            {.wayland = true, .hotkeyRoute = GlobalHotkey::Route::desktopUnavailable, .gnome = true},
                            [](SetupFlow &flow, Setup &) {
                                flow.appear();
                                flow.toggleAccepted();
                                // Pressing the add button through the flow gives the state after
                                // GNOME's shortcut is added; this shot also turns off the dark
                                // capture.
                                flow.addShortcut();
                            });
     },
     {.dark = false, .size = windowSize}},
    // Another compositor without the portal: the command to bind in its own settings.
    {QStringLiteral("onboarding_steps_no_portal_command"),
     [](Environment &env) -> QWidget * {
         return setupScreen(env, {.wayland = true, .hotkeyRoute = GlobalHotkey::Route::desktopUnavailable},
                            [](SetupFlow &flow, Setup &) {
                                flow.appear();
                                flow.toggleAccepted();
                            });
     },
     {.size = windowSize}},
    // Accessibility missing (no global key grabs): step 1 first, step 2 waits.
    {QStringLiteral("onboarding_steps_untrusted"),
     [](Environment &env) -> QWidget * {
         return setupScreen(env, {.trusted = false}, [](SetupFlow &flow, Setup &) {
             flow.appear();
             flow.toggleAccepted();
         });
     },
     {.size = windowSize}},
    // Browser scripting present and not yet granted: the hint that Firefox will open.
    {QStringLiteral("onboarding_steps_browser_pending"),
     [](Environment &env) -> QWidget * {
         // No appear call here: the terms are ticked and the flow is left in the state where
         // browser scripting is still to be granted.
         return setupScreen(env, {.browserScripting = true}, [](SetupFlow &flow, Setup &) { flow.toggleAccepted(); });
     },
     {.size = windowSize}},
    // Setup finished while the automation flag went false: step 3 completed, step 2 asked for again.
    {QStringLiteral("onboarding_steps_setup_done_automation_missing"),
     [](Environment &env) -> QWidget * {
         return setupScreen(env, {.browserScripting = true}, [](SetupFlow &flow, Setup &setup) {
             flow.toggleAccepted();
             // Marking app setup completed on the permissions manager while scripting is not
             // granted is what produces the step 3 done, step 2 asked again state.
             setup.permissions->markAppSetupCompleted();
         });
     },
     {.size = windowSize}},
    // Browsers through the extension: step 2 not yet pressed, then waiting with each family's state and steps,
    // then completed by a connecting browser.
    {QStringLiteral("onboarding_steps_browser_extension_ask"),
     [](Environment &env) -> QWidget * {
         return setupScreen(env, {.browserExtension = true}, [](SetupFlow &flow, Setup &) {
             flow.toggleAccepted();
             // Here the terms are ticked before appear, the reverse of the X11 shots.
             flow.appear();
         });
     },
     {.size = windowSize}},
    {QStringLiteral("onboarding_steps_browser_extension_waiting"),
     [](Environment &env) -> QWidget * {
         return setupScreen(env, {.browserExtension = true}, [](SetupFlow &flow, Setup &) {
             flow.toggleAccepted();
             flow.appear();
             // Pressing step 2 moves it into waiting, which shows each family's state and steps.
             flow.enableBrowserBlocking();
         });
     },
     {.size = windowSize}},
    // The guide's texts reached by Tab and paged to their end: the ring around them, the last line whole.
    {QStringLiteral("onboarding_steps_browser_extension_guide_focused"),
     [](Environment &env) -> QWidget * {
         MainWindowSetupView *view = setupScreen(env, {.browserExtension = true}, [](SetupFlow &flow, Setup &) {
             flow.toggleAccepted();
             flow.appear();
             flow.enableBrowserBlocking();
         });
         // Deferred with a zero timer so it runs once the view is shown; if the guide is not
         // present nothing happens. The window is made active before focusing so the Tab-reason
         // focus takes effect, and the scroll bar is set to its maximum so the last line is in
         // view.
         QTimer::singleShot(0, view, [view] {
             auto *guide = view->findChild<BrowserExtensionGuide *>();
             if (!guide)
                 return;
             QApplication::setActiveWindow(view->window());
             guide->guideTextArea()->setFocus(Qt::TabFocusReason);
             guide->guideTextArea()->verticalScrollBar()->setValue(guide->guideTextArea()->verticalScrollBar()->maximum());
         });
         return view;
     },
     {.size = windowSize}},
    {QStringLiteral("onboarding_steps_browser_extension_connected"),
     [](Environment &env) -> QWidget * {
         return setupScreen(env, {.browserExtension = true}, [](SetupFlow &flow, Setup &setup) {
             flow.toggleAccepted();
             flow.appear();
             flow.enableBrowserBlocking();
             // Chromium connects while Firefox is the family marked system-wide, which completes
             // step 2.
             setup.world->connect(BrowserFamily::chromium);
         });
     },
     {.size = windowSize}},
    {QStringLiteral("onboarding_sign_in"),
     [](Environment &env) -> QWidget * { return setupScreen(env, {.signedIn = false}); },
     {.size = windowSize}},
    {QStringLiteral("onboarding_login_items_loading"),
     [](Environment &env) -> QWidget * {
         // No advance here, so the delayed scan has not run and the view shows its loading state.
         Setup &setup = env.make<Setup>(env, Setup::Options{});
         return new LoginItemsSetupView(setup.loginItemDependencies(env), {});
     },
     {.size = windowSize}},
    {QStringLiteral("onboarding_login_items_startup"),
     [](Environment &env) -> QWidget * { return reviewScreen(env, {}); },
     {.size = windowSize}},
    {QStringLiteral("onboarding_login_items_unticked"),
     [](Environment &env) -> QWidget * {
         LoginItemsSetupView *view = reviewScreen(env, {});
         // A freshly built app with the same fields names the Spotify row; toggling it unticks
         // that start-up app.
         view->model().toggleSelection(app("com.spotify.client", "Spotify", "entertainment"));
         return view;
     },
     {.size = windowSize}},
    // By keyboard: "Continue" reached by Tab shows the kit's focus ring on its fill.
    {QStringLiteral("keyboard_setup_continue_ring"),
     [](Environment &env) -> QWidget * {
         // Without start-up apps and with "t" searched, the review lists matching apps; the main
         // button then gets focus by Tab once shown.
         LoginItemsSetupView *view = reviewScreen(env, {.startupApps = false}, QStringLiteral("t"));
         gallery::focusByTabWhenShown(view->mainButton());
         return view;
     },
     {.size = windowSize}},
    {QStringLiteral("keyboard_setup_result_row_ring"),
     [](Environment &env) -> QWidget * {
         LoginItemsSetupView *view = reviewScreen(env, {.startupApps = false}, QStringLiteral("t"));
         // Takes the last result row, so the search must leave at least one row, which "t" does
         // over this inventory.
         gallery::focusByTabWhenShown(view->rows().last()->button());
         return view;
     },
     {.size = QSize(420, 900)}},
    {QStringLiteral("onboarding_login_items_search_many"),
     [](Environment &env) -> QWidget * { return reviewScreen(env, {.startupApps = false}, QStringLiteral("t")); },
     {.size = QSize(420, 900)}},
    {QStringLiteral("onboarding_login_items_search_one"),
     [](Environment &env) -> QWidget * {
         // "writer" narrows the list to LibreOffice Writer, whose selection is then flipped.
         LoginItemsSetupView *view = reviewScreen(env, {}, QStringLiteral("writer"));
         view->model().toggleSelection(app("org.libreoffice.LibreOffice.writer", "LibreOffice Writer", "writing"));
         return view;
     },
     {.size = QSize(420, 1000)}},
    // After a reset of the setup: what the setup allowed before (and, from an earlier version, ids that name no app
    // here) and what Settings allows show as allowed rows; only apps of this system are listed and counted.
    {QStringLiteral("onboarding_login_items_allowed_before"),
     [](Environment &env) -> QWidget * {
         // Written before reviewScreen builds the model so it reads them: one installed app and
         // two ids not in the inventory under alwaysAllowedBundleIDs, and Firefox under
         // alwaysAllowedApps.
         env.defaults().setValue(QStringLiteral("alwaysAllowedBundleIDs"),
                                 QStringList{QStringLiteral("org.inkscape.Inkscape"), QStringLiteral("com.halvane.app"),
                                             QStringLiteral("org.example.Uninstalled")});
         env.defaults().setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("org.mozilla.firefox"));
         return reviewScreen(env, {});
     },
     {.size = QSize(420, 900)}},
    {QStringLiteral("onboarding_login_items_no_startup"),
     [](Environment &env) -> QWidget * { return reviewScreen(env, {.startupApps = false}); },
     {.size = windowSize}},
    {QStringLiteral("onboarding_brown_noise_off"),
     [](Environment &env) -> QWidget * {
         // The preference is built on the environment's defaults and left unchanged, so the view
         // shows its initial state.
         auto &preference = env.make<BrownNoisePreference>(env.defaults());
         return new BrownNoisePreferenceView(preference);
     },
     {.size = windowSize}},
    {QStringLiteral("onboarding_brown_noise_on"),
     [](Environment &env) -> QWidget * {
         auto &preference = env.make<BrownNoisePreference>(env.defaults());
         // Enabled before the view is made, so the view starts in the on state.
         preference.setEnabled(true);
         return new BrownNoisePreferenceView(preference);
     },
     {.size = windowSize}},
    {QStringLiteral("onboarding_explanation"),
     [](Environment &) -> QWidget * { return new OnboardingExplanationView; },
     {.size = QSize(420, 900)}},
    {QStringLiteral("onboarding_explanation_scrolled"),
     [](Environment &) -> QWidget * { return new OnboardingExplanationView; },
     {.size = windowSize}},
};

} // namespace
