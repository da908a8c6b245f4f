#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace halvane {

class PopoverWindow;
class Scheduler;
class TrayPresence;
class Updater;

// The menu-bar extra: a tray icon whose click opens or closes the one popover window (a frameless popup under the
// icon, kept for the life of the application) and whose context menu opens the main window, the settings, the update
// command and quit. Some desktops show no tray (GNOME as installed, plain compositors), or get one later, or lose it:
// the icon follows the desktop's tray, and the application is told whether a tray is there. Whether a tray is there
// is known from the start; the icon itself (its picture, its menu) comes when showIcon() is called, so that the first
// window does not wait for it, and the popover is asked for the first time it is needed.
class TrayController final : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openMainWindow;
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    // A tray that goes away is reported once it has stayed away this long, so a panel that restarts is no event.
    static constexpr double lossGraceSeconds = 3.0;

    // Gives the popover, built the first time it is asked for.
    using PopoverSource = std::function<PopoverWindow &()>;

    TrayController(PopoverSource popover, Updater &updater, TrayPresence &presence, Scheduler &scheduler,
                   Actions actions, QObject *parent = nullptr);
    ~TrayController() override;

    bool isTrayAvailable() const { return m_available; }
    // Makes the icon and puts it in the tray where one shows; from then on it follows the tray. Once; later calls do
    // nothing.
    void showIcon();
    bool hasIcon() const { return m_icon != nullptr; }
    // Builds the popover if it was not yet.
    PopoverWindow *popover();
    // Where the popover opens: the icon once the tray has embedded it.
    QRect iconGeometry() const;
    // On Wayland no program learns where its tray icon is (any place reported is made up): the popover then opens
    // at the top right of the screen, under the panel.
    void setIconPlaceKnown(bool known) { m_iconPlaceKnown = known; }
    bool isIconPlaceKnown() const { return m_iconPlaceKnown; }
    // The icon's menu, made with the icon or when first asked for.
    QMenu *contextMenu();
    void togglePopover();
    // Opens the popover under the icon; an open one stays.
    void showPopover();

Q_SIGNALS:
    void trayAvailabilityChanged(bool available);

private:
    void checkTray();
    void setAvailable(bool available);

    Actions m_actions;
    PopoverSource m_popoverSource;
    Updater &m_updater;
    TrayPresence &m_presence;
    Scheduler &m_scheduler;
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    // The pending report of a tray that went away; 0: none.
    quint64 m_lossGrace = 0;
    QPointer<PopoverWindow> m_popover;
    bool m_available = false;
    bool m_iconPlaceKnown = true;
};

} // namespace halvane
