#include "app/halvane_app.h"

#include "app/app_delegate.h"
#include "app/first_frame_watch.h"
#include "app/save_problem_notice.h"
#include "app/save_problem_window.h"
#include "app/taskbar_presence.h"
#include "app/tray_controller.h"
#include "backend/ai_task_analyzer.h"
#include "backend/app_inventory.h"
#include "backend/auth_manager.h"
#include "backend/backend_client.h"
#include "backend/backend_config.h"
#include "backend/desktop_essentials.h"
#include "blocking/blocked_page_server.h"
#include "blocking/browser_extension_status.h"
#include "blocking/permissions_manager.h"
#include "hotkey/global_hot_key_manager.h"
#include "hotkey/quick_start_shortcut.h"
#include "platform/app_config.h"
#include "platform/browser_bridge.h"
#include "platform/clock.h"
#include "platform/linux/autostart_entries.h"
#include "platform/linux/bridge_browser_tabs.h"
#include "platform/linux/browser_bridge_server.h"
#include "platform/linux/dbus_activity_inhibitor.h"
#include "platform/linux/desktop_entry_launcher.h"
#include "platform/linux/desktop_tray_presence.h"
#include "platform/linux/documents_checklist_files.h"
#include "platform/linux/file_manager_reveal.h"
#include "platform/linux/gnome_custom_shortcut.h"
#include "platform/linux/json_file_user_defaults.h"
#include "platform/linux/keychain_secret_store.h"
#include "platform/linux/launch_at_login.h"
#include "platform/linux/linux_automation_checks.h"
#include "platform/linux/module_audio_output.h"
#include "platform/linux/native_host_manifests.h"
#include "platform/linux/portal_global_hotkey.h"
#include "platform/linux/proc_workspace.h"
#include "platform/linux/quit_signals.h"
#include "platform/linux/session_type.h"
#include "platform/linux/workspace_app_quitter.h"
#include "platform/linux/x11_accessibility.h"
#include "platform/linux/x11_global_hotkey.h"
#include "platform/linux/x11_window_state.h"
#include "platform/linux/xdg_scheme_handlers.h"
#include "platform/linux/xdg_user_dirs.h"
#include "platform/log.h"
#include "platform/memory_release.h"
#include "platform/scheduler.h"
#include "platform/updater.h"
#include "session/always_allowed_apps.h"
#include "session/always_allowed_apps_storage.h"
#include "session/dive_manager.h"
#include "session/floating_timer_presenter.h"
#include "session/focus_pattern_storage.h"
#include "session/legacy_app_ids.h"
#include "session/saved_sessions_store.h"
#include "session/session_task_storage.h"
#include "session/task_history_manager.h"
#include "session/website_grouping_store.h"
#include "ui/common/document_view.h"
#include "ui/common/theme.h"
#include "ui/common/unseen_windows.h"
#include "ui/in_dive/floating_timer_window_controller.h"
#include "ui/in_dive/task_list_window_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_app_view.h"
#include "ui/onboarding/main_window_setup_view.h"
#include "ui/onboarding/setup_services.h"
#include "ui/popover/custom_session_screen.h"
#include "ui/popover/popover_flow.h"
#include "ui/popover/popover_window.h"
#include "ui/popover/tray_popover_view.h"
#include "ui/settings/settings_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QHash>
#include <QMainWindow>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Wayland gives no program a session-wide key grab (an XWayland grab sees only X clients' keys): there the desktop
// portal carries the hotkey.
std::unique_ptr<GlobalHotkey> globalHotkeyFor(SessionType session) {
    if (session == SessionType::wayland)
        return std::make_unique<PortalGlobalHotkey>(QDBusConnection::sessionBus());
    return std::make_unique<X11GlobalHotkey>();
}

// The tray Qt's icon would sit in: a status-notifier host on the session bus, or an XEmbed tray on the X server the
// windows go to. Off screen (tests, the gallery) there is none.
std::unique_ptr<TrayPresence> trayPresenceForThisProcess() {
    const QString platform = QGuiApplication::platformName();
    const bool xcb = platform == QLatin1String("xcb");
    const bool graphical = xcb || platform.startsWith(QLatin1String("wayland"));
    return std::make_unique<DesktopTrayPresence>(graphical ? QDBusConnection::sessionBus() : QDBusConnection(QString()),
                                                 xcb ? qgetenv("DISPLAY") : QByteArray());
}

} // namespace

