#include "app/app_delegate.h"
#include "app/halvane_app.h"
#include "app/tray_controller.h"
#include "backend/auth_manager.h"
#include "blocking/app_blocker.h"
#include "hotkey/global_hot_key_manager.h"
#include "platform/linux/browser_bridge_server.h"
#include "session/always_allowed_apps_storage.h"
#include "session/dive_manager.h"
#include "session/focus_pattern_storage.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "ui/common/floating_window.h"
#include "ui/common/kit_button.h"
#include "ui/in_dive/floating_timer_window_controller.h"
#include "ui/in_dive/task_list_window_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_app_view.h"
#include "ui/main_window/main_window_header_view.h"
#include "ui/popover/popover_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSessionManager>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

using namespace halvane;
using namespace halvane::test;

namespace {

// Points every per-user location of this process into a fresh folder: settings, data, the runtime folder and a
// session bus that does not exist, so the real app touches nothing of the user's (keyring included).
class PrivateUserDirs {
public:
    PrivateUserDirs() {
        for (const char *name : {"config", "data", "cache", "runtime", "home"})
            QDir(m_root.path()).mkdir(QLatin1String(name));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        set("XDG_CONFIG_HOME", path("config"));
        set("XDG_DATA_HOME", path("data"));
        set("XDG_CACHE_HOME", path("cache"));
        set("XDG_RUNTIME_DIR", path("runtime"));
        // Browser host manifests go below the home folder (Firefox's) too.
        set("HOME", path("home"));
        set("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + path("runtime/no-bus"));
    }
    ~PrivateUserDirs() {
        for (const auto &[name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    QString path(const QString &relative) const { return m_root.filePath(relative); }

private:
    void set(const char *name, const QString &value) {
        m_saved.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        qputenv(name, value.toUtf8());
    }

    QTemporaryDir m_root;
    QList<std::pair<const char *, QByteArray>> m_saved;
};

TEST(HalvaneAppSmoke, RealCompositionRootStartsAndWiresHotkeyAndCallbacks) {
    PrivateUserDirs dirs;
    LogCapture log;
    HalvaneApp app;
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_EQ(log.lines().constFirst(), QStringLiteral("🌊 Halvane starting..."));
    EXPECT_EQ(app.hotKeys(), nullptr);
    app.start();

    // The hotkey, as the manager recognises it, toggles the quick-start panel.
    GlobalHotKeyManager *keys = app.hotKeys();
    ASSERT_NE(keys, nullptr);
    const auto press = [keys] {
        quint64 flags = keys->modifier1().modifierFlag();
        if (keys->modifier2())
            flags |= keys->modifier2()->modifierFlag();
        keys->handleKeyEvent(keys->hotKey().keyCode(), flags);
    };
    EXPECT_EQ(app.delegate().quickStartWindow(), nullptr);
    press();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QWidget *panel = app.delegate().quickStartWindow();
        return panel && panel->isVisible();
    }));
    EXPECT_TRUE(log.contains(QStringLiteral("🔥 Hotkey pressed! Opening quick focus...")));
    press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.delegate().quickStartWindow() == nullptr; }));

    // A callback URL reaches the account manager, which refuses a sign-in this process never started.
    app.delegate().openURLs({QUrl(QStringLiteral("halvane://auth/callback?code=c0de-from-elsewhere&state=s7"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.auth().errorMessage().has_value(); }));
    EXPECT_EQ(app.auth().errorMessage(),
              QStringLiteral("This sign-in was not started by Halvane, or it has already been used."));
    EXPECT_TRUE(log.contains(QStringLiteral("🔗 Processing OAuth callback URL: halvane://auth/callback")));
    EXPECT_FALSE(app.auth().isAuthenticated());
    EXPECT_FALSE(log.anyContains(QStringLiteral("c0de-from-elsewhere")));

    // The main window: no menu bar; settings and quit as the window's own shortcuts.
    QMainWindow *window = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(top); main && main->isVisible())
            window = main;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<QMenuBar *>(), nullptr);
    QStringList shortcuts;
    for (const QAction *action : window->actions())
        for (const QKeySequence &key : action->shortcuts())
            shortcuts << key.toString(QKeySequence::PortableText);
    EXPECT_TRUE(shortcuts.contains(QStringLiteral("Ctrl+,"))) << shortcuts.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(shortcuts.contains(QStringLiteral("Ctrl+Q")));
}

