#include "app/app_delegate.h"
#include "app/check_for_updates_view.h"
#include "app/first_frame_watch.h"
#include "app/single_instance.h"
#include "app/taskbar_presence.h"
#include "app/tray_controller.h"
#include "blocking/permissions_manager.h"
#include "platform/updater.h"
#include "support/dive_engine_fixture.h"
#include "support/fake_tray_presence.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/start_beside.h"
#include "ui/common/dive_status_view.h"
#include "ui/common/toggle_switch.h"
#include "ui/popover/popover_window.h"
#include "ui/quick_start/quick_start_view.h"
#include "ui/settings/general_settings_model.h"
#include "ui/settings/general_settings_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QLocalSocket>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

struct Shell {
    DiveEngineFixture dive;
    QList<QUrl> callbacks;
    AppDelegate delegate{*dive.engine, [this](const QUrl &url) { callbacks.append(url); }};

    void pressHotkey() {
        delegate.handleHotKeyActivated();
        QCoreApplication::processEvents(); // the toggle runs on the next turn of the event loop
    }
};

TEST(QuickStartPanel, HotkeyOpensClosesAndReopensFresh) {
    Shell shell;
    shell.pressHotkey();
    QPointer<QWidget> first = shell.delegate.quickStartWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(420, 400));
    EXPECT_EQ(first->minimumSize(), QSize(420, 400));
    EXPECT_EQ(first->maximumSize(), QSize(420, 600));
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(first->findChild<QuickStartView *>());

    shell.pressHotkey();
    EXPECT_FALSE(shell.delegate.quickStartWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first); // closed panels are dropped, never reshown

    shell.pressHotkey();
    ASSERT_TRUE(shell.delegate.quickStartWindow());
    EXPECT_TRUE(shell.delegate.quickStartWindow()->isVisible());
}

TEST(QuickStartPanel, ClosingByItsButtonOrTheViewForgetsThePanel) {
    Shell shell;
    shell.pressHotkey();
    shell.delegate.quickStartWindow()->close(); // the window's own close button
    EXPECT_FALSE(shell.delegate.quickStartWindow());
    shell.pressHotkey(); // opens a new one rather than trying to close the old
    ASSERT_TRUE(shell.delegate.quickStartWindow());

    auto *dismiss = shell.delegate.quickStartWindow()->findChild<QAbstractButton *>("dismissButton");
    ASSERT_TRUE(dismiss);
    dismiss->click();
    EXPECT_FALSE(shell.delegate.quickStartWindow());

    // Another window closing leaves the panel alone.
    shell.pressHotkey();
    QWidget other;
    other.show();
    other.close();
    EXPECT_TRUE(shell.delegate.quickStartWindow());
}

TEST(OpenedUrls, OnlyHalvaneUrlsReachTheAccountAndTheQueryIsNeverLogged) {
    Shell shell;
    shell.dive.log.clear();
    const QUrl callback(QStringLiteral("halvane://auth/callback?code=secret-code&state=s1#access_token=tok"));
    shell.delegate.openURLs({QUrl(QStringLiteral("https://example.org/?x=1")), callback,
                             QUrl(QStringLiteral("HALVANE-other://x")), QUrl(QStringLiteral("no-scheme"))});
    EXPECT_EQ(shell.dive.log.lines(), QStringList{"🔗 Received OAuth callback: halvane://auth/callback"});
    EXPECT_TRUE(shell.callbacks.isEmpty()); // handed on from the event loop, not inside the call
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.callbacks, QList<QUrl>{callback});
    for (const QString &line : shell.dive.log.lines()) {
        EXPECT_FALSE(line.contains("secret-code"));
        EXPECT_FALSE(line.contains("tok"));
    }
}

