#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace halvane {

class DiveManager;
class Updater;

// The menu-bar extra: a tray icon whose click opens the popover (a frameless popup under the icon) and whose
// context menu opens the main window, the settings, the update command and quit. Some desktops have no tray, or get
// one later: the icon appears as soon as a tray does.
class TrayController final : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openMainWindow;
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    TrayController(DiveManager &engine, Updater &updater, Actions actions, QObject *parent = nullptr);
    ~TrayController() override;

    bool isTrayAvailable() const;
    QWidget *popover() const { return m_popover; }
    QMenu *contextMenu() const { return m_menu; }
    void togglePopover();

Q_SIGNALS:
    void trayAvailabilityChanged(bool available);

private:
    void checkTray();

    DiveManager &m_engine;
    Actions m_actions;
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    QTimer *m_trayWatch = nullptr;
    QPointer<QWidget> m_popover;
    bool m_reportedMissing = false;
};

} // namespace halvane
