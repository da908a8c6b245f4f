/*
 * Tracks whether the process may read the display (accessibility trust) and whether the app setup
 * was completed, exposing both as notifying properties. The constructor reads trust once and
 * resets the stored setup flag when trust is missing. A request prompts for trust, schedules a
 * one-off fallback to the settings page and starts a repeating poll. The poll stops once trust
 * arrives, and then starts the global hot-key monitoring. Both scheduled tasks are cancelled when
 * the manager is destroyed.
 */
#include "blocking/permissions_manager.h"

#include "hotkey/global_hot_key_manager.h"
#include "platform/log.h"

#include <QPointer>

namespace halvane {

const QString PermissionsManager::appSetupCompletedKey = QStringLiteral("hasCompletedAppSetup");

namespace {
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

PermissionsManager::PermissionsManager(Accessibility &accessibility, UserDefaults &defaults, Scheduler &scheduler,
                                       std::function<GlobalHotKeyManager *()> hotKeys,
                                       BrowserScripting browserScripting, QObject *parent)
    : QObject(parent), m_accessibility(accessibility), m_defaults(defaults), m_scheduler(scheduler),
      m_hotKeys(std::move(hotKeys)), m_browserScripting(browserScripting) {
    // Read directly into the fields, so no change signal is sent during construction.
    m_hasAccessibilityPermission = m_accessibility.isProcessTrusted();
    // Never stored: re-derived at every start. Without browser scripting there is nothing to ask for.
    m_hasAutomationPermission = !browserScriptingAvailable();
    m_hasCheckedPermissions = true;
    if (m_hasAccessibilityPermission) {
        m_hasCompletedAppSetup = m_defaults.boolOr(appSetupCompletedKey, false);
    } else {
        // Without trust at launch the user goes through the setup again.
        m_hasCompletedAppSetup = false;
        // Stored as false too, so a later start with trust still runs the setup until
        // markAppSetupCompleted.
        m_defaults.setValue(appSetupCompletedKey, false);
    }
    Log::line(QStringLiteral("📋 Permissions check:"));
    Log::line(QStringLiteral("   Accessibility: ") + boolText(m_hasAccessibilityPermission));
    Log::line(QStringLiteral("   App setup completed: ") + boolText(m_hasCompletedAppSetup));
    if (!browserScriptingAvailable())
        Log::line(
            QStringLiteral("   Browser scripting: none on this system (tabs are not steered; apps are still quit)"));
}

PermissionsManager::~PermissionsManager() {
    if (m_permissionTimer)
        m_scheduler.cancel(*m_permissionTimer);
    if (m_fallback)
        m_scheduler.cancel(*m_fallback);
    // Clears the shared instance only when it is this one, leaving a different registered manager
    // in place.
    if (hasShared() && &shared() == this)
        setShared(nullptr);
}

void PermissionsManager::markAppSetupCompleted() {
    setHasCompletedAppSetup(true);
    m_defaults.setValue(appSetupCompletedKey, true);
    Log::line(QStringLiteral("✅ App setup completed"));
}

void PermissionsManager::requestAccessibilityPermission() {
    Log::line(QStringLiteral("🔐 Requesting accessibility permission..."));
    if (m_accessibility.isProcessTrusted()) {
        Log::line(QStringLiteral("✅ Already trusted!"));
        setHasAccessibilityPermission(true);
        return;
    }
    // The prompt's answer is only logged; the poll below decides the property.
    const bool trusted = m_accessibility.isProcessTrustedWithPrompt();
    Log::line(QStringLiteral("🔐 Display access check returned: ") + boolText(trusted));
    QPointer<PermissionsManager> self(this);
    // A QPointer guards against the manager being gone when the delay ends. m_fallback is reset
    // before the call so the destructor never cancels a task that has already run.
    m_fallback = m_scheduler.after(settingsFallbackDelay, [self] {
        if (self) {
            self->m_fallback.reset();
            self->openSettingsFallback();
        }
    });
    startPermissionPolling();
}

void PermissionsManager::openSettingsFallback() {
    // Trust arrived during the delay: there is nothing to open.
    if (m_hasAccessibilityPermission)
        return;
    if (!canOpenAccessibilitySettings()) {
        // On Linux no settings page grants it: the display connection is the access.
        Log::line(QStringLiteral("🔐 Still no access: Halvane cannot reach the display; start it inside your desktop "
                                 "session"));
        return;
    }
    Log::line(QStringLiteral("🔐 Opening the desktop's access settings as a fallback..."));
    openAccessibilitySettings();
}

void PermissionsManager::openAccessibilitySettings() {
    m_accessibility.openTrustSettings();
}

bool PermissionsManager::canOpenAccessibilitySettings() const {
    return m_accessibility.hasTrustSettings();
}

void PermissionsManager::startPermissionPolling() {
    // A repeated request replaces the running poll rather than adding a second one.
    if (m_permissionTimer)
        m_scheduler.cancel(*m_permissionTimer);
    // Each new run logs its first answer again.
    m_pollLogged = false;
    QPointer<PermissionsManager> self(this);
    m_permissionTimer = m_scheduler.every(pollInterval, [self] {
        if (self)
            self->permissionPollTick();
    });
}

void PermissionsManager::recheckAccessibility() {
    const bool before = m_hasAccessibilityPermission;
    setHasAccessibilityPermission(m_accessibility.isProcessTrusted());
    // Marked as checked on every tick, whatever the answer.
    setHasCheckedPermissions(true);
    // Where trust can never arrive the poll runs for ever: report the first answer of a run and then changes only.
    if (m_pollLogged && before == m_hasAccessibilityPermission)
        return;
    m_pollLogged = true;
    Log::line(QStringLiteral("📋 Permissions check:"));
    Log::line(QStringLiteral("   Accessibility: ") + boolText(m_hasAccessibilityPermission));
}

void PermissionsManager::permissionPollTick() {
    recheckAccessibility();
    // Without trust the poll keeps running.
    if (!m_hasAccessibilityPermission)
        return;
    // Polling ends at the first tick that finds trust, so the grant is logged and the hot keys
    // started once per run.
    if (m_permissionTimer) {
        m_scheduler.cancel(*m_permissionTimer);
        m_permissionTimer.reset();
    }
    Log::line(QStringLiteral("✅ Accessibility permission granted!"));
    // The hot-key manager is fetched at this point and may be absent; monitoring starts only when
    // the hot keys are enabled and no event monitor exists yet.
    GlobalHotKeyManager *hotKeys = m_hotKeys ? m_hotKeys() : nullptr;
    if (hotKeys && !hotKeys->eventMonitor() && hotKeys->isEnabled())
        hotKeys->startMonitoring();
}

// Each setter emits its signal only on a real change, so repeated polls with the same answer stay
// silent.
void PermissionsManager::setHasAccessibilityPermission(bool value) {
    if (m_hasAccessibilityPermission == value)
        return;
    m_hasAccessibilityPermission = value;
    Q_EMIT hasAccessibilityPermissionChanged();
}

void PermissionsManager::setHasAutomationPermission(bool value) {
    if (m_hasAutomationPermission == value)
        return;
    m_hasAutomationPermission = value;
    Q_EMIT hasAutomationPermissionChanged();
}

void PermissionsManager::setHasCheckedPermissions(bool value) {
    if (m_hasCheckedPermissions == value)
        return;
    m_hasCheckedPermissions = value;
    Q_EMIT hasCheckedPermissionsChanged();
}

void PermissionsManager::setHasCompletedAppSetup(bool value) {
    if (m_hasCompletedAppSetup == value)
        return;
    m_hasCompletedAppSetup = value;
    Q_EMIT hasCompletedAppSetupChanged();
}

} // namespace halvane
