#include "ui/settings/hot_key_settings_model.h"

#include "blocking/permissions_manager.h"
#include "hotkey/global_hot_key_manager.h"

namespace halvane {

HotKeySettingsModel::HotKeySettingsModel(GlobalHotKeyManager &hotKeys, PermissionsManager &permissions, QObject *parent)
    : QObject(parent), m_hotKeys(hotKeys), m_permissions(permissions) {
    for (auto signal : {&GlobalHotKeyManager::isEnabledChanged, &GlobalHotKeyManager::useAIByDefaultChanged,
                        &GlobalHotKeyManager::autoDiveAfterAIChanged, &GlobalHotKeyManager::displayStringChanged})
        connect(&m_hotKeys, signal, this, &HotKeySettingsModel::changed);
    connect(&m_permissions, &PermissionsManager::hasAccessibilityPermissionChanged, this,
            &HotKeySettingsModel::changed);
}

bool HotKeySettingsModel::showsControls() const {
    return m_permissions.hasAccessibilityPermission();
}

void HotKeySettingsModel::requestAccessibility() {
    m_permissions.requestAccessibilityPermission();
}

bool HotKeySettingsModel::isEnabled() const {
    return m_hotKeys.isEnabled();
}

void HotKeySettingsModel::setIsEnabled(bool on) {
    m_hotKeys.setIsEnabled(on);
}

bool HotKeySettingsModel::useAIByDefault() const {
    return m_hotKeys.useAIByDefault();
}

void HotKeySettingsModel::setUseAIByDefault(bool on) {
    m_hotKeys.setUseAIByDefault(on);
}

bool HotKeySettingsModel::autoDiveAfterAI() const {
    return m_hotKeys.autoDiveAfterAI();
}

void HotKeySettingsModel::setAutoDiveAfterAI(bool on) {
    m_hotKeys.setAutoDiveAfterAI(on);
}

bool HotKeySettingsModel::useAIToggleEnabled() const {
    return m_hotKeys.isEnabled();
}

bool HotKeySettingsModel::autoDiveToggleEnabled() const {
    return m_hotKeys.isEnabled() && m_hotKeys.useAIByDefault();
}

QString HotKeySettingsModel::testText() const {
    return QStringLiteral("Press ") + m_hotKeys.shortcutText();
}

} // namespace halvane