// However a callback comes mangled, what carries the sign-in (code, state, tokens, a user's password) stays out of
// the log: only a plain scheme and the host and path of the app's own redirect are shown, any other as "…".
TEST(OpenedUrls, NoSecretOfAMangledCallbackReachesTheLog) {
    const struct {
        const char *received;
        const char *logged;
    } cases[] = {
        {"halvane://user:hunter2@auth/callback?code=c", "halvane://auth/callback"},
        {"halvane://auth/callbackcode=secret&state=s3cret", "halvane://auth/…"},
        {"halvane://auth/callback&code=secret", "halvane://auth/…"},
        {"halvane://auth/callback;code=secret", "halvane://auth/…"},
        {"halvane://auth/callback%3Fcode=secret", "halvane://auth/…"},
        {"halvane://auth/callback/#access_token=secret", "halvane://auth/…"},
        // A value may stand in the path or the host itself.
        {"halvane://auth/SECRETCODE", "halvane://auth/…"},
        {"halvane://auth/callback/secret", "halvane://auth/…"},
        {"halvane://auth/secret/callback", "halvane://auth/…"},
        {"halvane://auth//callback", "halvane://auth/…"},
        {"halvane://auth/Callback", "halvane://auth/…"},
        {"halvane://secret/callback", "halvane://…"},
        {"halvane://secret", "halvane://…"},
        {"halvane:secret", "halvane:…"},
        {"HALVANE://AUTH/callback?code=secret", "halvane://auth/callback"},
        {"halvane://auth:4711/callback", "halvane://auth/callback"},
        {"halvane://auth", "halvane://auth"},
        {"halvane://auth?code=secret", "halvane://auth"},
        {"halvane://code=secret&state=s3cret/callback", "halvane:…"},
        {"halvane://auth&code=secret/callback", "halvane:…"},
        {"halvane:code=secret&state=s3cret", "halvane:…"},
        {"halvane://user:hunter2@/callback", "halvane:///callback"},
        {"halvane://auth/callback%0A%E2%80%A8forged", "halvane://auth/…"},
    };
    Shell shell;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.received);
        shell.dive.log.clear();
        shell.delegate.openURLs({QUrl(QString::fromUtf8(c.received))});
        EXPECT_EQ(shell.dive.log.lines(), QStringList{"🔗 Received OAuth callback: " + QString::fromUtf8(c.logged)});
        for (const char *secret : {"secret", "s3cret", "hunter2", "forged"})
            EXPECT_FALSE(shell.dive.log.lines().join(u' ').contains(QLatin1String(secret))) << secret;
    }
    EXPECT_EQ(Log::printableAddress("https://user:pass@host.test/a@b?c=@#d"), "https://host.test/a@b?c=@#d");
    EXPECT_EQ(Log::printableAddress("https://us\ner:p@ss@host.test\n"), "https://host.test\\n");
    EXPECT_EQ(Log::printableAddress("not an address @ all\n"), "not an address @ all\\n");
}

TEST(TaskbarPresenceTest, HidingFromTheDockClosesOnlyTheMainWindow) {
    InMemoryUserDefaults defaults;
    TaskbarPresence taskbar(defaults);
    QWidget main;
    main.setWindowTitle(TaskbarPresence::mainWindowTitle);
    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Halvane Settings"));
    main.show();
    settings.show();

    taskbar.applyDockVisibility(); // default: shown in the taskbar
    EXPECT_TRUE(taskbar.isRegular());
    EXPECT_TRUE(main.isVisible());

    QSignalSpy changed(&taskbar, &TaskbarPresence::isRegularChanged);
    defaults.setValue(TaskbarPresence::showInDockKey, false); // a change applies at once
    EXPECT_FALSE(taskbar.isRegular());
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(changed.count(), 1);

    defaults.setValue(TaskbarPresence::showInDockKey, true); // back on: nothing reopens
    EXPECT_TRUE(taskbar.isRegular());
    EXPECT_FALSE(main.isVisible());

    // Off, with a tray: the main window opened from the tray's "Open Halvane" stays open.
    defaults.setValue(TaskbarPresence::showInDockKey, false);
    main.show();
    QApplication::processEvents();
    EXPECT_TRUE(main.isVisible());
    {
        TaskbarPresence later(defaults); // the next start reads the setting
        EXPECT_FALSE(later.isRegular());
        main.show();
        QApplication::processEvents();
        EXPECT_TRUE(main.isVisible());
    }
    defaults.setValue(TaskbarPresence::showInDockKey, true);

    // With no tray the main window is the only way in and stays.
    taskbar.setTrayAvailable(false);
    main.show();
    defaults.setValue(TaskbarPresence::showInDockKey, false);
    EXPECT_TRUE(main.isVisible());
}

TEST(TaskbarPresenceTest, TheSettingsToggleMakesTheProgramTrayOnlyAtOnce) {
    DiveEngineFixture dive;
    PermissionsManager permissions(dive.accessibility, dive.defaults, dive.scheduler, [] { return nullptr; });
    GeneralSettingsModel model(dive.defaults, permissions, nullptr);
    GeneralSettingsView view(model);
    TaskbarPresence taskbar(dive.defaults);
    EXPECT_TRUE(view.showInDockToggle()->isChecked());
    view.showInDockToggle()->click();
    EXPECT_FALSE(dive.defaults.boolOr(TaskbarPresence::showInDockKey, true));
    EXPECT_FALSE(taskbar.isRegular());
    dive.defaults.setValue(TaskbarPresence::showInDockKey, true);
    EXPECT_TRUE(view.showInDockToggle()->isChecked());
    EXPECT_TRUE(taskbar.isRegular());
}