namespace {

// The application's own terms or privacy policy in a window of its own; asked again, the open one comes forward.
void showDocument(const QString &text) {
    static QHash<QString, QPointer<DocumentView>> open;
    const QList<DocumentView::Block> blocks = DocumentView::parse(text);
    const QString title = blocks.isEmpty() ? QString() : blocks.constFirst().text;
    QPointer<DocumentView> &window = open[title];
    if (!window) {
        window = new DocumentView(text);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(window->sizeHint());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// Declaration order is construction order: platform first, then stores, then what uses them.
struct HalvaneApp::Services {
    QuitSignals quitSignals;
    SystemClock clock;
    QtScheduler scheduler;
    // The account comes first: the keyring helper is started at once for the stored session, and its answer comes
    // back while everything else and the windows are built.
    KeychainSecretStore secrets{QStringLiteral("Halvane")};
    BackendClient backend{BackendConfig::load(), secrets, clock, scheduler};
    AuthManager auth{backend};
    bool storedSessionAsked = askForStoredSession();
    JsonFileUserDefaults defaults{JsonFileUserDefaults::defaultPath(), &scheduler};
    // A disk that refuses the settings is told to the user once, in a window of its own, built the first time the
    // notice has something to say: most runs never need it, and measuring its text held up the first window.
    SaveProblemNotice saveProblemNotice{defaults};
    std::unique_ptr<SaveProblemWindow> saveProblemWindow;
    AppConfig config = AppConfig::load();
    ProcWorkspace workspace{scheduler};
    WorkspaceAppQuitter quitter{workspace};
    // Browser tabs are reached through our extension.
    BrowserBridge browserBridge;
    BridgeBrowserTabs chromiumTabs{browserBridge, workspace, BrowserFamily::chromium};
    BridgeBrowserTabs firefoxTabs{browserBridge, workspace, BrowserFamily::firefox};
    LinuxAutomationChecks automation{browserBridge};
    AutostartEntries loginItems;
    BrowserBridgeServer bridgeServer{browserBridge, BrowserBridgeServer::defaultSocketPath()};
    BrowserExtensionStatus browserExtension{browserBridge, defaults, browserExtensionEnvironment()};
    X11Accessibility accessibility;
    std::unique_ptr<GlobalHotkey> hotkeyKeys = globalHotkeyFor(currentSessionType());
    ModuleAudioOutput audioOutput;
    DBusActivityInhibitor activity;
    BlockedPageServer pageServer{scheduler};
    // Before the stores load, so every reader sees lists of earlier versions in this desktop's own ids.
    bool legacyAppIdsRead = readLegacyAppIds();
    FocusPatternStorage statistics{defaults, clock};
    SessionTaskStorage tasks{defaults, clock};
    TaskHistoryManager history{defaults};
    AlwaysAllowedAppsStorage alwaysAllowed{defaults};
    WebsiteGroupingStore groupings{defaults};
    SavedSessionsStore savedSessions{defaults};
    AppInventory inventory{workspace, loginItems};
    std::unique_ptr<GlobalHotKeyManager> hotKeys;
    // Where the desktop lets no app bind a global shortcut, GNOME's own custom shortcut can run the quick start.
    GnomeCustomShortcut gnomeShortcut{qgetenv("XDG_CURRENT_DESKTOP")};
    std::unique_ptr<QuickStartShortcut> quickStartShortcut;
    PermissionsManager permissions{accessibility, defaults, scheduler, [this] { return hotKeys.get(); },
                                   PermissionsManager::BrowserScripting::available};
    DesktopEntryLauncher launcher{workspace, scheduler, AppInventory::defaultApplicationDirs()};
    DiveManager engine{{clock, scheduler, defaults, workspace, quitter, chromiumTabs, firefoxTabs, accessibility,
                        audioOutput, activity, pageServer, statistics, tasks, &auth, config.landingPageURL}};
    // What a finished dive, the start's late work and windows out of sight leave behind goes back to the system.
    MemoryRelease memoryRelease{scheduler, &UnseenWindows::release};
    UnseenWindows unseenWindows{memoryRelease};
    std::unique_ptr<Updater> updater;
    TaskbarPresence taskbar{defaults};
    LaunchAtLogin launchAtLogin{defaults, QCoreApplication::applicationFilePath(),
                                AutostartEntries::defaultDirectory()};
    AppDelegate delegate{engine, [this](const QUrl &url) { auth.handleOAuthCallback(url); }};
    // The popover lives as long as the application: closing it keeps what the user typed, and an analysis that is
    // still running lands in it.
    std::unique_ptr<AITaskAnalyzer> popoverAnalyzer;
    std::unique_ptr<PopoverFlow> popoverFlow;
    std::unique_ptr<PopoverWindow> popover;
    // What waits for the main window's first frame and the keyring, and whether it is due, started and done.
    std::unique_ptr<FirstFrameWatch> firstFrame;
    bool deferredServicesOverdue = false;
    bool deferredServicesStarted = false;
    bool warmUpDue = false;
    bool warmedUp = false;
    // Built before the icon, so both meet the same desktop.
    std::unique_ptr<TrayPresence> trayPresence = trayPresenceForThisProcess();
    std::unique_ptr<TrayController> tray;
    // The in-dive windows: the checklist first, as the timer's "Tasks" button toggles it.
    XdgSchemeHandlers schemeHandlers;
    FileManagerReveal fileManager{QDBusConnection::sessionBus(),
                                  [](const QUrl &folder) { return QDesktopServices::openUrl(folder); }};
    // The desktop's own documents folder (as `xdg-user-dir DOCUMENTS` names it), else home; never a folder made up.
    DocumentsChecklistFiles checklistFiles{[] { return XdgUserDirs().documents(); },
                                           [this](const QString &path) { fileManager.show(path); }};
    std::unique_ptr<TaskListWindowController> taskList;
    std::unique_ptr<FloatingTimerWindowController> floatingTimer;
    SetupServices setup{permissions,
                        auth,
                        automation,
                        workspace,
                        launcher,
                        scheduler,
                        defaults,
                        alwaysAllowed,
                        [this] { return inventory.detectLoginItemApps(); },
                        [this] { return inventory.getInstalledApps(); },
                        config.termsURL,
                        config.privacyURL,
                        [](const QUrl &url) { return QDesktopServices::openUrl(url); },
                        currentSessionType() == SessionType::wayland,
                        &browserExtension,
                        [](const QString &text) { showDocument(text); },
                        [this] { return desktopEssentials().all(); }};

    DesktopEssentials desktopEssentials() const {
        return DesktopEssentials::find(workspace, AppInventory::defaultApplicationDirs());
    }

    bool askForStoredSession() {
        auth.checkStoredSession();
        return true;
    }

    bool readLegacyAppIds() {
        if (LegacyAppIds::holdsLegacyIds(defaults)) {
            const DesktopEssentials desktop = desktopEssentials();
            LegacyAppIds::migrateAllowedLists(defaults, desktop.fileManagers, desktop.settings);
        }
        return true;
    }

    static BrowserExtensionStatus::Environment browserExtensionEnvironment() {
        const QString appDir = QCoreApplication::applicationDirPath();
        BrowserExtensionStatus::Environment env;
        env.browsersFound = [] {
            QList<BrowserExtensionStatus::Browser> list;
            for (const NativeHostManifests::Browser &b :
                 NativeHostManifests::found(NativeHostManifests::UserFolders::current()))
                list.append({b.name, b.family});
            return list;
        };
        env.installedSystemWide = &NativeHostManifests::installedSystemWide;
        env.prepareHosts = [appDir] {
            const std::optional<QString> host = NativeHostManifests::findHostProgram(appDir);
            if (!host) {
                Log::line(QStringLiteral("⚠️ The browser host program is missing; browsers cannot reach Halvane"));
                return;
            }
            NativeHostManifests::writeForUser(NativeHostManifests::UserFolders::current(), *host);
        };
        env.extensionFolder = NativeHostManifests::extensionFolder(appDir);
        env.addonFile = NativeHostManifests::addonFile(appDir);
        return env;
    }

    void showSaveProblemWhenTold() {
        if (!saveProblemWindow && saveProblemNotice.state() != SaveProblemNotice::State::hidden)
            saveProblemWindow = std::make_unique<SaveProblemWindow>(saveProblemNotice); // it shows itself
    }

    Services() {
        QObject::connect(&saveProblemNotice, &SaveProblemNotice::changed, &saveProblemNotice,
                         [this] { showSaveProblemWhenTold(); });
        showSaveProblemWhenTold();
        backend.setUrlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
        BlockedPageServer::setShared(&pageServer);
        AuthManager::setShared(&auth);
        FocusPatternStorage::setShared(&statistics);
        SessionTaskStorage::setShared(&tasks);
        TaskHistoryManager::setShared(&history);
        AlwaysAllowedAppsStorage::setShared(&alwaysAllowed);
        WebsiteGroupingStore::setShared(&groupings);
        SavedSessionsStore::setShared(&savedSessions);
        AppInventory::setShared(&inventory);
        PermissionsManager::setShared(&permissions);
        DiveManager::setShared(&engine);
        SetupServices::setShared(&setup);

        taskList = std::make_unique<TaskListWindowController>(TaskListWindowView::Services{
            engine, tasks, scheduler,
            TaskExporter::Environment{
                checklistFiles,
                clock,
                [](const QUrl &url) { return QDesktopServices::openUrl(url); },
                [this](const QString &scheme) { return schemeHandlers.hasHandler(scheme); },
                [](const QString &text) { QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard); },
                {}}});
        TaskListWindowController::setShared(taskList.get());
        floatingTimer = std::make_unique<FloatingTimerWindowController>(engine, scheduler, [this] {
            // Beside the timer where the user left it.
            taskList->toggleWindow(floatingTimer->window());
        });
        FloatingTimerWindowController::setShared(floatingTimer.get());
        engine.setFloatingTimer(floatingTimer.get());
        QObject::connect(&engine, &DiveManager::currentSessionChanged, &unseenWindows, [this] {
            if (!engine.currentSession())
                memoryRelease.request();
        });
    }
    ~Services() {
        SetupServices::setShared(nullptr);
        engine.setFloatingTimer(nullptr);
        FloatingTimerWindowController::setShared(nullptr);
        TaskListWindowController::setShared(nullptr);
        floatingTimer.reset();
        taskList.reset();
        DiveManager::setShared(nullptr);
        PermissionsManager::setShared(nullptr);
        GlobalHotKeyManager::setShared(nullptr);
        AppInventory::setShared(nullptr);
        SavedSessionsStore::setShared(nullptr);
        WebsiteGroupingStore::setShared(nullptr);
        AlwaysAllowedAppsStorage::setShared(nullptr);
        TaskHistoryManager::setShared(nullptr);
        SessionTaskStorage::setShared(nullptr);
        FocusPatternStorage::setShared(nullptr);
        AuthManager::setShared(nullptr);
        BlockedPageServer::setShared(nullptr);
    }
};

HalvaneApp::HalvaneApp(QObject *parent) : QObject(parent) {
    // The start line comes first; the engine and the other services are built for the scenes after it.
    Log::line(QStringLiteral("🌊 Halvane starting..."));
    m_services = std::make_unique<Services>();
    // Linux builds are installed as packages; the command shows, disabled, and says where updates come from.
    m_services->updater = std::make_unique<PackageManagerUpdater>();

    connect(&m_services->quitSignals, &QuitSignals::quitRequested, this, [this](int signalNumber) {
        Log::line(QStringLiteral("Received %1, quitting").arg(QuitSignals::nameOf(signalNumber)));
        quit();
    });
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The session is about to end (or be saved): what waits to be written goes to disk now. The session
        // manager's end itself arrives as a quit event.
        connect(
            gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { m_services->defaults.flush(); },
            Qt::DirectConnection);
    }
    // Quit events (QCoreApplication::quit(), the session manager's end of session) would first ask every window to
    // close, and the in-dive windows refuse; they come here instead. A loop ended any other way ends the same.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, &HalvaneApp::endForQuit);
    }
}