// What the first window does not need comes after its first frame: the browser bridge starts listening and the tray
// icon is made; the popover is built ahead of its first use once the keyring has answered.
TEST(HalvaneAppStart, WhatTheFirstWindowDoesNotNeedComesAfterItsFirstFrame) {
    PrivateUserDirs dirs;
    LogCapture log;
    HalvaneApp app;
    app.start();
    const QString bridge = BrowserBridgeServer::defaultSocketPath();
    const auto popoverBuilt = [] {
        const QWidgetList tops = QApplication::topLevelWidgets();
        return std::any_of(tops.cbegin(), tops.cend(),
                           [](const QWidget *top) { return top->objectName() == QLatin1String("halvanePopover"); });
    };
    EXPECT_FALSE(QFileInfo::exists(bridge));
    EXPECT_FALSE(app.tray()->hasIcon());
    EXPECT_FALSE(popoverBuilt());

    ASSERT_TRUE(QTest::qWaitFor([&] { return app.tray()->hasIcon(); }, 3000));
    EXPECT_TRUE(QFileInfo::exists(bridge));
    ASSERT_TRUE(QTest::qWaitFor(popoverBuilt, 3000));
    EXPECT_TRUE(app.auth().hasCheckedStoredSession());
}

// A dive that blocks nothing: the workspace under the real app is this machine's.
DiveMode harmlessMode(DepthLevel depth) {
    DiveMode mode;
    mode.id = QUuid::createUuid();
    mode.name = QStringLiteral("Test dive");
    mode.durationMinutes = 25;
    mode.depth = depth;
    return mode;
}

enum class QuitWay { trayMenu, quitCall, loopExit, sigterm, sigint, sighup };

struct QuitCase {
    const char *name;
    QuitWay way;
    DepthLevel depth;
};

void PrintTo(const QuitCase &c, std::ostream *os) {
    *os << c.name;
}

class HalvaneAppQuit : public ::testing::TestWithParam<QuitCase> {};

TEST_P(HalvaneAppQuit, EndsTheEventLoopAtOnceDuringADiveWithBothInDiveWindowsShown) {
    const QuitCase &c = GetParam();
    PrivateUserDirs dirs;
    LogCapture log;
    HalvaneApp app;
    app.start();
    app.engine().startEditedDive(harmlessMode(c.depth), QStringLiteral("Write the report"), {}, {}, {}, {});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.engine().currentSession() && app.engine().currentSession()->phase == DivePhase::submerged; },
        5000));
    app.taskList().showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return app.floatingTimer().window() && app.floatingTimer().window()->isVisible() && app.taskList().window() &&
               app.taskList().window()->isVisible();
    }));
    ASSERT_TRUE(app.engine().appBlocker().isActive());

    QTimer::singleShot(0, &app, [&] {
        switch (c.way) {
        case QuitWay::trayMenu: {
            QAction *quit = nullptr;
            for (QAction *action : app.tray()->contextMenu()->actions())
                if (action->text() == QStringLiteral("Quit Halvane"))
                    quit = action;
            ASSERT_NE(quit, nullptr);
            quit->trigger();
            break;
        }
        case QuitWay::quitCall:
            QCoreApplication::quit();
            break;
        case QuitWay::loopExit:
            QCoreApplication::exit(0);
            break;
        case QuitWay::sigterm:
            std::raise(SIGTERM);
            break;
        case QuitWay::sigint:
            std::raise(SIGINT);
            break;
        case QuitWay::sighup:
            std::raise(SIGHUP);
            break;
        }
    });
    // Should the quit be refused, the loop still ends, with another code.
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(99); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_LT(elapsed.elapsed(), 1000);
    EXPECT_TRUE(app.isQuitting());
    EXPECT_FALSE(app.engine().appBlocker().isActive());
    EXPECT_TRUE(log.contains(QStringLiteral("👋 Quitting Halvane")));
}

INSTANTIATE_TEST_SUITE_P(Ways, HalvaneAppQuit,
                         ::testing::Values(QuitCase{"TrayMenu", QuitWay::trayMenu, DepthLevel::shallow},
                                           QuitCase{"TrayMenuInAnAbyssDive", QuitWay::trayMenu, DepthLevel::abyss},
                                           QuitCase{"QuitEventInAnAbyssDive", QuitWay::quitCall, DepthLevel::abyss},
                                           QuitCase{"LoopEndedAnotherWay", QuitWay::loopExit, DepthLevel::shallow},
                                           QuitCase{"Sigterm", QuitWay::sigterm, DepthLevel::abyss},
                                           QuitCase{"Sigint", QuitWay::sigint, DepthLevel::surface},
                                           QuitCase{"Sighup", QuitWay::sighup, DepthLevel::surface}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HalvaneAppQuitFromThePopover, TheQuitLinkEndsTheEventLoopWithTheChecklistOpen) {
    PrivateUserDirs dirs;
    LogCapture log;
    HalvaneApp app;
    app.start();
    app.taskList().showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.taskList().window() && app.taskList().window()->isVisible(); }));
    QAbstractButton *quit = nullptr;
    for (QAbstractButton *button : app.tray()->popover()->findChildren<QAbstractButton *>())
        if (button->accessibleName() == QStringLiteral("Quit"))
            quit = button;
    ASSERT_NE(quit, nullptr);

    QTimer::singleShot(0, quit, &QAbstractButton::click);
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(99); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_LT(elapsed.elapsed(), 1000);
    EXPECT_TRUE(log.contains(QStringLiteral("👋 Quitting Halvane")));
}