TEST(TrayControllerTest, FollowsTheTrayAndReportsALossOnlyOnceItLasts) {
    FakeTrayPresence presence(false);
    ManualClock clock;
    ManualScheduler scheduler(clock);
    PopoverWindow popover(new QWidget);
    PackageManagerUpdater updater;
    LogCapture log;
    TrayController tray([&popover]() -> PopoverWindow & { return popover; }, updater, presence, scheduler, {});
    EXPECT_FALSE(tray.isTrayAvailable());
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ No system tray here: the main window stays reachable instead")));
    QSignalSpy changes(&tray, &TrayController::trayAvailabilityChanged);

    // A panel that starts late: at once.
    presence.setShown(true);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_TRUE(tray.isTrayAvailable());

    // A panel that restarts is back within the grace: no event.
    presence.setShown(false);
    scheduler.advance(TrayController::lossGraceSeconds - 0.5);
    presence.setShown(true);
    scheduler.advance(TrayController::lossGraceSeconds);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(tray.isTrayAvailable());

    // A panel that is gone stays gone: reported once the grace is over.
    presence.setShown(false);
    scheduler.advance(TrayController::lossGraceSeconds - 0.5);
    EXPECT_TRUE(tray.isTrayAvailable());
    scheduler.advance(0.5);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes.at(1).at(0).toBool());
    EXPECT_FALSE(tray.isTrayAvailable());
    EXPECT_TRUE(
        log.contains(QStringLiteral("⚠️ The system tray went away: the main window stays reachable instead")));
}

// What waits for a window's first frame runs once, a turn after the window's first paint; a window never painted
// (hidden, or started minimised) lets it run at the latest time, once, and a paint after that changes nothing.
TEST(FirstFrameWatchTest, ToldOnceAfterTheFirstPaintOrAtTheLatest) {
    for (const bool painted : {true, false}) {
        SCOPED_TRACE(painted ? "a window that is painted" : "a window never painted");
        ManualClock clock;
        ManualScheduler scheduler(clock);
        QWidget window;
        window.resize(200, 100);
        FirstFrameWatch watch(window, scheduler, 1.0);
        QSignalSpy told(&watch, &FirstFrameWatch::firstFrameShown);
        if (painted) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.pendingCount() == 2; }, 2000)); // the turn after
            EXPECT_EQ(told.size(), 0);
            EXPECT_FALSE(watch.hasShown());
            scheduler.advance(0);
        } else {
            scheduler.advance(0.9);
            EXPECT_EQ(told.size(), 0);
            scheduler.advance(0.1);
        }
        EXPECT_EQ(told.size(), 1);
        EXPECT_TRUE(watch.hasShown());
        window.show();
        window.update();
        QCoreApplication::processEvents();
        scheduler.advance(2.0);
        EXPECT_EQ(told.size(), 1);
    }
}

// The icon (its picture and menu) waits until the application asks for it, after its first window; from then on it
// follows the tray, one icon however often it is asked for. The popover is built the first time it is needed.
TEST(TrayControllerTest, TheIconComesOnceAskedAndThenFollowsTheTray) {
    for (const bool trayAtFirst : {true, false}) {
        SCOPED_TRACE(trayAtFirst ? "a tray from the start" : "a tray that comes later");
        FakeTrayPresence presence(trayAtFirst);
        ManualClock clock;
        ManualScheduler scheduler(clock);
        PopoverWindow popover(new QWidget);
        int built = 0;
        PackageManagerUpdater updater;
        TrayController tray(
            [&]() -> PopoverWindow & {
                ++built;
                return popover;
            },
            updater, presence, scheduler, {});
        EXPECT_EQ(tray.isTrayAvailable(), trayAtFirst);
        EXPECT_FALSE(tray.hasIcon());
        EXPECT_EQ(tray.findChild<QSystemTrayIcon *>(), nullptr);

        tray.showIcon();
        tray.showIcon();
        ASSERT_EQ(tray.findChildren<QSystemTrayIcon *>().size(), 1);
        QSystemTrayIcon *icon = tray.findChild<QSystemTrayIcon *>();
        EXPECT_TRUE(tray.hasIcon());
        EXPECT_EQ(icon->isVisible(), trayAtFirst);
        EXPECT_EQ(icon->contextMenu(), tray.contextMenu());

        presence.setShown(true);
        EXPECT_TRUE(icon->isVisible());
        presence.setShown(false);
        scheduler.advance(TrayController::lossGraceSeconds);
        EXPECT_FALSE(icon->isVisible());
        presence.setShown(true);
        EXPECT_TRUE(icon->isVisible());

        EXPECT_EQ(built, 0);
        EXPECT_EQ(tray.popover(), &popover);
        EXPECT_EQ(tray.popover(), &popover);
        EXPECT_EQ(built, 1);
    }
}