HalvaneApp::~HalvaneApp() {
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    delete m_mainWindow.data();
    delete m_settingsWindow.data();
}

AppDelegate &HalvaneApp::delegate() const {
    return m_services->delegate;
}
DiveManager &HalvaneApp::engine() const {
    return m_services->engine;
}
AuthManager &HalvaneApp::auth() const {
    return m_services->auth;
}
GlobalHotKeyManager *HalvaneApp::hotKeys() const {
    return m_services->hotKeys.get();
}

FloatingTimerWindowController &HalvaneApp::floatingTimer() const {
    return *m_services->floatingTimer;
}
TaskListWindowController &HalvaneApp::taskList() const {
    return *m_services->taskList;
}
TrayController *HalvaneApp::tray() const {
    return m_services->tray.get();
}

void HalvaneApp::start() {
    Services &s = *m_services;
    s.hotKeys = std::make_unique<GlobalHotKeyManager>(s.defaults, s.accessibility, *s.hotkeyKeys, s.scheduler);
    GlobalHotKeyManager::setShared(s.hotKeys.get());
    connect(s.hotKeys.get(), &GlobalHotKeyManager::GlobalHotKeyActivated, &s.delegate,
            &AppDelegate::handleHotKeyActivated);
    QuickStartFlow::Services quickStart;
    quickStart.hotKeys = s.hotKeys.get();
    quickStart.isAlwaysAllowed = AlwaysAllowedApps::rule(s.defaults);
    quickStart.essentialAppIds = s.setup.essentialAppIds;
    quickStart.installedApps = [&s] { return s.inventory.getInstalledApps(); };
    quickStart.loadSavedSessions = [&s] { return s.savedSessions.load(); };
    quickStart.auth = &s.auth;
    quickStart.ownAppId = s.workspace.mainAppId();
    quickStart.loadCustomGroupings = [&s] { return s.groupings.loadCustomGroupings(); };
    quickStart.showRunningDive = [this] { showMainWindow(); };
    s.delegate.setQuickStartServices(std::move(quickStart));
    s.quickStartShortcut =
        std::make_unique<QuickStartShortcut>(*s.hotKeys, s.gnomeShortcut, QuickStartShortcut::commandForThisProgram());
    s.setup.quickStartShortcut = s.quickStartShortcut.get();

    s.tray = std::make_unique<TrayController>(
        [this]() -> PopoverWindow & { return popover(); }, *s.updater, *s.trayPresence, s.scheduler,
        TrayController::Actions{[this] { showMainWindow(); }, [this] { showSettings(); }, [this] { quit(); }});
    s.tray->setIconPlaceKnown(currentSessionType() != SessionType::wayland);
    s.taskbar.setTrayAvailable(s.tray->isTrayAvailable());
    connect(s.tray.get(), &TrayController::trayAvailabilityChanged, this, [this](bool available) {
        m_services->taskbar.setTrayAvailable(available);
        applyHome();
        if (!available)
            showMainWindow();
    });
    // A finished dive's summary is the popover's to show; without a tray the main window comes forward with it.
    connect(&s.engine, &DiveManager::pendingSessionSummaryChanged, this, [this] {
        if (!isTrayShown() && m_services->engine.pendingSessionSummary())
            showMainWindow();
    });
    showMainWindow();

    // What the first window does not need comes once its first frame is on the screen and the keyring has answered
    // (the signed-in screen may follow at once), a second after start at the latest: the services a turn later, and
    // the warm-ups of the popover and the quick start panel later still, so that they hold up neither the frame nor
    // the signed-in screen.
    s.firstFrame = std::make_unique<FirstFrameWatch>(*m_mainWindow, s.scheduler, latestDeferredServices);
    connect(s.firstFrame.get(), &FirstFrameWatch::firstFrameShown, this, &HalvaneApp::startDeferredServicesWhenDue);
    connect(&s.auth, &AuthManager::storedSessionChecked, this, &HalvaneApp::startDeferredServicesWhenDue);
    s.scheduler.after(latestDeferredServices, [this] {
        m_services->deferredServicesOverdue = true;
        startDeferredServicesWhenDue();
    });
}

