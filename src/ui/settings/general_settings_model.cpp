/*
 * Exposes the General tab's three switches as properties stored in UserDefaults. Launch at login
 * is the exception: it is read from the login entry when one is given. A single valueChanged
 * listener maps each stored key to its own change signal, so edits made elsewhere reach the view
 * too. The tray presence, handed over later through setTray, picks the taskbar caption and decides
 * whether that switch is enabled.
 */
#include "ui/settings/general_settings_model.h"

#include "blocking/permissions_manager.h"
#include "platform/linux/launch_at_login.h"
#include "platform/tray_presence.h"
#include "platform/user_defaults.h"

namespace halvane {

const QString GeneralSettingsModel::launchAtLoginKey = QStringLiteral("launchAtLogin");
const QString GeneralSettingsModel::showInDockKey = QStringLiteral("showInDock");
const QString GeneralSettingsModel::showLoadingAnimationKey = QStringLiteral("showLoadingAnimation");

GeneralSettingsModel::GeneralSettingsModel(UserDefaults &defaults, PermissionsManager &permissions,
                                           LaunchAtLogin *launch, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_permissions(permissions), m_launch(launch) {
    // One listener serves every key; a key other than these three emits nothing.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == launchAtLoginKey)
            Q_EMIT launchAtLoginChanged();
        else if (key == showInDockKey)
            Q_EMIT showInDockChanged();
        else if (key == showLoadingAnimationKey)
            Q_EMIT showLoadingAnimationChanged();
    });
    // With a login entry, a change in its registration also emits launchAtLoginChanged, so the
    // switch follows the entry itself.
    if (m_launch)
        connect(m_launch, &LaunchAtLogin::isRegisteredChanged, this, &GeneralSettingsModel::launchAtLoginChanged);
}

bool GeneralSettingsModel::launchAtLogin() const {
    // Without an entry the stored value is used, and it is false when never written.
    return m_launch ? m_launch->isRegistered() : m_defaults.boolOr(launchAtLoginKey, false);
}

void GeneralSettingsModel::setLaunchAtLogin(bool on) {
    // Only the stored value is written here; with a login entry present, launchAtLogin still
    // reports the entry, not this value.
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
    // The stored setup key is written false as well as the manager's flag.
    m_defaults.setValue(PermissionsManager::appSetupCompletedKey, false);
    m_permissions.setHasAutomationPermission(false);
}

void GeneralSettingsModel::setTray(TrayPresence *tray) {
    // Drops every connection from the previous tray to this model, so a replaced tray stops
    // driving it.
    if (m_tray)
        disconnect(m_tray, nullptr, this, nullptr);
    m_tray = tray;
    if (m_tray)
        connect(m_tray, &TrayPresence::shownChanged, this, &GeneralSettingsModel::trayShownChanged);
    // Emitted even for a null or unchanged tray, so the view re-reads the caption and the switch
    // state at once.
    Q_EMIT trayShownChanged();
}

bool GeneralSettingsModel::trayShown() const {
    // No tray object counts as shown: before setTray is called this is true, and the taskbar
    // switch stays enabled.
    return !m_tray || m_tray->isShown();
}

QString GeneralSettingsModel::showInDockCaption() const {
    if (trayShown())
        return QStringLiteral("When enabled, Halvane keeps its main window, with its own entry in the taskbar. The "
                              "tray icon is always available.");
    return QStringLiteral("This desktop shows no tray icon, so the main window stays, with its own entry in the "
                          "taskbar, either way. Closing it quits Halvane when no dive is running.");
}

} // namespace halvane