TEST(SingleInstanceTest, ASecondStartHandsItsUrlsToTheFirst) {
    QTemporaryDir folder;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    SingleInstance first(scheduler, folder.path());
    ASSERT_EQ(first.start({}), SingleInstance::Start::First);
    QSignalSpy received(&first, &SingleInstance::urlsReceived);

    SingleInstance second(scheduler, folder.path());
    const QUrl url(QStringLiteral("halvane://auth/callback?code=c&state=s"));
    EXPECT_EQ(startBeside(second, {url}), SingleInstance::Start::Forwarded);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{url});

    EXPECT_EQ(startBeside(second, {}), SingleInstance::Start::Forwarded); // a plain second start
    ASSERT_EQ(received.count(), 2);
    EXPECT_TRUE(received.at(1).at(0).value<QList<QUrl>>().isEmpty());

    QTemporaryDir elsewhere;
    SingleInstance nobody(scheduler, elsewhere.path());
    EXPECT_EQ(nobody.start({url}, 200), SingleInstance::Start::First);
}

TEST(SingleInstanceTest, GarbageOnTheSocketIsDropped) {
    QTemporaryDir folder;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    SingleInstance instance(scheduler, folder.path());
    ASSERT_EQ(instance.start({}), SingleInstance::Start::First);
    QSignalSpy received(&instance, &SingleInstance::urlsReceived);
    LogCapture log;
    QLocalSocket socket;
    socket.connectToServer(instance.socketPath());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(QByteArray(SingleInstance::maxMessageBytes + 10, 'x'));
    socket.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(received.count(), 0);
    EXPECT_TRUE(log.anyContains("oversized"));
}

// An update service that can start a check once it says so, and keeps quiet about where updates come from.
class FeedUpdater final : public Updater {
public:
    bool canCheckForUpdates() const override { return m_canCheck; }
    void checkForUpdates() override { ++checks; }
    void becomeReady() {
        m_canCheck = true;
        Q_EMIT canCheckForUpdatesChanged(true);
    }
    int checks = 0;

private:
    bool m_canCheck = false;
};

TEST(CheckForUpdates, DisabledUnderThePackageManagerWithATooltipSayingWhy) {
    PackageManagerUpdater updater;
    QMenu menu;
    QAction *action = CheckForUpdatesView::addTo(menu, updater);
    EXPECT_EQ(action->text(), QStringLiteral("Check for Updates…"));
    EXPECT_FALSE(action->isEnabled());
    EXPECT_EQ(action->toolTip(), QStringLiteral("Updates to Halvane come from your system's package manager."));
    EXPECT_TRUE(menu.toolTipsVisible());
}

TEST(CheckForUpdates, EnabledOnceTheUpdaterCanCheckAndPressingChecks) {
    FeedUpdater updater;
    QMenu menu;
    QAction *action = CheckForUpdatesView::addTo(menu, updater);
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(menu.toolTipsVisible());
    updater.becomeReady();
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(updater.checks, 1);
}

TEST(RootViews, ShowTheEnginesLiveState) {
    DiveEngineFixture dive;
    DiveStatusView view(*dive.engine);
    EXPECT_EQ(view.headline(), "No dive running");
    dive.start(DiveMode::quickDip(), QStringLiteral("Ship <b>it</b>"));
    dive.advance(61);
    EXPECT_EQ(view.headline(), "Quick Dip — 23:59");
    EXPECT_TRUE(view.details().contains("Anchor: Ship <b>it</b>"));
    dive.engine->surface(true);
    dive.advance(1);
    EXPECT_EQ(view.headline(), "Last dive");
    EXPECT_TRUE(view.details().contains("1m 2s"));
}

} // namespace
