#include "ui/settings/hot_key_settings_model.h"

#include "blocking/permissions_manager.h"
#include "hotkey/global_hot_key_manager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace halvane {

HotKeySettingsModel::HotKeySettingsModel(GlobalHotKeyManager &hotKeys, PermissionsManager &permissions, QObject *parent)
    : QObject(parent), m_hotKeys(hotKeys), m_permissions(permissions) {
    for (auto signal : {&GlobalHotKeyManager::isEnabledChanged, &GlobalHotKeyManager::useAIByDefaultChanged,
                        &GlobalHotKeyManager::autoDiveAfterAIChanged, &GlobalHotKeyManager::displayStringChanged})
        connect(&m_hotKeys, signal, this, &HotKeySettingsModel::changed);
    connect(&m_permissions, &PermissionsManager::hasAccessibilityPermissionChanged, this,
            &HotKeySettingsModel::changed);
    connect(&m_hotKeys.keyMonitor(), &GlobalHotkey::routeChanged, this, &HotKeySettingsModel::changed);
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

QString HotKeySettingsModel::desktopNote() const {
    const GlobalHotkey &keys = m_hotKeys.keyMonitor();
    switch (keys.route()) {
    case GlobalHotkey::Route::grab:
        return {};
    case GlobalHotkey::Route::desktopPending:
        return m_hotKeys.isEnabled() ? QStringLiteral("Waiting for your desktop to confirm the shortcut.") : QString();
    case GlobalHotkey::Route::desktopBound:
        if (keys.desktopTrigger().isEmpty())
            return QStringLiteral(
                "Your desktop holds the shortcut; choose its keys in the desktop's keyboard settings.");
        return QStringLiteral("Your desktop's shortcut: ") + keys.desktopTrigger();
    case GlobalHotkey::Route::desktopDeclined:
        return QStringLiteral("Your desktop did not take the shortcut; record it again to be asked once more, or bind "
                              "this command in your desktop's keyboard settings:");
    case GlobalHotkey::Route::desktopUnavailable:
        return QStringLiteral("This desktop does not let apps set a global shortcut; to open the quick start panel "
                              "from anywhere, bind this command in your desktop's keyboard settings:");
    }
    return {};
}

QString HotKeySettingsModel::fallbackCommand() const {
    const GlobalHotkey::Route route = m_hotKeys.keyMonitor().route();
    if (route != GlobalHotkey::Route::desktopUnavailable && route != GlobalHotkey::Route::desktopDeclined)
        return {};
    return quickStartCommand(QCoreApplication::applicationFilePath(),
                             QStandardPaths::findExecutable(QStringLiteral("halvane")));
}

QString HotKeySettingsModel::quickStartCommand(const QString &programPath, const QString &foundOnPath) {
    const QString option = QStringLiteral(" --quick-start");
    if (!foundOnPath.isEmpty() &&
        QFileInfo(foundOnPath).canonicalFilePath() == QFileInfo(programPath).canonicalFilePath())
        return QStringLiteral("halvane") + option;
    QString path = programPath;
    // Desktops run the command through a shell-like splitter: quote a path with blanks or quotes in it.
    if (path.contains(u' ') || path.contains(u'\'') || path.contains(u'"'))
        path = u'\'' + path.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return path + option;
}

} // namespace halvane
