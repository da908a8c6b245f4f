#pragma once

#include "platform/accessibility.h"
#include "platform/scheduler.h"
#include "platform/shared_instance.h"
#include "platform/user_defaults.h"

#include <QObject>

#include <functional>
#include <optional>

namespace halvane {

class GlobalHotKeyManager;

// What the application knows about the permissions blocking needs and whether the first-run setup is done. Asks for
// accessibility trust and polls once a second until it is granted; then starts the hotkey monitoring.
class PermissionsManager : public QObject, public SharedInstance<PermissionsManager> {
    Q_OBJECT
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission WRITE setHasAccessibilityPermission
                   NOTIFY hasAccessibilityPermissionChanged)
    Q_PROPERTY(bool hasAutomationPermission READ hasAutomationPermission WRITE setHasAutomationPermission NOTIFY
                   hasAutomationPermissionChanged)
    Q_PROPERTY(bool hasCheckedPermissions READ hasCheckedPermissions WRITE setHasCheckedPermissions NOTIFY
                   hasCheckedPermissionsChanged)
    Q_PROPERTY(bool hasCompletedAppSetup READ hasCompletedAppSetup WRITE setHasCompletedAppSetup NOTIFY
                   hasCompletedAppSetupChanged)
public:
    static const QString appSetupCompletedKey;
    static constexpr double pollInterval = 1.0;
    static constexpr double settingsFallbackDelay = 0.5;

    // Whether the system offers browser scripting at all. Where it does not, browser automation has nothing to
    // grant: the automation flag starts true (tabs are not steered; applications are still quit).
    enum class BrowserScripting { available, unavailable };

    // `hotKeys` finds the hotkey service when trust is granted (it may be created after the tracker).
    PermissionsManager(Accessibility &accessibility, UserDefaults &defaults, Scheduler &scheduler,
                       std::function<GlobalHotKeyManager *()> hotKeys, QObject *parent = nullptr)
        : PermissionsManager(accessibility, defaults, scheduler, std::move(hotKeys), BrowserScripting::available,
                             parent) {}
    PermissionsManager(Accessibility &accessibility, UserDefaults &defaults, Scheduler &scheduler,
                       std::function<GlobalHotKeyManager *()> hotKeys, BrowserScripting browserScripting,
                       QObject *parent = nullptr);
    ~PermissionsManager() override;

    bool hasAccessibilityPermission() const { return m_hasAccessibilityPermission; }
    bool hasAutomationPermission() const { return m_hasAutomationPermission; }
    bool hasCheckedPermissions() const { return m_hasCheckedPermissions; }
    bool hasCompletedAppSetup() const { return m_hasCompletedAppSetup; }
    bool browserScriptingAvailable() const { return m_browserScripting == BrowserScripting::available; }
    void setHasAccessibilityPermission(bool value);
    void setHasAutomationPermission(bool value);
    void setHasCheckedPermissions(bool value);
    void setHasCompletedAppSetup(bool value);

    std::optional<Scheduler::TaskId> permissionTimer() const { return m_permissionTimer; }

    void requestAccessibilityPermission();
    void openAccessibilitySettings();
    // False where the system has no settings page to open (Linux desktops): its buttons are not shown.
    bool canOpenAccessibilitySettings() const;
    void markAppSetupCompleted();

Q_SIGNALS:
    void hasAccessibilityPermissionChanged();
    void hasAutomationPermissionChanged();
    void hasCheckedPermissionsChanged();
    void hasCompletedAppSetupChanged();

private:
    void recheckAccessibility();
    void startPermissionPolling();
    void permissionPollTick();
    void openSettingsFallback();

    Accessibility &m_accessibility;
    UserDefaults &m_defaults;
    Scheduler &m_scheduler;
    std::function<GlobalHotKeyManager *()> m_hotKeys;
    BrowserScripting m_browserScripting;

    bool m_hasAccessibilityPermission = false;
    bool m_hasAutomationPermission = false;
    bool m_hasCheckedPermissions = false;
    bool m_hasCompletedAppSetup = false;
    std::optional<Scheduler::TaskId> m_permissionTimer;
    std::optional<Scheduler::TaskId> m_fallback;
    bool m_pollLogged = false;
};

} // namespace halvane
