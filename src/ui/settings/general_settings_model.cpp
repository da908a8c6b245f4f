#include "ui/settings/general_settings_model.h"

#include "blocking/permissions_manager.h"
#include "platform/linux/launch_at_login.h"
#include "platform/user_defaults.h"

namespace halvane {

const QString GeneralSettingsModel::launchAtLoginKey = QStringLiteral("launchAtLogin");
const QString GeneralSettingsModel::showInDockKey = QStringLiteral("showInDock");
const QString GeneralSettingsModel::showLoadingAnimationKey = QStringLiteral("showLoadingAnimation");

GeneralSettingsModel::GeneralSettingsModel(UserDefaults &defaults, PermissionsManager &permissions,
                                           LaunchAtLogin *launch, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_permissions(permissions), m_launch(launch) {
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == launchAtLoginKey)
            Q_EMIT launchAtLoginChanged();
        else if (key == showInDockKey)
            Q_EMIT showInDockChanged();
        else if (key == showLoadingAnimationKey)
            Q_EMIT showLoadingAnimationChanged();
    });
    if (m_launch)
        connect(m_launch, &LaunchAtLogin::isRegisteredChanged, this, &GeneralSettingsModel::launchAtLoginChanged);
}

bool GeneralSettingsModel::launchAtLogin() const {
    return m_launch ? m_launch->isRegistered() : m_defaults.boolOr(launchAtLoginKey, false);
}

void GeneralSettingsModel::setLaunchAtLogin(bool on) {
    m_defaults.setValue(launchAtLoginKey, on);
}

bool GeneralSettingsModel::showInDock() const {
    return m_defaults.boolOr(showInDockKey, true);
}

void GeneralSettingsModel::setShowInDock(bool on) {
    m_defaults.setValue(showInDockKey, on);
}

bool GeneralSettingsModel::showLoadingAnimation() const {
    return m_defaults.boolOr(showLoadingAnimationKey, true);
}

void GeneralSettingsModel::setShowLoadingAnimation(bool on) {
    m_defaults.setValue(showLoadingAnimationKey, on);
}

void GeneralSettingsModel::resetOnboarding() {
    m_permissions.setHasCompletedAppSetup(false);
    m_defaults.setValue(PermissionsManager::appSetupCompletedKey, false);
    m_permissions.setHasAutomationPermission(false);
}

} // namespace halvane
