/*
 * Runs the first-run setup as plain state for a view to show. chooseScreen picks one of five
 * screens from three sub-screen flags plus the sign-in state, and each completion handler moves
 * those flags along, then calls updateScreen. The three steps are rebuilt from PermissionsManager
 * flags and the terms flag on every step() call, so permission and extension changes only re-emit
 * stepsChanged for the view to re-query. Step 2 either follows the browser extension's connection
 * state or, without one, launches and probes browsers through timed tasks kept in m_pending, which
 * the destructor cancels.
 */
#include "ui/onboarding/setup_flow.h"

#include "ui/common/document_view.h"

#include "backend/auth_manager.h"
#include "blocking/permissions_manager.h"
#include "hotkey/global_hot_key_manager.h"
#include "hotkey/quick_start_shortcut.h"
#include "platform/app_launcher.h"
#include "platform/automation_checks.h"
#include "platform/log.h"
#include "platform/workspace.h"
#include "ui/common/document_view.h"

#include <QPointer>
#include <QUrl>

namespace halvane {

// The order matters: requestAutomation launches the first id it can locate, so firefox-esr is
// tried before firefox.
QStringList SetupFlow::browserAppIds(BrowserFamily family) {
    return family == BrowserFamily::firefox ? QStringList{QStringLiteral("firefox-esr"), QStringLiteral("firefox")}
                                            : QStringList{QStringLiteral("chromium")};
}

// The flags are tried in priority order; with all three false, sign-in alone decides:
// authenticated gives steps, otherwise signIn.
SetupFlow::Screen SetupFlow::chooseScreen(bool showingOnboardingExplanation, bool showingBrownNoiseSetup,
                                          bool showingLoginItemsSetup, bool isAuthenticated) {
    if (showingOnboardingExplanation)
        return Screen::onboardingExplanation;
    if (showingBrownNoiseSetup)
        return Screen::brownNoise;
    if (showingLoginItemsSetup)
        return Screen::loginItems;
    return isAuthenticated ? Screen::steps : Screen::signIn;
}

SetupFlow::SetupFlow(const SetupServices &services, QObject *parent) : QObject(parent), m_services(services) {
    // No sub-screen flag is set yet, so only authentication decides the first screen.
    m_screen = chooseScreen(false, false, false, m_services.auth.isAuthenticated());
    PermissionsManager *permissions = &m_services.permissions;
    // step() reads these flags live, so a change only needs the signal; the view then re-queries.
    connect(permissions, &PermissionsManager::hasAccessibilityPermissionChanged, this, &SetupFlow::stepsChanged);
    connect(permissions, &PermissionsManager::hasAutomationPermissionChanged, this, &SetupFlow::stepsChanged);
    connect(permissions, &PermissionsManager::hasCompletedAppSetupChanged, this, &SetupFlow::stepsChanged);
    // Sign-in changes may switch between signIn and steps; updateScreen ignores a change that
    // leaves the screen the same.
    connect(&m_services.auth, &AuthManager::isAuthenticatedChanged, this, &SetupFlow::updateScreen);
    // The extension status and the quick start shortcut are optional services; a null pointer
    // means that part of setup is absent.
    if (m_services.browserExtension)
        connect(m_services.browserExtension, &BrowserExtensionStatus::changed, this,
                &SetupFlow::browserExtensionChanged);
    if (m_services.quickStartShortcut)
        connect(m_services.quickStartShortcut, &QuickStartShortcut::changed, this, &SetupFlow::stepsChanged);
}

void SetupFlow::browserExtensionChanged() {
    PermissionsManager &p = m_services.permissions;
    const BrowserExtensionStatus &status = *m_services.browserExtension;
    // A browser that connects completes the step, as a granted permission would.
    if (status.anyConnected() && p.hasAccessibilityPermission() && !p.hasAutomationPermission()) {
        // Granted only while step 1 is granted and step 2 is not, so a connection neither
        // completes step 2 ahead of step 1 nor logs again once granted.
        Log::line(QStringLiteral("✅ Browser extension connected (%1)")
                      .arg(status.connectedFamilyNames().join(QStringLiteral(", "))));
        p.setHasAutomationPermission(true);
    }
    // Emitted on every change, since rows and subtitles show connection state even when the flag
    // doesn't move.
    Q_EMIT stepsChanged();
}

// Exactly two rows, chromium then firefox, or none without an extension service.
QList<SetupFlow::BrowserRow> SetupFlow::browserRows() const {
    QList<BrowserRow> rows;
    if (!m_services.browserExtension)
        return rows;
    for (const BrowserFamily family : {BrowserFamily::chromium, BrowserFamily::firefox}) {
        const BrowserExtensionStatus::State state = m_services.browserExtension->state(family);
        rows.append({family, BrowserExtensionStatus::familyLabel(family),
                     BrowserExtensionStatus::familyBrowsers(family), state, BrowserExtensionStatus::stateText(state)});
    }
    return rows;
}

QList<SetupFlow::BrowserGuide> SetupFlow::browserGuides() const {
    QList<BrowserGuide> guides;
    if (!m_services.browserExtension)
        return guides;
    const BrowserExtensionStatus &status = *m_services.browserExtension;
    QSet<BrowserFamily> covered;
    // covered keeps one guide per family: the first browser found wins. Families already connected
    // get no guide.
    for (const BrowserExtensionStatus::Browser &browser : status.browsersFound()) {
        if (covered.contains(browser.family) ||
            status.state(browser.family) == BrowserExtensionStatus::State::connected)
            continue;
        covered.insert(browser.family);
        guides.append({browser.family, browser.name, status.steps(browser)});
    }
    return guides;
}

// Pending tasks capture this, so they are cancelled here; finished tasks already removed their ids
// in schedule().
SetupFlow::~SetupFlow() {
    for (const Scheduler::TaskId id : std::as_const(m_pending))
        m_services.scheduler.cancel(id);
}

bool SetupFlow::browserScriptingAvailable() const {
    return m_services.permissions.browserScriptingAvailable();
}

// Rebuilt from current flags on each call. Numbers outside 1–3 give a default Step that is neither
// completed nor enabled, so it can't be pressed.
SetupFlow::Step SetupFlow::step(int number) const {
    const PermissionsManager &p = m_services.permissions;
    switch (number) {
    case 1:
        // What Halvane may do here, in this desktop's terms: quitting the apps a dive blocks needs only this
        // user's own processes.
        return Step{1, quitAppsTitle(),
                    p.hasAccessibilityPermission()
                        ? quitAppsGrantedSubtitle()
                        : QStringLiteral("Let Halvane quit the apps you block during a dive"),
                    p.hasAccessibilityPermission(), m_hasAcceptedTerms};
    // Step 2 unlocks with step 1's permission and completes with the automation flag on both
    // paths.
    case 2:
        if (usesBrowserExtension()) {
            const BrowserExtensionStatus &status = *m_services.browserExtension;
            const QStringList connected = status.connectedFamilyNames();
            // The subtitle goes by precedence: connected family names first, then a left-out
            // choice that never connected, then a granted flag, then the prompt to add the
            // extension.
            return Step{2, QStringLiteral("Enable Browser Blocking"),
                        !connected.isEmpty() ? QStringLiteral("Connected: ") + connected.join(QStringLiteral(", "))
                        : p.hasAutomationPermission() && status.isLeftOut() && !status.anyEverConnected()
                            ? QStringLiteral("Browser tabs are not steered; apps are still quit")
                        : p.hasAutomationPermission() ? QStringLiteral("Browser extension in place")
                                                      : QStringLiteral("Add the Halvane extension to your browser"),
                        p.hasAutomationPermission(), p.hasAccessibilityPermission()};
        }
        // Without the extension: no scripting gives the not-steered text even if granted;
        // otherwise the granted text or the prompt.
        return Step{2, QStringLiteral("Enable Browser Blocking"),
                    !browserScriptingAvailable()  ? notSteeredSubtitle()
                    : p.hasAutomationPermission() ? grantedSubtitle()
                                                  : QStringLiteral("Block distracting websites in Firefox & Chromium"),
                    p.hasAutomationPermission(), p.hasAccessibilityPermission()};
    case 3:
        // Finishing setup goes through this step, so it also waits for the terms: where the system grants both
        // permissions at once, the checkbox would otherwise never be needed.
        return Step{3, QStringLiteral("Review Startup Apps"), QStringLiteral("Choose apps that stay allowed"),
                    p.hasCompletedAppSetup(),
                    p.hasAccessibilityPermission() && p.hasAutomationPermission() && m_hasAcceptedTerms};
    default:
        return Step{};
    }
}

// Always steps 1, 2 and 3, in that order.
QList<SetupFlow::Step> SetupFlow::steps() const {
    return {step(1), step(2), step(3)};
}

// The first unmet condition wins, in the order the steps unlock. Once the terms are accepted and
// all three steps are done, there is no hint.
std::optional<QString> SetupFlow::hint() const {
    const PermissionsManager &p = m_services.permissions;
    if (!m_hasAcceptedTerms)
        return QStringLiteral("Please accept the Terms & Conditions to continue");
    if (!p.hasAccessibilityPermission())
        return QStringLiteral("Complete step 1 first");
    // On the extension path the wording depends on whether step 2 was already pressed.
    if (!p.hasAutomationPermission() && usesBrowserExtension())
        return m_showingBrowserSteps
                   ? QStringLiteral("Follow the steps for your browser; step 2 completes when it connects")
                   : QStringLiteral("Click or press Space on step 2 to connect your browser");
    if (!p.hasAutomationPermission())
        return browserScriptingAvailable()
                   ? QStringLiteral("Click or press Space on step 2 - Firefox will open and connect")
                   : QStringLiteral("Click or press Space on step 2 to continue");
    if (!p.hasCompletedAppSetup())
        return QStringLiteral("Review which apps should always be allowed");
    return std::nullopt;
}

QString SetupFlow::waylandNote() {
    return QStringLiteral("On Wayland, quitting distracting apps needs no extra permission, so step 1 completes at "
                          "once.");
}

std::optional<SetupFlow::ShortcutRow> SetupFlow::shortcutRow() const {
    const QuickStartShortcut *shortcut = m_services.quickStartShortcut;
    if (!shortcut || !shortcut->hotKeys().isEnabled())
        return std::nullopt;
    using Action = ShortcutRow::Action;
    const GlobalHotkey &keys = shortcut->hotKeys().keyMonitor();
    // The key monitor's route decides first; only desktopUnavailable falls through to the
    // desktop-specific rows below.
    switch (keys.route()) {
    case GlobalHotkey::Route::grab:
        // This program grabs the keys itself (X11): nothing to confirm or bind, only the keys to know.
        return ShortcutRow{QStringLiteral("%1 opens the quick start panel from anywhere.").arg(shortcut->keysText()),
                           Action::none,
                           {},
                           true};
    case GlobalHotkey::Route::desktopPending:
        return ShortcutRow{QStringLiteral("Your desktop may ask you once to confirm Halvane's global shortcut."),
                           Action::none,
                           {},
                           false};
    case GlobalHotkey::Route::desktopBound:
        return ShortcutRow{keys.desktopTrigger().isEmpty()
                               ? QStringLiteral("Your desktop holds Halvane's quick start shortcut.")
                               : QStringLiteral("Quick start shortcut, set by your desktop: ") + keys.desktopTrigger(),
                           Action::none,
                           {},
                           true};
    case GlobalHotkey::Route::desktopDeclined:
        return ShortcutRow{QStringLiteral("Your desktop did not take the quick start shortcut; you can ask again in "
                                          "Settings › Hotkeys."),
                           Action::none,
                           {},
                           false};
    case GlobalHotkey::Route::desktopUnavailable:
        break;
    }
    const QString desktop = shortcut->desktopName();
    // With no global route, the keys may still reach everywhere through the desktop's own keyboard
    // shortcuts.
    if (shortcut->reach() == QuickStartShortcut::Reach::anywhere)
        return ShortcutRow{QStringLiteral("%1 opens the quick start panel from anywhere, as one of %2's keyboard "
                                          "shortcuts.")
                               .arg(shortcut->keysText(), desktop),
                           Action::none,
                           {},
                           true};
    // The add button shows only while offered, not yet added and not failed; every other case
    // falls to the copy-command row.
    if (shortcut->isOffered() && !shortcut->isAdded() && !shortcut->addFailed())
        return ShortcutRow{QStringLiteral("To open the quick start panel from anywhere with %1, add it to %2's "
                                          "keyboard shortcuts.")
                               .arg(shortcut->keysText(), desktop),
                           Action::addShortcut, shortcut->addButtonTitle(), false};
    return ShortcutRow{QStringLiteral("This desktop does not let apps set a global shortcut. To open the quick start "
                                      "panel from anywhere, bind this command in your desktop's keyboard settings: ") +
                           shortcut->command(),
                       Action::copyCommand, QStringLiteral("Copy Command"), false};
}

// Re-derives the row, so the button acts only while the row offers addShortcut. That row exists
// only with a non-null shortcut service.
void SetupFlow::addShortcut() {
    const std::optional<ShortcutRow> row = shortcutRow();
    if (row && row->action == ShortcutRow::Action::addShortcut)
        m_services.quickStartShortcut->add();
}

// Empty when there is no shortcut service.
QString SetupFlow::quickStartCommand() const {
    return m_services.quickStartShortcut ? m_services.quickStartShortcut->command() : QString();
}

// Only a Wayland session gets a note.
std::optional<QString> SetupFlow::sessionNote() const {
    if (!m_services.waylandSession)
        return std::nullopt;
    return waylandNote();
}

// Recomputes the screen from the current flags and emits only on a real change.
void SetupFlow::updateScreen() {
    const Screen next = chooseScreen(m_showingOnboardingExplanation, m_showingBrownNoiseSetup, m_showingLoginItemsSetup,
                                     m_services.auth.isAuthenticated());
    if (next == m_screen)
        return;
    m_screen = next;
    Q_EMIT screenChanged(next);
    // The check belongs to whatever the setup screen holds, so it runs for each newly shown screen.
    checkBrowserOnAppear();
}

void SetupFlow::appear() {
    checkBrowserOnAppear();
}

// Resyncs the automation flag on each appearance, and it can also clear a granted flag. Without
// step 1 the flag is cleared; on the extension path it becomes "ever connected or left out". With
// no scripting it is set; otherwise it reflects a live firefox-family connection.
void SetupFlow::checkBrowserOnAppear() {
    PermissionsManager &p = m_services.permissions;
    if (!p.hasAccessibilityPermission()) {
        // Cleared so step 2 can never look done while step 1 is not.
        p.setHasAutomationPermission(false);
        return;
    }
    if (usesBrowserExtension()) {
        // The extension in place (connected now or before) is what a granted permission is elsewhere.
        const bool inPlace =
            m_services.browserExtension->anyEverConnected() || m_services.browserExtension->isLeftOut();
        if (inPlace && !p.hasAutomationPermission())
            Log::line(QStringLiteral("✅ Browser extension already in place"));
        p.setHasAutomationPermission(inPlace);
        return;
    }
    if (!browserScriptingAvailable()) {
        // Nothing to ask for: the flag stands for "browser blocking needs nothing more here".
        p.setHasAutomationPermission(true);
        return;
    }
    // Only the firefox family is probed, matching checkBrowser, where only that family completes
    // step 2.
    const BrowserFamily family = BrowserFamily::firefox;
    const bool connected = m_services.automation.isBrowserConnected(family);
    p.setHasAutomationPermission(connected);
    Log::line(
        (connected ? QStringLiteral("✅ Browser already connected (%1)") : QStringLiteral("❌ No browser connected (%1)"))
            .arg(BrowserBridge::familyName(family)));
}

// Toggling can also withdraw acceptance, which locks steps 1 and 3 again and brings back the terms
// hint.
void SetupFlow::toggleAccepted() {
    m_hasAcceptedTerms = !m_hasAcceptedTerms;
    Q_EMIT stepsChanged();
}

void SetupFlow::enableAccessibility() {
    // Each action re-checks canPress, so calls for a locked or completed step are ignored.
    if (!step(1).canPress())
        return;
    m_services.permissions.requestAccessibilityPermission();
}

void SetupFlow::enableBrowserBlocking() {
    if (!step(2).canPress())
        return;
    if (usesBrowserExtension()) {
        BrowserExtensionStatus &status = *m_services.browserExtension;
        // Lets the browsers found start our host, then shows what to do in each.
        status.prepare();
        // With no browser found and none connected there is nothing to wait for, so step 2
        // completes at once.
        if (status.browsersFound().isEmpty() && !status.anyConnected()) {
            Log::line(QStringLiteral("🌐 No supported browser found: browser tabs are not steered, apps are still "
                                     "quit"));
            m_services.permissions.setHasAutomationPermission(true);
            return;
        }
        // Marks step 2 as pressed, so the rows, guides and the follow-the-steps hint show until
        // the step completes.
        m_showingBrowserSteps = true;
        // A browser already connected goes through the same path as a live connection.
        if (status.anyConnected())
            browserExtensionChanged();
        else
            Log::line(QStringLiteral("🌐 Waiting for a browser to connect through the Halvane extension"));
        Q_EMIT stepsChanged();
        return;
    }
    if (!browserScriptingAvailable()) {
        Log::line(QStringLiteral("🌐 No browser scripting on this system: browser tabs are not steered, apps are "
                                 "still quit"));
        m_services.permissions.setHasAutomationPermission(true);
        return;
    }
    // The quitting check only logs and does not gate the browser requests.
    checkQuitting();
    // Both delays count from the end of the quitting check.
    schedule(firefoxRequestDelay, [this] { requestAutomation(BrowserFamily::firefox); });
    // With delays of 1.5 and 3.0 seconds, the chromium request runs 1.5 seconds after the firefox
    // one.
    schedule(chromiumRequestDelay, [this] { requestAutomation(BrowserFamily::chromium); });
}

void SetupFlow::continueWithoutBrowserBlocking() {
    // Only on the extension path, and only while step 2 can be pressed. leaveOut is recorded, so
    // later appear() checks keep the flag set through isLeftOut().
    if (!usesBrowserExtension() || !step(2).canPress())
        return;
    Log::line(QStringLiteral("🌐 Going on without browser blocking: browser tabs are not steered, apps are still "
                             "quit"));
    m_services.browserExtension->leaveOut();
    m_services.permissions.setHasAutomationPermission(true);
}

void SetupFlow::reviewStartupApps() {
    if (!step(3).canPress())
        return;
    // Setting this flag makes chooseScreen return loginItems whatever the sign-in state.
    m_showingLoginItemsSetup = true;
    updateScreen();
}

void SetupFlow::openSystemSettings() {
    m_services.permissions.openAccessibilitySettings();
}

bool SetupFlow::canOpenSystemSettings() const {
    return m_services.permissions.canOpenAccessibilitySettings();
}

// Resource paths shown when no https page is configured.
const QString SetupFlow::termsDocument = QStringLiteral(":/documents/terms.txt");
const QString SetupFlow::privacyDocument = QStringLiteral(":/documents/privacy.txt");

void SetupFlow::openTermsAndConditions() {
    openPage(m_services.termsURL, QStringLiteral("Terms & Conditions"), termsDocument);
}

void SetupFlow::openPrivacyPolicy() {
    openPage(m_services.privacyURL, QStringLiteral("Privacy Policy"), privacyDocument);
}

void SetupFlow::openPage(const QString &url, const QString &what, const QString &ownDocument) {
    const QUrl page(url, QUrl::StrictMode);
    // Only a non-empty, strictly parsed https URL with a host opens; an http address or one
    // without a host falls back to the resource text.
    if (url.isEmpty() || !page.isValid() || page.host().isEmpty() ||
        page.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        // The terms must be readable before they can be accepted: the application's own text stands in.
        Log::line(QStringLiteral("⚠️ No https address is configured for the ") + what);
        if (m_services.showDocument)
            m_services.showDocument(DocumentView::resourceText(ownDocument));
        return;
    }
    // Both callbacks are optional; when absent, the request is dropped without a message.
    if (m_services.openUrl)
        m_services.openUrl(page);
}

void SetupFlow::loginItemsCompleted() {
    // The chain runs login items, then brown noise, then the onboarding explanation: each
    // completion clears its own flag and sets the next.
    m_showingLoginItemsSetup = false;
    m_showingBrownNoiseSetup = true;
    updateScreen();
}

void SetupFlow::brownNoiseCompleted() {
    m_showingBrownNoiseSetup = false;
    m_showingOnboardingExplanation = true;
    updateScreen();
}

void SetupFlow::finishOnboarding() {
    // The terms are checked again here, since finishing marks app setup completed.
    if (!m_hasAcceptedTerms) {
        Log::line(QStringLiteral("⚠️ Setup cannot finish before the Terms & Conditions are accepted"));
        return;
    }
    // Completing setup may end the setup screen (and this flow) at once.
    QPointer<SetupFlow> self(this);
    m_services.permissions.markAppSetupCompleted();
    if (!self)
        return;
    // Clearing the last flag sends chooseScreen back to steps or signIn.
    m_showingOnboardingExplanation = false;
    updateScreen();
}

void SetupFlow::schedule(double seconds, std::function<void()> work) {
    // The id is known only after scheduling; the task forgets it when it runs.
    auto id = std::make_shared<Scheduler::TaskId>(0);
    *id = m_services.scheduler.after(seconds, [this, id, work = std::move(work)] {
        m_pending.removeAll(*id);
        work();
    });
    m_pending.append(*id);
}

void SetupFlow::checkQuitting() {
    if (m_services.automation.isQuittingPermitted())
        Log::line(QStringLiteral("✅ Quitting apps is permitted"));
    else
        Log::line(QStringLiteral("⚠️ Quitting apps is not permitted"));
}

void SetupFlow::requestAutomation(BrowserFamily family) {
    // If a browser of the family already runs, it is probed at once. Otherwise the first locatable
    // app id is launched and probed after probeAfterLaunchDelay (2.0 seconds).
    const QStringList appIds = browserAppIds(family);
    const auto running = m_services.workspace.runningApplications();
    if (std::any_of(running.cbegin(), running.cend(),
                    [&](const RunningApp &app) { return app.appId && appIds.contains(*app.appId); })) {
        checkBrowser(family);
        return;
    }
    // Where browsers cannot be steered at all, none is started.
    if (!browserScriptingAvailable())
        return;
    std::optional<AppLocation> location;
    for (const QString &appId : appIds)
        if ((location = m_services.launcher.locate(appId)))
            break;
    if (!location)
        return;
    QPointer<SetupFlow> self(this);
    // The launch callback may arrive after this flow is gone, so the QPointer is checked before
    // anything else.
    m_services.launcher.open(*location, [self, family](std::optional<QString> error) {
        if (!self)
            return;
        if (error) {
            Log::line(QStringLiteral("❌ Failed to launch %1: ").arg(BrowserBridge::familyName(family)) +
                      Log::printable(*error));
            return;
        }
        // The probe holds a plain pointer; a flow destroyed before the probe runs cancels it in
        // its destructor.
        self->schedule(probeAfterLaunchDelay, [raw = self.data(), family] { raw->checkBrowser(family); });
    });
}

void SetupFlow::checkBrowser(BrowserFamily family) {
    const QString name = BrowserBridge::familyName(family);
    if (m_services.automation.isBrowserConnected(family)) {
        // Only the first browser's check completes step 2.
        if (family == BrowserFamily::firefox)
            m_services.permissions.setHasAutomationPermission(true);
        Log::line(QStringLiteral("✅ Browser connected (%1)").arg(name));
        return;
    }
    // A missing connection is logged and checked once more after recheckDelay (1.0 second).
    // recheckBrowser does not reschedule, so each request gets at most one retry.
    Log::line(QStringLiteral("⚠️ No browser connected (%1)").arg(name));
    schedule(recheckDelay, [this, family] { recheckBrowser(family); });
}

void SetupFlow::recheckBrowser(BrowserFamily family) {
    // A failed recheck stays silent; it is the last try for that request.
    if (!m_services.automation.isBrowserConnected(family))
        return;
    if (family == BrowserFamily::firefox)
        m_services.permissions.setHasAutomationPermission(true);
    Log::line(QStringLiteral("✅ Browser connection confirmed (%1)").arg(BrowserBridge::familyName(family)));
}

} // namespace halvane