void HalvaneApp::startDeferredServicesWhenDue() {
    Services &s = *m_services;
    const bool due = s.deferredServicesOverdue || (s.firstFrame->hasShown() && s.auth.hasCheckedStoredSession());
    if (due && !std::exchange(s.deferredServicesStarted, true))
        s.scheduler.after(0, [this] { startDeferredServices(); });
}

void HalvaneApp::startDeferredServices() {
    Services &s = *m_services;
    // Browsers may start our host for the extension from now on; it finds the app at this socket.
    s.bridgeServer.listen();
    s.browserExtension.prepare();
    s.tray->showIcon();
    // Where the look held it back (main.cpp), the windows get their icon now that the first is on screen.
    theme::installWindowIcon();
    s.scheduler.after(warmUpDelay, [this] {
        m_services->warmUpDue = true;
        warmUpWhenIdle();
    });
    connect(&s.auth, &AuthManager::storedSessionChecked, this, &HalvaneApp::warmUpWhenIdle);
}

void HalvaneApp::warmUpWhenIdle() {
    Services &s = *m_services;
    if (!s.warmUpDue || !s.auth.hasCheckedStoredSession() || std::exchange(s.warmedUp, true))
        return;
    // One at a time, a turn of the event loop apart; a popover the user opened meanwhile needs none.
    if (PopoverWindow &window = popover(); !window.isVisible())
        window.prepare();
    // The start's late work ends with the quick start's warm-up: what it left behind goes back to the system.
    s.scheduler.after(0, [this] {
        m_services->delegate.warmUpQuickStart();
        m_services->memoryRelease.request();
    });
}

