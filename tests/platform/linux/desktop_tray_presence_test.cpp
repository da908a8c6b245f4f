// The tray as Qt's icon meets it: Debian's trayer on a private Xvfb server (XEmbed), and a status-notifier watcher
// of our own on a private session bus.
#include "platform/linux/desktop_tray_presence.h"
#include "support/private_bus.h"
#include "support/xvfb_server.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

using Kind = DesktopTrayPresence::Kind;

// KDE's watcher as a panel registers it: whether a host shows the icons, and the two signals of a host coming and
// going.
class FakeStatusNotifierWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
public:
    bool isHostRegistered() const { return host; }
    void setHost(bool registered) {
        host = registered;
        if (registered)
            Q_EMIT StatusNotifierHostRegistered();
        else
            Q_EMIT StatusNotifierHostUnregistered();
    }
    bool host = false;

Q_SIGNALS:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();
};

// A panel on the bus: it owns the watcher's name while it runs. Its watcher answers from a thread of its own, as
// another process would, since the first question is asked with the main thread waiting.
struct Panel {
    Panel(PrivateBus &bus, bool host) : connection(bus.connect()) {
        watcher.host = host;
        thread.start();
        watcher.moveToThread(&thread);
        connection.registerObject(DesktopTrayPresence::watcherPath, &watcher,
                                  QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals);
        connection.registerService(DesktopTrayPresence::watcherService);
    }
    ~Panel() {
        connection.unregisterService(DesktopTrayPresence::watcherService);
        connection.unregisterObject(DesktopTrayPresence::watcherPath);
        thread.quit();
        thread.wait();
    }
    QDBusConnection connection;
    QThread thread;
    FakeStatusNotifierWatcher watcher;
};

QProcess *startTrayer(const QByteArray &display) {
    auto *trayer = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    trayer->setProcessEnvironment(env);
    trayer->start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request"});
    return trayer;
}

TEST(DesktopTrayPresenceTest, FollowsAnXEmbedTrayThatComesAndGoes) {
    XvfbServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << server.why().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        GTEST_SKIP() << "trayer is not installed";

    DesktopTrayPresence presence(QDBusConnection(QString()), server.display());
    EXPECT_EQ(presence.kind(), Kind::xembed);
    EXPECT_FALSE(presence.isShown());
    QSignalSpy changes(&presence, &TrayPresence::shownChanged);

    std::unique_ptr<QProcess> trayer(startTrayer(server.display()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 1; }, 5000));
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_TRUE(presence.isShown());
    // Another start meets the tray that is there.
    EXPECT_TRUE(DesktopTrayPresence(QDBusConnection(QString()), server.display()).isShown());

    trayer->kill();
    trayer->waitForFinished(3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 2; }, 5000));
    EXPECT_FALSE(changes.at(1).at(0).toBool());
    EXPECT_FALSE(presence.isShown());

    // A tray that comes back is followed again.
    trayer.reset(startTrayer(server.display()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 3; }, 5000));
    EXPECT_TRUE(presence.isShown());
    trayer->kill();
    trayer->waitForFinished(3000);
}

TEST(DesktopTrayPresenceTest, FollowsTheStatusNotifierHostQtPickedAtStart) {
    PrivateBus bus;
    if (!bus.skipReason.empty())
        GTEST_SKIP() << bus.skipReason;
    QDBusConnection app = bus.connect();

    auto panel = std::make_unique<Panel>(bus, true);
    DesktopTrayPresence presence(app, QByteArray());
    EXPECT_EQ(presence.kind(), Kind::statusNotifier);
    EXPECT_TRUE(presence.isShown());
    QSignalSpy changes(&presence, &TrayPresence::shownChanged);

    panel->watcher.setHost(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 1; }, 5000));
    EXPECT_FALSE(presence.isShown());
    panel->watcher.setHost(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 2; }, 5000));
    EXPECT_TRUE(presence.isShown());

    // The panel quits: its watcher's name goes, and the icons with it; a new panel with a host brings them back.
    panel.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 3; }, 5000));
    EXPECT_FALSE(presence.isShown());
    panel = std::make_unique<Panel>(bus, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 4; }, 5000));
    EXPECT_TRUE(presence.isShown());
}

TEST(DesktopTrayPresenceTest, AHostThatComesAfterQtChoseXEmbedShowsNoIcon) {
    PrivateBus bus;
    if (!bus.skipReason.empty())
        GTEST_SKIP() << bus.skipReason;
    DesktopTrayPresence presence(bus.connect(), QByteArray());
    EXPECT_EQ(presence.kind(), Kind::xembed);
    QSignalSpy changes(&presence, &TrayPresence::shownChanged);
    Panel panel(bus, true);
    QTest::qWait(300);
    EXPECT_TRUE(presence.hasStatusNotifierHost());
    EXPECT_FALSE(presence.isShown());
    EXPECT_TRUE(changes.isEmpty());
}

} // namespace

#include "desktop_tray_presence_test.moc"