MainWindow *shownMainWindow() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<MainWindow *>(top); window && window->isVisible())
            return window;
    return nullptr;
}

// Off screen no tray shows: the main window is home, as on GNOME or a plain compositor.
TEST(HalvaneAppWithoutATray, ClosingTheMainWindowWithNoDiveQuits) {
    PrivateUserDirs dirs;
    LogCapture log;
    HalvaneApp app;
    app.start();
    ASSERT_FALSE(app.isTrayShown());
    MainWindow *window = shownMainWindow();
    ASSERT_NE(window, nullptr);
    // Signed out: Settings and Quit at the foot of the sign-in screen, where no tray menu holds them.
    auto *footer = window->findChild<QWidget *>(QStringLiteral("signInFooter"));
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());

    QTimer::singleShot(0, window, &QWidget::close);
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(app.isQuitting());
    EXPECT_TRUE(log.contains(QStringLiteral("👋 Quitting Halvane")));
}

TEST(HalvaneAppWithoutATray, DuringADiveCloseMinimisesAndAnotherStartBringsTheDiveBackSignedOut) {
    PrivateUserDirs dirs;
    LogCapture log;
    HalvaneApp app;
    app.start();
    ASSERT_FALSE(app.auth().isAuthenticated());
    app.engine().startEditedDive(harmlessMode(DepthLevel::shallow), QStringLiteral("Write the report"), {}, {}, {}, {});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.floatingTimer().window() && app.floatingTimer().window()->isVisible(); }, 5000));
    MainWindow *window = shownMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->view()->shownScreen(), MainWindowFlow::Screen::activeDive); // the sign-in gate lets the dive through
    EXPECT_TRUE(window->view()->header()->quitButton()->isVisible());

    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(app.isQuitting());
    EXPECT_TRUE(app.floatingTimer().window()->isVisible());

    app.floatingTimer().hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.floatingTimer().window(); }, 3000));
    app.reopen();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.floatingTimer().window() && app.floatingTimer().window()->isVisible(); }, 3000));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view()->shownScreen(), MainWindowFlow::Screen::activeDive);

    // The summary comes forward in the main window, minimised or not.
    window->close();
    ASSERT_TRUE(window->isMinimized());
    app.engine().surface(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.engine().pendingSessionSummary().has_value(); }, 5000));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->view()->shownScreen(), MainWindowFlow::Screen::summary);
}

TEST(HalvaneAppQuitSignal, ADiveCompletedJustBeforeSigtermIsInTheStatisticsAtTheNextStart) {
    PrivateUserDirs dirs;
    const QString anchor = QStringLiteral("Finish the quarterly report");
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(QUIT_PROBE), {anchor});
    ASSERT_TRUE(probe.waitForStarted(5000));
    bool completed = false;
    QElapsedTimer waited;
    waited.start();
    while (!completed && waited.elapsed() < 15000 && probe.state() == QProcess::Running) {
        probe.waitForReadyRead(200);
        while (probe.canReadLine())
            if (probe.readLine().trimmed() == "probe: dive completed")
                completed = true;
    }
    ASSERT_TRUE(completed);
    // The settings writer waits up to half a second before writing; the signal comes well inside that.
    QTest::qWait(100);
    probe.terminate();
    ASSERT_TRUE(probe.waitForFinished(5000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);

    HalvaneApp next;
    const QList<CompletedSession> sessions = FocusPatternStorage::shared().patterns().completedSessions;
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().anchor, anchor);
}

// The session manager asks running programs to save before the session ends or is saved; what waits for the
// settings writer goes to disk before the answer, without waiting for the writer's delay.
TEST(HalvaneAppSessionManager, ItsCommitRequestWritesTheSettingsToDisk) {
    PrivateUserDirs dirs;
    LogCapture log;
    HalvaneApp app;
    app.start();
    const auto stored = [&] {
        QFile file(dirs.path(QStringLiteral("config/halvane/defaults.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    AlwaysAllowedAppsStorage::shared().setAlwaysAllowedBundleIDs({QStringLiteral("org.example.Committed")});
    AlwaysAllowedAppsStorage::shared().saveAllowedApps();
    ASSERT_FALSE(stored().contains("org.example.Committed")) << "the writer waits a moment before writing";

    auto *manager = qApp->findChild<QSessionManager *>();
    ASSERT_NE(manager, nullptr);
    Q_EMIT qApp->commitDataRequest(*manager);
    EXPECT_TRUE(stored().contains("org.example.Committed"));
}

} // namespace
