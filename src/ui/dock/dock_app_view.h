#pragma once

#include "backend/installed_app.h"
#include "ui/dock/dock_active_dive_view.h"
#include "ui/dock/dock_flow.h"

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
class DockHeaderView;
class DockSurfaceModel;
class PermissionsManager;
class SavedSessionsStore;
class TaskHistoryManager;
class UserDefaults;
class WebsiteGroupingStore;

// The main window's root: the sign-in screen until a user is signed in, then the header above one screen of the dive
// flow. What shows is DockFlow's switch; a screen is built when the switch picks it and kept while it stays picked,
// so the engine's tick never rebuilds the review or restarts the summary. The window takes its size from here: 420
// by 560 behind the gate, 420 by 680 once set up, the screen's own height for the setup and the custom builder.
class DockAppView final : public QWidget {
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
        std::function<QSet<QString>()> alwaysAllowed;
        // Empty: the root's own analyser, talking to the backend of `auth`.
        DockFlow::Analyze analyze;
        // The gear in the header.
        std::function<void()> openSettings;
        // The running dive's floating windows.
        DockActiveDiveView::Actions inDive;
        // The first-run setup screen; empty: the placeholder of this folder.
        std::function<QWidget *()> makeSetupScreen;
    };

    explicit DockAppView(Dependencies dependencies, QWidget *parent = nullptr);
    ~DockAppView() override;

    DockFlow &flow() const { return *m_flow; }
    // The screen on show and which one it is.
    QWidget *screenWidget() const { return m_screen; }
    DockFlow::Screen shownScreen() const { return m_shown; }
    DockHeaderView *header() const { return m_header; }
    // The once-a-run notice that the session ends with this run (no keyring).
    QWidget *sessionNotice() const { return m_notice; }
    bool showsHeader() const;
    // Where the desktop shows no tray, the header offers Quit; empty: it does not.
    void setQuitAction(std::function<void()> quit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A new screen was built and put on show.
    void screenShown(halvane::DockFlow::Screen screen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildSessionNotice();
    QWidget *buildSignInFooter();
    void refreshSessionNotice();
    void showScreen(DockFlow::Screen screen);
    void applyFrame();
    QWidget *buildScreen(DockFlow::Screen screen);
    int screenCap() const;

    Dependencies m_deps;
    std::unique_ptr<AITaskAnalyzer> m_analyzer;
    std::unique_ptr<DockFlow> m_flow;
    std::unique_ptr<DockSurfaceModel> m_surfaceModel;
    DockHeaderView *m_header;
    QWidget *m_divider;
    QWidget *m_notice = nullptr;
    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_signInFooter;
    std::function<void()> m_quitAction;
    DockFlow::Screen m_shown = DockFlow::Screen::signIn;
};

} // namespace halvane
