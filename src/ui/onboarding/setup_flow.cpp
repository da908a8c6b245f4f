#include "ui/onboarding/setup_flow.h"

#include "ui/common/document_view.h"

#include "backend/auth_manager.h"
#include "blocking/permissions_manager.h"
#include "platform/app_launcher.h"
#include "platform/log.h"
#include "platform/workspace.h"
#include "ui/common/document_view.h"
#include "ui/onboarding/script_probe.h"

#include <QPointer>
#include <QUrl>

namespace halvane {

namespace {

// A probe's result line: the status and how much the script printed. What it printed (window names, tab titles) is
// browsing data and stays out of the log.
QString resultLine(const QString &head, const ScriptProbe &probe) {
    return head + QString::number(probe.status) + QStringLiteral(", Output length: ") +
           QString::number(probe.output.size());
}

} // namespace

QString SetupFlow::safariNameCheck() {
    return QStringLiteral("tell application \"Safari\" to return name");
}

QString SetupFlow::chromeNameCheck() {
    return QStringLiteral("tell application \"Google Chrome\" to return name");
}

QString SetupFlow::systemEventsProbe() {
    return QStringLiteral("tell application \"System Events\"\n    return name of first process\nend tell");
}

QString SetupFlow::safariProbe() {
    return QStringLiteral("tell application \"Safari\"\n    activate\n    return name of front window\nend tell");
}

QString SetupFlow::chromeProbe() {
    return QStringLiteral(
        "tell application \"Google Chrome\"\n    activate\n    return title of active tab of front window\nend tell");
}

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
    m_screen = chooseScreen(false, false, false, m_services.auth.isAuthenticated());
    PermissionsManager *permissions = &m_services.permissions;
    connect(permissions, &PermissionsManager::hasAccessibilityPermissionChanged, this, &SetupFlow::stepsChanged);
    connect(permissions, &PermissionsManager::hasAutomationPermissionChanged, this, &SetupFlow::stepsChanged);
    connect(permissions, &PermissionsManager::hasCompletedAppSetupChanged, this, &SetupFlow::stepsChanged);
    connect(&m_services.auth, &AuthManager::isAuthenticatedChanged, this, &SetupFlow::updateScreen);
    if (m_services.browserExtension)
        connect(m_services.browserExtension, &BrowserExtensionStatus::changed, this,
                &SetupFlow::browserExtensionChanged);
}

void SetupFlow::browserExtensionChanged() {
    PermissionsManager &p = m_services.permissions;
    const BrowserExtensionStatus &status = *m_services.browserExtension;
    // A browser that connects completes the step, as a granted permission would.
    if (status.anyConnected() && p.hasAccessibilityPermission() && !p.hasAutomationPermission()) {
        Log::line(QStringLiteral("✅ Browser extension connected (%1)")
                      .arg(status.connectedFamilyNames().join(QStringLiteral(", "))));
        p.setHasAutomationPermission(true);
    }
    Q_EMIT stepsChanged();
}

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
    for (const BrowserExtensionStatus::Browser &browser : status.browsersFound()) {
        if (covered.contains(browser.family) ||
            status.state(browser.family) == BrowserExtensionStatus::State::connected)
            continue;
        covered.insert(browser.family);
        guides.append({browser.family, browser.name, status.steps(browser)});
    }
    return guides;
}

SetupFlow::~SetupFlow() {
    for (const Scheduler::TaskId id : std::as_const(m_pending))
        m_services.scheduler.cancel(id);
}