PopoverWindow &HalvaneApp::popover() {
    Services &s = *m_services;
    if (s.popover)
        return *s.popover;
    s.popoverAnalyzer = std::make_unique<AITaskAnalyzer>(s.auth);
    s.popoverFlow = std::make_unique<PopoverFlow>(
        PopoverFlow::Dependencies{s.engine, s.permissions, s.history, [&s] { return s.inventory.getInstalledApps(); },
                                  PopoverFlow::analyzerFunction(*s.popoverAnalyzer)});
    s.popoverFlow->setAlwaysAllowedRule(AlwaysAllowedApps::rule(s.defaults));
    // The custom session form, built each time the popover switches to it.
    auto customSession = customSessionScreen(CustomSessionFlow::Dependencies::over(
        &s.inventory, s.groupings, s.savedSessions, AlwaysAllowedApps::rule(s.defaults)));
    TrayPopoverView::Context context{s.savedSessions,
                                     s.defaults,
                                     [this] {
                                         m_services->popover->hide();
                                         showSettings();
                                     },
                                     [this] { quit(); },
                                     {[&s] { s.floatingTimer->show(); },
                                      [&s] {
                                          // The popover closes first: while it is open it keeps the keyboard, and
                                          // the checklist would open without its field taking the typing.
                                          s.taskList->toggleWindow(s.popover.get());
                                          s.popover->hide();
                                      }},
                                     std::move(customSession)};
    s.popover = std::make_unique<PopoverWindow>(new TrayPopoverView(*s.popoverFlow, std::move(context)));
    return *s.popover;
}

