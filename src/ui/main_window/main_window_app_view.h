#pragma once

#include "backend/installed_app.h"
#include "ui/main_window/main_window_active_dive_view.h"
#include "ui/main_window/main_window_flow.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

namespace halvane {

class AITaskAnalyzer;
class AlwaysAllowedAppsStorage;
class AuthManager;
class DiveManager;
class MainWindowHeaderView;
class MainWindowSurfaceModel;
class PermissionsManager;
class SavedSessionsStore;
class TaskHistoryManager;
class UserDefaults;
class WebsiteGroupingStore;

// The main window's root: the sign-in screen until a user is signed in, then the header above one screen of the dive
// flow. What shows is MainWindowFlow's switch; a screen is built when the switch picks it and kept while it stays picked,
// so the engine's tick never rebuilds the review or restarts the summary. The window takes its size from here: 420
// by 560 behind the gate, 420 by 680 once set up, the screen's own height for the setup and the custom builder.
class MainWindowAppView final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        DiveManager &engine;
        PermissionsManager &permissions;
        TaskHistoryManager &history;
        AuthManager &auth;
        UserDefaults &defaults;
        SavedSessionsStore &savedSessions;
        WebsiteGroupingStore &groupings;
        // The installed applications, sorted by name.
        std::function<QList<InstalledApp>()> installedApps;
        // Whether no dive may block an app (AlwaysAllowedApps).
        std::function<bool(const QString &appId)> isAlwaysAllowed;
        // Empty: the root's own analyser, talking to the backend of `auth`.
        MainWindowFlow::Analyze analyze;
        // The gear in the header.
        std::function<void()> openSettings;
        // The running dive's floating windows.
        MainWindowActiveDiveView::Actions inDive;
        // The first-run setup screen; empty: the placeholder of this folder.
        std::function<QWidget *()> makeSetupScreen;
    };

    explicit MainWindowAppView(Dependencies dependencies, QWidget *parent = nullptr);
    ~MainWindowAppView() override;

    MainWindowFlow &flow() const { return *m_flow; }
    // The screen on show and which one it is.
    QWidget *screenWidget() const { return m_screen; }
    MainWindowFlow::Screen shownScreen() const { return m_shown; }
    MainWindowHeaderView *header() const { return m_header; }
    // The once-a-run notice that the session ends with this run (no keyring).
    QWidget *sessionNotice() const { return m_notice; }
    bool showsHeader() const;
    // Where the desktop shows no tray, the header offers Quit; empty: it does not.
    void setQuitAction(std::function<void()> quit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The window's content is scrolled down by `offset`: the header (Settings, Quit) and its divider stay at the top
    // of what shows, over the screen.
    void pinHeader(int offset);
    // How far down the header lies over the window's view (0 without one).
    int pinnedHeight() const;
    int headerOffset() const { return m_headerOffset; }

Q_SIGNALS:
    // A new screen was built and put on show.
    void screenShown(halvane::MainWindowFlow::Screen screen);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeHeader();
    QWidget *buildSessionNotice();
    QWidget *buildSignInFooter();
    void refreshSessionNotice();
    void showScreen(MainWindowFlow::Screen screen);
    void applyFrame();
    QWidget *buildScreen(MainWindowFlow::Screen screen);
    int screenCap() const;
    MainWindowFlow::Frame shownFrame() const;

    Dependencies m_deps;
    std::unique_ptr<AITaskAnalyzer> m_analyzer;
    std::unique_ptr<MainWindowFlow> m_flow;
    std::unique_ptr<MainWindowSurfaceModel> m_surfaceModel;
    MainWindowHeaderView *m_header;
    QWidget *m_divider;
    QWidget *m_notice = nullptr;
    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_signInFooter;
    std::function<void()> m_quitAction;
    MainWindowFlow::Screen m_shown = MainWindowFlow::Screen::signIn;
    int m_headerOffset = 0;
};

} // namespace halvane
