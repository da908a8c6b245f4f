#pragma once

#include <QObject>

namespace halvane {

class LaunchAtLogin;
class PermissionsManager;
class TrayPresence;
class UserDefaults;

// The General tab without pixels: three switches bound to the settings (written the moment they change, shown
// again when changed elsewhere) and "Reset Onboarding".
class GeneralSettingsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool showInDock READ showInDock WRITE setShowInDock NOTIFY showInDockChanged)
    Q_PROPERTY(bool showLoadingAnimation READ showLoadingAnimation WRITE setShowLoadingAnimation NOTIFY
                   showLoadingAnimationChanged)
public:
    static const QString launchAtLoginKey;
    static const QString showInDockKey;
    static const QString showLoadingAnimationKey;

    // `launch` (may be absent) is the login entry: the switch then shows whether the entry is there.
    GeneralSettingsModel(UserDefaults &defaults, PermissionsManager &permissions, LaunchAtLogin *launch,
                         QObject *parent = nullptr);

    bool launchAtLogin() const;
    void setLaunchAtLogin(bool on);
    bool showInDock() const;
    void setShowInDock(bool on);
    bool showLoadingAnimation() const;
    void setShowLoadingAnimation(bool on);

    // Whether the desktop shows a tray (absent: it does), followed as it changes.
    void setTray(TrayPresence *tray);
    bool trayShown() const;
    // The caption under "Show main window in taskbar": what the switch does on this desktop.
    QString showInDockCaption() const;
    // Without a tray the main window stays whatever the switch says: it is shown on and disabled, and the stored
    // choice waits for a desktop with a tray.
    bool showInDockToggleEnabled() const { return trayShown(); }
    bool showInDockShownOn() const { return showInDock() || !trayShown(); }

    // Brings the first-run setup back: clears the setup-completed flag (and its stored value) and the automation
    // flag; accessibility trust is left alone.
    void resetOnboarding();

Q_SIGNALS:
    void launchAtLoginChanged();
    void showInDockChanged();
    void showLoadingAnimationChanged();
    void trayShownChanged();

private:
    UserDefaults &m_defaults;
    PermissionsManager &m_permissions;
    LaunchAtLogin *m_launch;
    TrayPresence *m_tray = nullptr;
};

} // namespace halvane