bool HalvaneApp::isTrayShown() const {
    return m_services->tray && m_services->tray->isTrayAvailable();
}

void HalvaneApp::reopen() {
    Services &s = *m_services;
    if (s.engine.currentSession())
        s.floatingTimer->show();
    if (isTrayShown() && !s.taskbar.showInDock()) {
        s.tray->showPopover();
        return;
    }
    showMainWindow();
    // The user asked for the program again, so it comes forward as their agent, which focus-stealing prevention
    // lets through.
    if (m_mainWindow)
        X11WindowState::activate(m_mainWindow->winId());
}

void HalvaneApp::applyHome() {
    if (auto *window = qobject_cast<MainWindow *>(m_mainWindow.data()))
        window->view()->setQuitAction(isTrayShown() ? std::function<void()>() : [this] { quit(); });
}

bool HalvaneApp::keepMainWindowOpen() {
    if (m_quitting || isTrayShown())
        return false; // the tray holds the program: the window goes, the program stays
    if (m_services->engine.currentSession()) {
        Log::line(QStringLiteral("🌊 The dive goes on: the main window is minimised and the timer stays"));
        m_mainWindow->showMinimized();
        // Some window managers ignore the request (weston's for X clients): still on screen a moment later, the
        // window is hidden instead. Starting `halvane` again brings it back either way.
        QPointer<QMainWindow> window = m_mainWindow;
        m_services->scheduler.after(minimiseCheckDelay, [window] {
            if (!window || !window->isVisible() || !window->isMinimized())
                return; // shown again meanwhile, or gone
            if (X11WindowState::isMinimised(window->winId()) != false)
                return;
            Log::line(QStringLiteral("🌊 The window manager left the main window on screen: it is hidden instead"));
            window->hide();
        });
        return true;
    }
    // Nothing else holds the program: closing its only window quits, as any desktop app does.
    quit();
    return true;
}

