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
class TaskbarPresence;
class FloatingTimerWindowController;
class GlobalHotKeyManager;
class PermissionsManager;
class PopoverWindow;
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
    // The tray menu's "Open Halvane": the main window, forward.
    void showMainWindow();
    // A second start (or the desktop entry): during a dive the floating timer and the main window on the dive's
    // screen; otherwise the main window, or the popover where the program lives in the tray only.
    void reopen();
    // Whether a tray shows the program's icon; without one the main window is home: closing it quits when no dive
    // runs, and minimises it during one.
    bool isTrayShown() const;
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
    // What the main window offers follows the tray: Quit in its header where no tray menu holds it.
    void applyHome();
    // The main window asked to close; true when it stays.
    bool keepMainWindowOpen();
    // Once the main window's first frame is on the screen and the keyring has answered (or a second after start):
    // what the first window did not need.
    void startDeferredServicesWhenDue();
    void startDeferredServices();
    // Builds and paints the popover and the quick start panel off screen ahead of their first use, once that is due
    // and the keyring has answered.
    void warmUpWhenIdle();
    // The tray's popover, built the first time it is needed.
    PopoverWindow &popover();
    // The longest the deferred services wait for the first frame and for the keyring, and the warm-ups' delay after
    // them.
    static constexpr double latestDeferredServices = 1.0;
    static constexpr double warmUpDelay = 0.3;
    // How long a window manager has to minimise the main window before it is hidden instead.
    static constexpr double minimiseCheckDelay = 1.0;

    struct Services;
    std::unique_ptr<Services> m_services;
    QPointer<QMainWindow> m_mainWindow;
    // Where the user last put the main window, for the next time it opens.
    std::optional<QPoint> m_mainWindowOrigin;
    QPointer<QWidget> m_settingsWindow;
    bool m_quitting = false;
};

} // namespace halvane