bool SetupFlow::browserScriptingAvailable() const {
    return m_services.permissions.browserScriptingAvailable();
}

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
    case 2:
        if (usesBrowserExtension()) {
            const BrowserExtensionStatus &status = *m_services.browserExtension;
            const QStringList connected = status.connectedFamilyNames();
            return Step{2, QStringLiteral("Enable Browser Blocking"),
                        !connected.isEmpty() ? QStringLiteral("Connected: ") + connected.join(QStringLiteral(", "))
                        : p.hasAutomationPermission() && status.isLeftOut() && !status.anyEverConnected()
                            ? QStringLiteral("Browser tabs are not steered; apps are still quit")
                        : p.hasAutomationPermission() ? QStringLiteral("Browser extension in place")
                                                      : QStringLiteral("Add the Halvane extension to your browser"),
                        p.hasAutomationPermission(), p.hasAccessibilityPermission()};
        }
        return Step{2, QStringLiteral("Enable Browser Blocking"),
                    !browserScriptingAvailable()  ? notSteeredSubtitle()
                    : p.hasAutomationPermission() ? grantedSubtitle()
                                                  : QStringLiteral("Block distracting websites in Safari & Chrome"),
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

QList<SetupFlow::Step> SetupFlow::steps() const {
    return {step(1), step(2), step(3)};
}

std::optional<QString> SetupFlow::hint() const {
    const PermissionsManager &p = m_services.permissions;
    if (!m_hasAcceptedTerms)
        return QStringLiteral("Please accept the Terms & Conditions to continue");
    if (!p.hasAccessibilityPermission())
        return QStringLiteral("Complete step 1 first");
    if (!p.hasAutomationPermission() && usesBrowserExtension())
        return m_showingBrowserSteps
                   ? QStringLiteral("Follow the steps for your browser; step 2 completes when it connects")
                   : QStringLiteral("Click step 2 to connect your browser");
    if (!p.hasAutomationPermission())
        return browserScriptingAvailable() ? QStringLiteral("Click step 2 - Safari will open and request permission")
                                           : QStringLiteral("Click step 2 to continue");
    if (!p.hasCompletedAppSetup())
        return QStringLiteral("Review which apps should always be allowed");
    return std::nullopt;
}

QString SetupFlow::waylandNote() {
    return QStringLiteral("On Wayland, quitting distracting apps needs no extra permission, so step 1 completes at "
                          "once. Your desktop may ask you once to confirm Halvane's global shortcut.");
}

std::optional<QString> SetupFlow::sessionNote() const {
    if (!m_services.waylandSession)
        return std::nullopt;
    return waylandNote();
}

void SetupFlow::updateScreen() {
    const Screen next = chooseScreen(m_showingOnboardingExplanation, m_showingBrownNoiseSetup, m_showingLoginItemsSetup,
                                     m_services.auth.isAuthenticated());
    if (next == m_screen)
        return;
    m_screen = next;
    Q_EMIT screenChanged(next);
    // The check belongs to whatever the setup screen holds, so it runs for each newly shown screen.
    checkSafariAutomationOnAppear();
}

void SetupFlow::appear() {
    checkSafariAutomationOnAppear();
}

void SetupFlow::checkSafariAutomationOnAppear() {
    PermissionsManager &p = m_services.permissions;
    if (!p.hasAccessibilityPermission()) {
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
    const ScriptProbe check = ScriptProbe::run(m_services.scripts, safariNameCheck());
    if (!check.launched) {
        p.setHasAutomationPermission(false);
        Log::line(QStringLiteral("❌ Safari permission check failed: ") + Log::printable(check.launchError));
    } else if (check.status == 0) {
        p.setHasAutomationPermission(true);
        Log::line(QStringLiteral("✅ Safari automation already permitted"));
    } else {
        p.setHasAutomationPermission(false);
        Log::line(QStringLiteral("❌ Safari automation not permitted (status: %1)").arg(check.status));
    }
}

void SetupFlow::toggleAccepted() {
    m_hasAcceptedTerms = !m_hasAcceptedTerms;
    Q_EMIT stepsChanged();
}

void SetupFlow::enableAccessibility() {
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
        if (status.browsersFound().isEmpty() && !status.anyConnected()) {
            Log::line(QStringLiteral("🌐 No supported browser found: browser tabs are not steered, apps are still "
                                     "quit"));
            m_services.permissions.setHasAutomationPermission(true);
            return;
        }
        m_showingBrowserSteps = true;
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
    runSystemEventsAutomationScript();
    // Both delays count from the end of the System Events probe.
    schedule(safariRequestDelay, [this] { requestAutomation(Browser::safari); });
    schedule(chromeRequestDelay, [this] { requestAutomation(Browser::chrome); });
}

void SetupFlow::continueWithoutBrowserBlocking() {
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
    m_showingLoginItemsSetup = true;
    updateScreen();
}

void SetupFlow::openSystemSettings() {
    m_services.permissions.openAccessibilitySettings();
}

bool SetupFlow::canOpenSystemSettings() const {
    return m_services.permissions.canOpenAccessibilitySettings();
}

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
    if (url.isEmpty() || !page.isValid() || page.host().isEmpty() ||
        page.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        // The terms must be readable before they can be accepted: the application's own text stands in.
        Log::line(QStringLiteral("⚠️ No https address is configured for the ") + what);
        if (m_services.showDocument)
            m_services.showDocument(DocumentView::resourceText(ownDocument));
        return;
    }
    if (m_services.openUrl)
        m_services.openUrl(page);
}

void SetupFlow::loginItemsCompleted() {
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
    if (!m_hasAcceptedTerms) {
        Log::line(QStringLiteral("⚠️ Setup cannot finish before the Terms & Conditions are accepted"));
        return;
    }
    // Completing setup may end the setup screen (and this flow) at once.
    QPointer<SetupFlow> self(this);
    m_services.permissions.markAppSetupCompleted();
    if (!self)
        return;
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

void SetupFlow::runSystemEventsAutomationScript() {
    const ScriptProbe probe = ScriptProbe::run(m_services.scripts, systemEventsProbe());
    if (!probe.launched) {
        Log::line(QStringLiteral("❌ Failed to run System Events osascript: ") + Log::printable(probe.launchError));
        return;
    }
    Log::line(resultLine(QStringLiteral("🔍 System Events automation result - Status: "), probe));
    if (probe.status == 0)
        Log::line(QStringLiteral("✅ System Events automation permission granted!"));
    else
        Log::line(QStringLiteral("⚠️ System Events automation failed - Status: ") + QString::number(probe.status));
}

void SetupFlow::requestAutomation(Browser browser) {
    const QString bundleID = browser == Browser::safari ? safariBundleID() : chromeBundleID();
    const auto running = m_services.workspace.runningApplications();
    if (std::any_of(running.cbegin(), running.cend(),
                    [&](const RunningApp &app) { return app.bundleIdentifier == bundleID; })) {
        runBrowserAutomationScript(browser);
        return;
    }
    // A browser that cannot be scripted is not started.
    if (!browserScriptingAvailable())
        return;
    const std::optional<AppLocation> location = m_services.launcher.locate(bundleID);
    if (!location)
        return;
    QPointer<SetupFlow> self(this);
    m_services.launcher.open(*location, [self, browser](std::optional<QString> error) {
        if (!self)
            return;
        if (error) {
            Log::line((browser == Browser::safari ? QStringLiteral("❌ Failed to launch Safari: ")
                                                  : QStringLiteral("❌ Failed to launch Chrome: ")) +
                      Log::printable(*error));
            return;
        }
        self->schedule(probeAfterLaunchDelay,
                       [raw = self.data(), browser] { raw->runBrowserAutomationScript(browser); });
    });
}

void SetupFlow::runBrowserAutomationScript(Browser browser) {
    const bool safari = browser == Browser::safari;
    const ScriptProbe probe = ScriptProbe::run(m_services.scripts, safari ? safariProbe() : chromeProbe());
    if (!probe.launched) {
        Log::line((safari ? QStringLiteral("❌ Failed to run osascript: ")
                          : QStringLiteral("❌ Failed to run Chrome osascript: ")) +
                  Log::printable(probe.launchError));
        return;
    }
    Log::line(resultLine(safari ? QStringLiteral("🔍 Safari automation result - Status: ")
                                : QStringLiteral("🔍 Chrome automation result - Status: "),
                         probe));
    if (probe.status == 0) {
        if (safari) {
            m_services.permissions.setHasAutomationPermission(true);
            Log::line(QStringLiteral("✅ Safari automation permission granted!"));
        } else {
            Log::line(QStringLiteral("✅ Chrome automation permission granted!"));
        }
        return;
    }
    Log::line((safari ? QStringLiteral("⚠️ Safari automation failed - Status: ")
                      : QStringLiteral("⚠️ Chrome automation failed - Status: ")) +
              QString::number(probe.status));
    schedule(recheckDelay, [this, browser] { recheckAutomation(browser); });
}

void SetupFlow::recheckAutomation(Browser browser) {
    const bool safari = browser == Browser::safari;
    const ScriptProbe check = ScriptProbe::run(m_services.scripts, safari ? safariNameCheck() : chromeNameCheck());
    if (!check.launched) {
        Log::line((safari ? QStringLiteral("❌ Safari permission check failed: ")
                          : QStringLiteral("❌ Chrome permission check failed: ")) +
                  Log::printable(check.launchError));
        return;
    }
    if (check.status != 0)
        return;
    if (safari) {
        m_services.permissions.setHasAutomationPermission(true);
        Log::line(QStringLiteral("✅ Safari automation permission confirmed!"));
    } else {
        Log::line(QStringLiteral("✅ Chrome automation permission confirmed!"));
    }
}

} // namespace halvane
