// The settings window: every tab and the states of its rules.

#include "backend/focus_session_outbox.h"
#include "gallery.h"
#include "gallery_environment.h"

#include "hotkey/quick_start_shortcut.h"
#include "session/task_history_manager.h"
#include "support/browser_extension_world.h"
#include "support/fake_tray_presence.h"
#include "support/in_memory_desktop_keyboard_shortcut.h"
#include "support/settings_fixture.h"
#include "ui/common/plain_button.h"
#include "ui/common/toggle_switch.h"
#include "ui/settings/account_settings_model.h"
#include "ui/settings/account_settings_view.h"
#include "ui/settings/always_allow_app_picker.h"
#include "ui/settings/always_allow_app_picker_model.h"
#include "ui/settings/blocking_settings_model.h"
#include "ui/settings/blocking_settings_view.h"
#include "ui/settings/hot_key_settings_view.h"
#include "ui/settings/settings_view.h"
#include "ui/settings/shortcut_recorder.h"

#include "ui/common/text_field.h"
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using namespace halvane;
using gallery::Environment;
using test::SettingsFixture;

namespace {

// The values 0 to 5 go straight to setCurrentIndex, so their order has to match the order of the
// settings window's tabs.
enum Tab { general, hotKeys, audio, blocking, account, about };

// The fixture is owned by the environment and outlives the shot. Seven desktop apps are added to
// every fixture made here, so the app lists and the picker have known entries; the options pass
// through unchanged.
SettingsFixture &fixture(Environment &env, SettingsFixture::Options options = {}) {
    SettingsFixture &f = env.make<SettingsFixture>(env.fixture(), options);
    f.addDesktopApp(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    f.addDesktopApp(QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculator"));
    f.addDesktopApp(QStringLiteral("com.visualstudio.code"), QStringLiteral("Visual Studio Code"));
    f.addDesktopApp(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"));
    f.addDesktopApp(QStringLiteral("org.libreoffice.LibreOffice.writer"), QStringLiteral("LibreOffice Writer"));
    f.addDesktopApp(QStringLiteral("com.spotify.Client"), QStringLiteral("Spotify"));
    f.addDesktopApp(QStringLiteral("org.gimp.GIMP"), QStringLiteral("GNU Image Manipulation Program"));
    return f;
}

// The Blocking tab's lower sections: the form scrolled to its end once shown and laid out.
SettingsView *scrolledToEnd(SettingsView *view) {
    // The scroll waits for a zero-time timer, so it runs once the event loop has shown and laid
    // out the form, when the bar's maximum covers the whole content. Set at once, the maximum
    // could still be that of an empty form. With the form as the timer's context, the call is
    // dropped if the form is destroyed first.
    auto *form = view->blocking()->findChild<QScrollArea *>();
    QTimer::singleShot(0, form, [form] { form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum()); });
    return view;
}

// The extension world is made on the environment's defaults before the fixture. Its status reaches
// the view only through the context, so both families read as connected on every tab built here.
SettingsView *window(Environment &env, Tab tab, SettingsFixture::Options options = {}) {
    // As the app always has it: the browsers' extension state, here both families connected.
    auto &browsers = env.make<test::BrowserExtensionWorld>(env.defaults());
    browsers.connect(BrowserFamily::chromium);
    browsers.connect(BrowserFamily::firefox);
    SettingsContext context = fixture(env, options).context();
    context.browserExtension = browsers.status.get();
    auto *view = new SettingsView(context);
    view->setCurrentIndex(tab);
    return view;
}

// GNOME 43 on Wayland: no GlobalShortcuts portal, but GNOME's own custom shortcuts.
enum class GnomeShortcut { offered, added, hotkeyOff };
// The route is desktopUnavailable, as on a desktop without the portal, and the QuickStartShortcut
// over the in-memory desktop shortcuts is what the tab then offers. Added calls add() on it;
// hotkeyOff turns the app's own hotkey off and leaves the desktop shortcut as offered.
SettingsView *gnomeHotKeys(Environment &env, GnomeShortcut state) {
    SettingsFixture &f = fixture(env);
    auto &gnome = env.make<test::InMemoryDesktopKeyboardShortcut>();
    auto &shortcut = env.make<QuickStartShortcut>(*f.hotKeys, gnome, QStringLiteral("halvane --quick-start"));
    f.keys.setRoute(GlobalHotkey::Route::desktopUnavailable);
    if (state == GnomeShortcut::added)
        shortcut.add();
    if (state == GnomeShortcut::hotkeyOff)
        f.hotKeys->setIsEnabled(false);
    SettingsContext context = f.context();
    context.quickStartShortcut = &shortcut;
    auto *view = new SettingsView(context);
    view->setCurrentIndex(hotKeys);
    return view;
}

// Gives count entries titled "Task 1" to "Task count", each with a fresh id and all with the
// environment's current time. They are saved through a manager on the environment's defaults
// before the settings window that shows them is built.
void addHistory(Environment &env, int count) {
    auto &history = env.make<TaskHistoryManager>(env.defaults());
    QList<TaskHistoryEntry> entries;
    for (int i = 0; i < count; ++i) {
        TaskHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.task = QStringLiteral("Task %1").arg(i + 1);
        entry.timestamp = env.clock().now();
        entries.append(entry);
    }
    history.setHistory(entries);
    history.saveHistory();
}

// A comma-separated list of four ids. Three of them are among the fixture's seven desktop apps,
// and com.example.notinstalled is not, so the list has an entry with no installed app behind it.
void allowSomeApps(Environment &env) {
    env.defaults().setValue(QStringLiteral("alwaysAllowedApps"),
                            QStringLiteral("org.mozilla.firefox,com.visualstudio.code,com.example.notinstalled,"
                                           "org.libreoffice.LibreOffice.writer"));
}

const gallery::Registrar shots{
    {QStringLiteral("settings_general"), [](Environment &env) -> QWidget * { return window(env, general); }},
    {QStringLiteral("settings_general_changed"),
     [](Environment &env) -> QWidget * {
         // The three values are written before the window is built, so the General tab reads them
         // as it starts rather than having to follow a change.
         env.defaults().setValue(QStringLiteral("showInDock"), false);
         env.defaults().setValue(QStringLiteral("showLoadingAnimation"), false);
         env.defaults().setValue(QStringLiteral("launchAtLogin"), true);
         return window(env, general);
     },
     {.dark = false}},
    // No tray on this desktop (GNOME as installed, a plain compositor): the main window stays either way.
    {QStringLiteral("settings_general_no_tray"),
     [](Environment &env) -> QWidget * {
         SettingsContext context = fixture(env).context();
         // The fake tray is built with false and replaces the fixture's tray in the context, so
         // the tab sees a desktop without a tray.
         context.tray = &env.make<test::FakeTrayPresence>(false);
         auto *view = new SettingsView(context);
         view->setCurrentIndex(general);
         return view;
     }},
    {QStringLiteral("settings_hotkeys"), [](Environment &env) -> QWidget * { return window(env, hotKeys); }},
    {QStringLiteral("settings_hotkeys_gnome_offered"),
     [](Environment &env) -> QWidget * { return gnomeHotKeys(env, GnomeShortcut::offered); }},
    {QStringLiteral("settings_hotkeys_gnome_added"),
     [](Environment &env) -> QWidget * { return gnomeHotKeys(env, GnomeShortcut::added); },
     {.dark = false}},
    {QStringLiteral("settings_hotkeys_gnome_off"),
     [](Environment &env) -> QWidget * { return gnomeHotKeys(env, GnomeShortcut::hotkeyOff); },
     {.dark = false}},
    // X11 with another program holding the same combination: only Halvane's windows see it.
    {QStringLiteral("settings_hotkeys_taken"),
     [](Environment &env) -> QWidget * {
         SettingsFixture &f = fixture(env);
         // The grab is set to fail before anything else. Turning the hotkey off and on again makes
         // it register anew under that failure, which leaves the taken state for the tab to show.
         f.keys.grabSucceeds = false;
         f.hotKeys->setIsEnabled(false);
         f.hotKeys->setIsEnabled(true);
         auto *view = new SettingsView(f.context());
         view->setCurrentIndex(hotKeys);
         return view;
     },
     {.dark = false}},
    {QStringLiteral("settings_hotkeys_gate"),
     [](Environment &env) -> QWidget * { return window(env, hotKeys, {.accessibilityTrusted = false}); }},
    {QStringLiteral("settings_hotkeys_disabled"),
     [](Environment &env) -> QWidget * {
         SettingsView *view = window(env, hotKeys);
         // Clicking the toggle, as a user would, turns the hotkey off through the view itself
         // instead of through the fixture.
         view->hotKeys()->enabledToggle()->click();
         return view;
     },
     {.dark = false}},
    {QStringLiteral("settings_hotkeys_recording"),
     [](Environment &env) -> QWidget * {
         SettingsView *view = window(env, hotKeys);
         // Capture is started and no key follows, so the recorder stays in its waiting state.
         view->hotKeys()->recorder().startCapture();
         return view;
     }},
    {QStringLiteral("settings_hotkeys_shift_only_refused"),
     [](Environment &env) -> QWidget * {
         SettingsView *view = window(env, hotKeys);
         view->hotKeys()->recorder().startCapture();
         // Shift is the only modifier with K, the combination the shot's name says is refused.
         view->hotKeys()->recorder().handleKeyPress(Qt::Key_K, Qt::ShiftModifier);
         return view;
     }},
    {QStringLiteral("settings_hotkeys_recorded"),
     [](Environment &env) -> QWidget * {
         SettingsView *view = window(env, hotKeys);
         view->hotKeys()->recorder().startCapture();
         // Ctrl+Alt+Space is pressed during capture, so the recorder ends holding a combination.
         view->hotKeys()->recorder().handleKeyPress(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
         return view;
     },
     {.dark = false}},
    {QStringLiteral("settings_hotkeys_wayland_bound"),
     [](Environment &env) -> QWidget * {
         SettingsFixture &f = fixture(env);
         // The desktop holds the binding, so the tab shows "Shift+Alt+F" as the desktop reports
         // it.
         f.keys.setRoute(GlobalHotkey::Route::desktopBound, QStringLiteral("Shift+Alt+F"));
         auto *view = new SettingsView(f.context());
         view->setCurrentIndex(hotKeys);
         return view;
     }},
    // KDE: the user chose Ctrl+Alt+J in System Settings; the test card names the desktop's keys, and the recorder
    // says where they are changed.
    {QStringLiteral("settings_hotkeys_kde_user_keys"),
     [](Environment &env) -> QWidget * {
         SettingsFixture &f = fixture(env);
         // The place is set before the route changes, so it is already in place when the route
         // reports the desktop's binding.
         f.keys.settingsPlace = QStringLiteral("KDE's System Settings › Shortcuts");
         f.keys.setRoute(GlobalHotkey::Route::desktopBound, QStringLiteral("Ctrl+Alt+J"));
         auto *view = new SettingsView(f.context());
         view->setCurrentIndex(hotKeys);
         return view;
     }},
    {QStringLiteral("settings_hotkeys_wayland_no_portal"),
     [](Environment &env) -> QWidget * {
         SettingsFixture &f = fixture(env);
         // The same route as the GNOME shots but with no quickStartShortcut in the context, so
         // nothing is offered in its place.
         f.keys.setRoute(GlobalHotkey::Route::desktopUnavailable);
         auto *view = new SettingsView(f.context());
         view->setCurrentIndex(hotKeys);
         return view;
     }},
    {QStringLiteral("settings_audio"), [](Environment &env) -> QWidget * { return window(env, audio); }},
    {QStringLiteral("settings_audio_muted"),
     [](Environment &env) -> QWidget * {
         // The volume is set to 0 on the engine before the window is built, so the Audio tab opens
         // on the muted level.
         env.engine().setAudioVolume(0);
         return window(env, audio);
     },
     {.dark = false}},
    {QStringLiteral("settings_audio_off"),
     [](Environment &env) -> QWidget * {
         // Sound is switched off in the defaults, unlike the muted shot, which keeps sound on at
         // volume 0.
         env.defaults().setValue(QStringLiteral("audioEnabled"), false);
         return window(env, audio);
     }},
    {QStringLiteral("settings_blocking"), [](Environment &env) -> QWidget * { return window(env, blocking); }},
    {QStringLiteral("settings_blocking_filled"),
     [](Environment &env) -> QWidget * {
         allowSomeApps(env);
         addHistory(env, 3);
         // Twelve sites, one of them long enough to test how a long entry fits, together with the
         // allowed apps and three history entries.
         env.defaults().setValue(QStringLiteral("defaultBlockedDomains"),
                                 QStringLiteral("facebook.com,twitter.com,x.com,instagram.com,tiktok.com,reddit.com,"
                                                "youtube.com,netflix.com,a-very-long-subdomain.of-a-news-site.example."
                                                "org,twitch.tv,news.ycombinator.com,linkedin.com"));
         return window(env, blocking);
     }},
    // A stored list with entries that block nothing ("com", "co.uk"): grey, marked, and counted nowhere; a site in
    // its own letters shows as typed.
    {QStringLiteral("settings_blocking_not_applied_and_unicode"),
     [](Environment &env) -> QWidget * {
         // The stored list mixes ordinary sites, entries that block nothing, and a site written in
         // non-ASCII letters, which needs the UTF-8 literal.
         env.defaults().setValue(QStringLiteral("defaultBlockedDomains"),
                                 QString::fromUtf8("reddit.com,com,bücher.de,co.uk,github.io,youtube.com"));
         return window(env, blocking);
     }},
    {QStringLiteral("settings_blocking_filled_bottom"),
     [](Environment &env) -> QWidget * {
         allowSomeApps(env);
         addHistory(env, 1);
         // One history entry and the allowed apps, with the form scrolled to its end so the lower
         // sections are in view.
         return scrolledToEnd(window(env, blocking));
     }},
    // Browsers reached through the extension: Chromium connected, Firefox not installed (with its steps).
    // The apps chosen in the first-run setup show here too, under their own caption, and can be removed here.
    {QStringLiteral("settings_blocking_with_setup_apps"),
     [](Environment &env) -> QWidget * {
         allowSomeApps(env);
         // Unlike alwaysAllowedApps, which is one comma-separated string, these ids are stored as
         // a QStringList. Among them are the app's own id and one with no installed app.
         env.defaults().setValue(QStringLiteral("alwaysAllowedBundleIDs"),
                                 QStringList{QStringLiteral("org.gnome.Calculator"),
                                             QStringLiteral("org.gnome.TextEditor"), QStringLiteral("com.halvane.app"),
                                             QStringLiteral("org.example.gone")});
         return window(env, blocking);
     }},
    {QStringLiteral("settings_blocking_browser_extension"),
     [](Environment &env) -> QWidget * {
         // Only Chromium is connected here, so Firefox shows as not installed; the world is made
         // before the fixture and reaches the view only through the context.
         auto &world = env.make<test::BrowserExtensionWorld>(env.defaults());
         world.connect(BrowserFamily::chromium);
         SettingsFixture &f = fixture(env);
         SettingsContext context = f.context();
         context.browserExtension = world.status.get();
         auto *view = new SettingsView(context);
         view->setCurrentIndex(blocking);
         return scrolledToEnd(view);
     }},
    {QStringLiteral("settings_blocking_browser_extension_installed"),
     [](Environment &env) -> QWidget * {
         auto &world = env.make<test::BrowserExtensionWorld>(env.defaults());
         // Both families are marked as installed system-wide instead of being connected one by
         // one.
         world.systemWide = {BrowserFamily::chromium, BrowserFamily::firefox};
         SettingsFixture &f = fixture(env);
         SettingsContext context = f.context();
         context.browserExtension = world.status.get();
         auto *view = new SettingsView(context);
         view->setCurrentIndex(blocking);
         return scrolledToEnd(view);
     },
     {.dark = false}},
    {QStringLiteral("settings_blocking_empty_lists"),
     [](Environment &env) -> QWidget * {
         // An empty string clears the blocked sites, and the Office flag is turned off, so both
         // lists start empty.
         env.defaults().setValue(QStringLiteral("defaultBlockedDomains"), QString());
         env.defaults().setValue(QStringLiteral("alwaysAllowMicrosoftOffice"), false);
         return window(env, blocking);
     },
     {.dark = false}},
    {QStringLiteral("settings_blocking_domain_refused"),
     [](Environment &env) -> QWidget * {
         SettingsView *view = window(env, blocking);
         BlockingSettingsView *tab = view->blocking();
         // Two sites typed into one field. The edit signal is raised by hand with the field's own
         // text, as typing would, and then Return.
         tab->domainField()->setText(QStringLiteral("a.com, b.com"));
         Q_EMIT tab->domainField()->textEdited(tab->domainField()->text());
         Q_EMIT tab->domainField()->returnPressed();
         return view;
     },
     {.dark = false}},
    {QStringLiteral("settings_blocking_public_suffix_refused"),
     [](Environment &env) -> QWidget * {
         SettingsView *view = window(env, blocking);
         BlockingSettingsView *tab = view->blocking();
         // "com" alone is entered through the same edit-then-Return steps, so the view refuses a
         // bare public suffix.
         tab->domainField()->setText(QStringLiteral("com"));
         Q_EMIT tab->domainField()->textEdited(tab->domainField()->text());
         Q_EMIT tab->domainField()->returnPressed();
         return view;
     }},
    {QStringLiteral("settings_picker"),
     [](Environment &env) -> QWidget * {
         // A running app that is not among the fixture's desktop apps (pid 77) is added to the
         // workspace. Firefox is already allowed, and the picker searches the fixture's
         // applications folder.
         SettingsFixture &f = fixture(env);
         RunningApp terminal;
         terminal.pid = 77;
         terminal.appId = QStringLiteral("org.gnome.Console");
         terminal.localizedName = QStringLiteral("Console");
         env.workspace().add(terminal);
         env.defaults().setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral("org.mozilla.firefox"));
         auto &model =
             env.make<AlwaysAllowAppPickerModel>(env.defaults(), env.workspace(), QStringList{f.applicationsDir()});
         return new AlwaysAllowAppPicker(model);
     }},
    {QStringLiteral("settings_picker_search"),
     [](Environment &env) -> QWidget * {
         SettingsFixture &f = fixture(env);
         auto &model =
             env.make<AlwaysAllowAppPickerModel>(env.defaults(), env.workspace(), QStringList{f.applicationsDir()});
         auto *picker = new AlwaysAllowAppPicker(model);
         picker->show();
         picker->hide();
         // The search text is set on the model after the picker exists, so the picker shows the
         // filtered state.
         model.setSearchText(QStringLiteral("GNOME"));
         return picker;
     },
     {.dark = false}},
    {QStringLiteral("settings_account_signed_out"), [](Environment &env) -> QWidget * { return window(env, account); }},
    {QStringLiteral("settings_account_signed_in"),
     [](Environment &env) -> QWidget * { return window(env, account, {.signedIn = true}); }},
    {QStringLiteral("settings_account_no_email"),
     [](Environment &env) -> QWidget * { return window(env, account, {.signedIn = true, .email = std::nullopt}); },
     {.dark = false}},
    {QStringLiteral("settings_account_sign_out_alert"),
     [](Environment &env) -> QWidget * {
         // The confirmation is a window of its own over the settings window, which the environment keeps.
         SettingsView *view = window(env, account, {.signedIn = true});
         // The returned widget is the alert and not the view, so the environment takes ownership
         // of the view to keep it alive behind the alert.
         env.make<std::unique_ptr<SettingsView>>(view);
         view->account()->signOutButton()->click();
         return view->account()->signOutAlert();
     }},
    {QStringLiteral("settings_account_sign_out_alert_unsynced"),
     [](Environment &env) -> QWidget * {
         // Three dives still wait for the backend: the confirmation says they will not be sent.
         SettingsFixture &f = fixture(env, {.signedIn = true});
         // If the signed-in fixture has no current user, the shot returns nullptr instead of
         // building an alert.
         if (!f.auth->currentUser())
             return nullptr;
         auto &uploads = env.make<FocusSessionOutbox>(*f.auth, f.dive.defaults, f.dive.scheduler);
         // Three uploads waiting in the outbox. They end at 9:00, 10:00 and 11:00 UTC on one day,
         // and each starts 1500 s before its end, so the first runs from 8:35 to 9:00.
         for (int i = 0; i < 3; ++i) {
             AuthManager::FocusSessionRecord record;
             record.id = QUuid::createUuid();
             record.user_id = f.auth->currentUser()->id;
             record.ended_at = QDateTime(QDate(2026, 3, 10), QTime(9 + i, 0), Qt::UTC);
             record.started_at = record.ended_at.addSecs(-1500);
             record.duration_seconds = 1500;
             uploads.add(record);
         }
         SettingsContext context = f.context();
         // The outbox reaches the Account tab only through the context, so the sign-out
         // confirmation can count what has not been sent.
         context.uploads = &uploads;
         auto *view = new SettingsView(context);
         env.make<std::unique_ptr<SettingsView>>(view);
         view->setCurrentIndex(account);
         view->account()->signOutButton()->click();
         return view->account()->signOutAlert();
     }},
    {QStringLiteral("settings_account_sign_out_failed"),
     [](Environment &env) -> QWidget * {
         SettingsFixture &f = fixture(env, {.signedIn = true});
         // The 500 reply is queued before anything is clicked, so the first request the server
         // receives, the sign-out, gets it.
         f.server.enqueue(test::ScriptedHttpServer::Response::json(
             500, {{QStringLiteral("msg"), QStringLiteral("Database unavailable")}}));
         auto *view = new SettingsView(f.context());
         view->setCurrentIndex(account);
         view->account()->signOutButton()->click();
         QMessageBox *alert = view->account()->signOutAlert();
         // The alert's second button is clicked.
         alert->buttons().at(1)->click();
         // The wait processes events for up to 5000 ms until the auth manager reports an error. If
         // none comes in time the shot returns nullptr, and otherwise the view is returned rather
         // than the alert.
         if (!QTest::qWaitFor([&] { return f.auth->errorMessage().has_value(); }, 5000))
             return nullptr;
         return view;
     }},
    {QStringLiteral("settings_about"), [](Environment &env) -> QWidget * { return window(env, about); }},
};

} // namespace
