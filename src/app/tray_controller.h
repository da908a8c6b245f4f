#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace halvane {

class PopoverWindow;
class Updater;

// The menu-bar extra: a tray icon whose click opens or closes the one popover window (a frameless popup under the
// icon, kept for the life of the application) and whose context menu opens the main window, the settings, the update
// command and quit. Some desktops have no tray, or get one later: the icon appears as soon as a tray does.
class TrayController final : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openMainWindow;
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    TrayController(PopoverWindow &popover, Updater &updater, Actions actions, QObject *parent = nullptr);
    ~TrayController() override;

    bool isTrayAvailable() const;
    PopoverWindow *popover() const { return m_popover; }
    // Where the popover opens: the icon once the tray has embedded it.
    QRect iconGeometry() const;
    // On Wayland no program learns where its tray icon is (any place reported is made up): the popover then opens
    // at the top right of the screen, under the panel.
    void setIconPlaceKnown(bool known) { m_iconPlaceKnown = known; }
    bool isIconPlaceKnown() const { return m_iconPlaceKnown; }
    QMenu *contextMenu() const { return m_menu; }
    void togglePopover();

Q_SIGNALS:
    void trayAvailabilityChanged(bool available);

private:
    void checkTray();

    Actions m_actions;
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    QTimer *m_trayWatch = nullptr;
    QPointer<PopoverWindow> m_popover;
    bool m_reportedMissing = false;
    bool m_iconPlaceKnown = true;
};

} // namespace halvane
