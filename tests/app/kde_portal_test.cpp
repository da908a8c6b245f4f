// The hotkey through KDE Plasma 5.27's real portal: Debian's xdg-desktop-portal over xdg-desktop-portal-kde and
// kglobalaccel, on a private session bus with a private X display and private settings folders.
#include "app/app_delegate.h"
#include "blocking/permissions_manager.h"
#include "hotkey/global_hot_key_manager.h"
#include "platform/linux/portal_global_hotkey.h"
#include "platform/linux/session_type.h"
#include "platform/linux/x11_accessibility.h"
#include "support/dive_engine_fixture.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/private_bus.h"
#include "support/xvfb_server.h"
#include "ui/settings/hot_key_settings_model.h"
#include "ui/settings/shortcut_recorder.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace halvane;
using namespace halvane::test;

namespace {

QString kdeBackEnd() {
    for (const QString &path : {QStringLiteral("/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"),
                                QStringLiteral("/usr/lib/aarch64-linux-gnu/libexec/xdg-desktop-portal-kde"),
                                QStringLiteral("/usr/libexec/xdg-desktop-portal-kde")})
        if (QFile::exists(path))
            return path;
    return {};
}

class KdePortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.skipReason.empty())
            GTEST_SKIP() << bus.skipReason;
        if (!xvfb.why().isEmpty())
            GTEST_SKIP() << xvfb.why().toStdString();
        if (!XvfbServer::hasXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        const QString kglobalaccel = QStandardPaths::findExecutable(QStringLiteral("kglobalaccel5"));
        if (kglobalaccel.isEmpty() || kdeBackEnd().isEmpty() || !QFile::exists(frontEndProgram))
            GTEST_SKIP() << "KDE's portal is not installed (packages xdg-desktop-portal, xdg-desktop-portal-kde and "
                            "libkf5globalaccel-bin)";
        client = bus.connect();
        ASSERT_TRUE(client.isConnected());

        // Folders of their own (kglobalaccel keeps the user's keys in kglobalshortcutsrc there), and an xdg-open
        // that only notes being called: KDE's BindShortcuts opens System Settings through it.
        for (const char *dir : {"config", "data", "cache", "run", "bin"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(dir)));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile xdgOpen(home.filePath(QStringLiteral("bin/xdg-open")));
        ASSERT_TRUE(xdgOpen.open(QIODevice::WriteOnly));
        xdgOpen.write("#!/bin/sh\necho \"$@\" >> \"$HOME/xdg-open-calls\"\n");
        xdgOpen.close();
        xdgOpen.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile portal(home.filePath(QStringLiteral("portals/kde.portal")));
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("portals")));
        ASSERT_TRUE(portal.open(QIODevice::WriteOnly));
        portal.write("[portal]\nDBusName=org.freedesktop.impl.portal.desktop.kde\n"
                     "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts\nUseIn=KDE\n");
        portal.close();

        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb.display()));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), home.filePath(QStringLiteral("portals")));
        env.insert(QStringLiteral("PATH"),
                   home.filePath(QStringLiteral("bin")) + u':' + env.value(QStringLiteral("PATH")));

        startAndWaitFor(kglobalaccelProcess, kglobalaccel, {}, QStringLiteral("org.kde.kglobalaccel"));
        if (HasFatalFailure())
            return;
        startAndWaitFor(backEndProcess, kdeBackEnd(), {}, QStringLiteral("org.freedesktop.impl.portal.desktop.kde"));
        if (HasFatalFailure())
            return;
        startAndWaitFor(frontEndProcess, frontEndProgram, {QStringLiteral("--replace")}, PortalGlobalHotkey::service);
    }

    void TearDown() override {
        // The front end first, so that it lets go of the back end's sessions before the back end goes.
        for (QProcess *p : {&frontEndProcess, &backEndProcess, &kglobalaccelProcess}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    void startAndWaitFor(QProcess &process, const QString &program, const QStringList &arguments,
                         const QString &busName) {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(5000)) << program.toStdString();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return process.state() == QProcess::Running && client.interface()->isServiceRegistered(busName).value();
            },
            20000))
            << busName.toStdString() << " did not come up";
    }

    // The user sets other keys in System Settings, which hands them to kglobalaccel.
    void userSetsKeys(int qt5Keys) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
            QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("setForeignShortcut"));
        call << QStringList{PortalGlobalHotkey::sessionToken, PortalGlobalHotkey::shortcutId,
                            PortalGlobalHotkey::sessionToken, PortalGlobalHotkey::shortcutDescription}
             << QVariant::fromValue(QList<int>{qt5Keys});
        const QDBusMessage reply = client.call(call);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    QStringList xdgOpenCalls() const {
        QFile calls(home.filePath(QStringLiteral("xdg-open-calls")));
        if (!calls.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(calls.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // One launch of the program: its own bus connection, hotkey service and portal session.
    struct Launch {
        Launch(QDBusConnection bus, AppDelegate &delegate) : keys(bus, nullptr, "KDE") {
            QObject::connect(&manager, &GlobalHotKeyManager::GlobalHotKeyActivated, &delegate,
                             &AppDelegate::handleHotKeyActivated);
        }
        InMemoryUserDefaults defaults;
        X11Accessibility accessibility{QByteArray(":999"), SessionType::wayland};
        QtScheduler scheduler;
        PortalGlobalHotkey keys;
        GlobalHotKeyManager manager{defaults, accessibility, keys, scheduler};
        PermissionsManager permissions{accessibility, defaults, scheduler, [] { return nullptr; }};
    };

    static bool panelOpens(AppDelegate &delegate) {
        return QTest::qWaitFor([&] { return delegate.quickStartWindow() && delegate.quickStartWindow()->isVisible(); },
                               10000);
    }

    static inline const QString frontEndProgram = QStringLiteral("/usr/libexec/xdg-desktop-portal");
    PrivateBus bus{PrivateBus::noActivation};
    XvfbServer xvfb;
    QTemporaryDir home;
    QProcessEnvironment env;
    QDBusConnection client{QString()};
    QProcess kglobalaccelProcess, backEndProcess, frontEndProcess;
};

TEST_F(KdePortalTest, TheShortcutGoesWithTheSessionAndTheUsersKeysStayAcrossLaunches) {
    DiveEngineFixture dive;
    AppDelegate delegate(*dive.engine, [](const QUrl &) {});
    {
        LogCapture log;
        Launch first(bus.connect(), delegate);
        // Bound by CreateSession alone, with the preferred trigger, which the desktop describes in its own words.
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.keys.route() == GlobalHotkey::Route::desktopBound; }, 15000))
            << log.lines().join(u'\n').toStdString();
        EXPECT_EQ(first.keys.desktopTrigger(), QStringLiteral("Alt+Shift+F"));
        EXPECT_TRUE(log.contains(QStringLiteral("✅ Desktop shortcut bound: Alt+Shift+F")));
        EXPECT_TRUE(first.keys.sessionHandle().endsWith(QStringLiteral("/halvane")));

        // A key press on the display: kglobalaccel sees it, the portal says Activated, the panel opens.
        ASSERT_TRUE(xvfb.key(QStringLiteral("shift+alt+f")));
        ASSERT_TRUE(panelOpens(delegate));
        delegate.toggleQuickStartWindow();
        ASSERT_FALSE(delegate.quickStartWindow());

        // The user chooses Ctrl+Alt+J in System Settings while the program runs: the portal tells.
        constexpr int ctrl = 0x04000000, alt = 0x08000000, keyJ = 0x4a; // Qt 5's key codes, as kglobalaccel takes
        userSetsKeys(ctrl | alt | keyJ);
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.keys.desktopTrigger() == QStringLiteral("Ctrl+Alt+J"); }, 10000))
            << first.keys.desktopTrigger().toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("⌨️ The desktop's shortcut is now: Ctrl+Alt+J")));
        // The Hotkeys tab's test card and the recorder name the desktop's keys, and where they are changed.
        HotKeySettingsModel model(first.manager, first.permissions);
        ShortcutRecorder recorder(first.manager);
        EXPECT_EQ(model.testText(), QStringLiteral("Press Ctrl+Alt+J"));
        EXPECT_TRUE(recorder.hintText().endsWith(QStringLiteral("KDE's System Settings › Shortcuts.")))
            << recorder.hintText().toStdString();
        // The desktop's keys open the panel, and the log names them.
        log.clear();
        ASSERT_TRUE(xvfb.key(QStringLiteral("ctrl+alt+j")));
        ASSERT_TRUE(panelOpens(delegate));
        EXPECT_TRUE(log.contains(QStringLiteral("🔥 Hotkey detected: Ctrl+Alt+J")))
            << log.lines().join(u'\n').toStdString();
        delegate.toggleQuickStartWindow();

        // Ctrl+Alt+K recorded in Halvane is only offered: KDE keeps the user's keys, and the tab says so.
        recorder.startCapture();
        ASSERT_EQ(recorder.handleKeyPress(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier),
                  ShortcutRecorder::Outcome::saved);
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.keys.route() == GlobalHotkey::Route::desktopBound; }, 15000));
        EXPECT_EQ(first.keys.desktopTrigger(), QStringLiteral("Ctrl+Alt+J"));
        EXPECT_EQ(model.testText(), QStringLiteral("Press Ctrl+Alt+J"));
    } // the program quits: its session closes

    // The next launch (a new name on the bus) finds the user's keys kept, and they work.
    Launch second(bus.connect(), delegate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.keys.route() == GlobalHotkey::Route::desktopBound; }, 15000));
    EXPECT_EQ(second.keys.desktopTrigger(), QStringLiteral("Ctrl+Alt+J"));
    ASSERT_TRUE(xvfb.key(QStringLiteral("ctrl+alt+j")));
    ASSERT_TRUE(panelOpens(delegate));
    EXPECT_EQ(second.manager.chord(), (KeyChord{Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));

    // BindShortcuts was never needed, so System Settings never opened.
    EXPECT_EQ(xdgOpenCalls(), QStringList());
}

} // namespace
