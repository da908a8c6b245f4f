#include "app/app_delegate.h"
#include "app/halvane_app.h"
#include "backend/auth_manager.h"
#include "hotkey/global_hot_key_manager.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Points every per-user location of this process into a fresh folder: settings, data, the runtime folder and a
// session bus that does not exist, so the real app touches nothing of the user's (keyring included).
class PrivateUserDirs {
public:
    PrivateUserDirs() {
        for (const char *name : {"config", "data", "cache", "runtime"})
            QDir(m_root.path()).mkdir(QLatin1String(name));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        set("XDG_CONFIG_HOME", path("config"));
        set("XDG_DATA_HOME", path("data"));
        set("XDG_CACHE_HOME", path("cache"));
        set("XDG_RUNTIME_DIR", path("runtime"));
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

} // namespace
