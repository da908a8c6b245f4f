#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class QMainWindow;
class QWidget;

namespace halvane {

class AppDelegate;
class AuthManager;
class DiveManager;
class DockPresence;
class FloatingTimerWindowController;
class GlobalHotKeyManager;
class PermissionsManager;
class TaskListWindowController;
class TrayController;
class Updater;

// The application: builds the real platform, the stores and the dive engine once, shows the three scenes (main
// window, tray popover, settings) and keeps them for the life of the process.
class HalvaneApp final : public QObject {
    Q_OBJECT
public:
    explicit HalvaneApp(QObject *parent = nullptr);
    ~HalvaneApp() override;

    // Launch finished: the hotkey service starts and the windows come up.
    void start();

    AppDelegate &delegate() const;
    DiveManager &engine() const;
    AuthManager &auth() const;
    // Built by start(); null before.
    GlobalHotKeyManager *hotKeys() const;
    // The in-dive windows, for the screens that open them (also reachable as X::shared()).
    FloatingTimerWindowController &floatingTimer() const;
    TaskListWindowController &taskList() const;
    // Built by start(); null before.
    TrayController *tray() const;
    // A second start (or a tray menu choice) brings the main window forward, or the popover when it may not show.
    void showMainWindow();
    void showSettings();
    // Every way out (the Quit commands, QCoreApplication::quit(), the session manager, SIGTERM, SIGINT, SIGHUP) ends
    // here: the dive stops acting on the system, waiting settings are written and the event loop returns at once,
    // whatever windows are open. No window is asked whether it may close.
    void quit();
    bool isQuitting() const { return m_quitting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The orderly part of quitting, once: the dive stops acting, waiting settings are written.
    void endForQuit();

    struct Services;
    std::unique_ptr<Services> m_services;
    QPointer<QMainWindow> m_mainWindow;
    // Where the user last put the main window, for the next time it opens.
    std::optional<QPoint> m_mainWindowOrigin;
    QPointer<QWidget> m_settingsWindow;
    bool m_quitting = false;
};

} // namespace halvane