void HalvaneApp::showMainWindow() {
    Services &s = *m_services;
    if (!m_mainWindow) {
        auto *root = new MainWindowAppView(MainWindowAppView::Dependencies{
            s.engine,
            s.permissions,
            s.history,
            s.auth,
            s.defaults,
            s.savedSessions,
            s.groupings,
            [&s] { return s.inventory.getInstalledApps(); },
            AlwaysAllowedApps::rule(s.defaults),
            {},
            [this] { showSettings(); },
            {[&s] { s.floatingTimer->show(); }, [this, &s] { s.taskList->toggleWindow(m_mainWindow.data()); }},
            [] { return new MainWindowSetupView; }});
        auto *window = new MainWindow(root);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(TaskbarPresence::mainWindowTitle);
        // Reopened where the user left it; the first time in the middle of the screen.
        window->setUserOrigin(m_mainWindowOrigin);
        connect(window, &MainWindow::userOriginChanged, this, [this](QPoint origin) { m_mainWindowOrigin = origin; });
        // No menu bar: its two commands stay on the window as shortcuts.
        // The usual keys, plus whatever the desktop's own key bindings add.
        const auto keys = [](QKeySequence usual, QKeySequence::StandardKey standard) {
            QList<QKeySequence> list{usual};
            for (const QKeySequence &key : QKeySequence::keyBindings(standard))
                if (!key.isEmpty() && !list.contains(key))
                    list.append(key);
            return list;
        };
        auto *settings = new QAction(QStringLiteral("Settings…"), window);
        settings->setShortcuts(keys(QKeySequence(Qt::CTRL | Qt::Key_Comma), QKeySequence::Preferences));
        connect(settings, &QAction::triggered, this, &HalvaneApp::showSettings);
        auto *quit = new QAction(QStringLiteral("Quit Halvane"), window);
        quit->setShortcuts(keys(QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence::Quit));
        connect(quit, &QAction::triggered, this, &HalvaneApp::quit);
        window->addActions({settings, quit});
        window->installEventFilter(this);
        m_mainWindow = window;
        applyHome();
    }
    if (m_mainWindow->isMinimized())
        m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void HalvaneApp::showSettings() {
    Services &s = *m_services;
    if (!m_settingsWindow && s.hotKeys) {
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Halvane Settings"));
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(
            new SettingsView({s.defaults, s.engine, s.permissions, *s.hotKeys, s.history, s.auth, s.workspace,
                              AppInventory::defaultApplicationDirs(), &s.launchAtLogin, &s.browserExtension,
                              s.trayPresence.get(), s.quickStartShortcut.get(), &s.alwaysAllowed},
                             window));
        m_settingsWindow = window;
        // First shown in the middle of the screen, whole, wherever other windows stand.
        window->adjustSize();
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
    }
    if (!m_settingsWindow)
        return;
    // In front each time, also while the program runs from the tray only.
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void HalvaneApp::quit() {
    endForQuit();
    QCoreApplication::exit(0);
}

void HalvaneApp::endForQuit() {
    if (m_quitting)
        return;
    m_quitting = true;
    Log::line(QStringLiteral("👋 Quitting Halvane"));
    Services &s = *m_services;
    s.engine.endForQuit();
    s.defaults.flush();
}

bool HalvaneApp::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        quit();
        return true;
    }
    if (watched == m_mainWindow.data() && event->type() == QEvent::Close && keepMainWindowOpen()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvane
