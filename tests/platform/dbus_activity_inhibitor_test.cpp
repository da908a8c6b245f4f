#include "platform/linux/dbus_activity_inhibitor.h"

#include "support/log_capture.h"
#include "support/private_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace halvane;
using namespace halvane::test;

namespace {

const QString reason = "Focus session active - monitoring and blocking distractions";

// Stands in for a desktop's screen saver service.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;

public slots:
    uint Inhibit(const QString &application, const QString &why) {
        calls << QStringLiteral("Inhibit %1: %2").arg(application, why);
        return 42;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

// Stands in for systemd-logind: hands out the write end of a pipe as the lock, so a test can see it released; each
// lock is a pipe of its own.
class FakeLogin1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    FakeLogin1() { newPipe(); }
    ~FakeLogin1() override { closePipe(); }
    void newPipe() {
        closePipe();
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            readEnd = fds[0];
            writeEnd = fds[1];
        }
    }
    void closePipe() {
        if (readEnd >= 0)
            ::close(readEnd);
        if (writeEnd >= 0)
            ::close(writeEnd);
        readEnd = writeEnd = -1;
    }
    // True once every copy of the write end is closed.
    bool released() const {
        pollfd p{readEnd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }

    QStringList calls;
    int readEnd = -1;
    int writeEnd = -1;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode) {
        calls << QStringList{what, who, why, mode}.join('|');
        if (writeEnd < 0)
            newPipe();
        QDBusUnixFileDescriptor lock(writeEnd); // a duplicate travels; ours is closed below
        ::close(writeEnd);
        writeEnd = -1;
        return lock;
    }
};

// Tests that need a bus of their own; skipped with the reason when no bus daemon can run here.
class DBusInhibitorOnPrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.skipReason.empty())
            GTEST_SKIP() << bus.skipReason;
    }
    // Puts `object` on the bus under the well-known name of the service it stands in for.
    void serve(const QString &name, const QString &path, QObject *object) {
        QDBusConnection service = bus.connect();
        ASSERT_TRUE(service.registerObject(path, object, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(name));
    }

    PrivateBus bus;
    LogCapture log;
};

bool settle(const DBusActivityInhibitor &inhibitor) {
    return QTest::qWaitFor([&] { return !inhibitor.isRequestPending(); }, 5000);
}

TEST(DBusActivityInhibitorTest, WithoutAnyBusItLogsOnceAndCarriesOn) {
    LogCapture log;
    const QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/halvane-bus", "halvane-none");
    DBusActivityInhibitor inhibitor(none, none);
    for (int dive = 0; dive < 2; ++dive) {
        inhibitor.begin(reason);
        EXPECT_TRUE(inhibitor.isActive());
        EXPECT_FALSE(inhibitor.isHeld());
        EXPECT_FALSE(inhibitor.isRequestPending());
        inhibitor.end();
        EXPECT_FALSE(inhibitor.isActive());
    }
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith("⚠️ Could not keep the system awake: org.freedesktop.DBus.Error."));
    QDBusConnection::disconnectFromBus("halvane-none");
}

TEST_F(DBusInhibitorOnPrivateBus, NoServiceOnTheBusLogsServiceUnknownOnce) {
    QDBusConnection connection = bus.connect();
    ASSERT_TRUE(connection.isConnected());
    DBusActivityInhibitor inhibitor(connection, connection);
    for (int dive = 0; dive < 2; ++dive) {
        inhibitor.begin(reason);
        ASSERT_TRUE(settle(inhibitor));
        EXPECT_FALSE(inhibitor.isHeld());
        inhibitor.end();
    }
    EXPECT_EQ(log.lines(),
              QStringList{"⚠️ Could not keep the system awake: org.freedesktop.DBus.Error.ServiceUnknown "
                          "(screen saver), org.freedesktop.DBus.Error.ServiceUnknown (login1)"});
}

TEST_F(DBusInhibitorOnPrivateBus, ScreenSaverInhibitionIsHeldForTheDiveAndReleasedWithItsCookie) {
    FakeScreenSaver screenSaver;
    ASSERT_NO_FATAL_FAILURE(serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", &screenSaver));

    // The screen saver answers: the system bus is never connected.
    int systemBusAsked = 0;
    DBusActivityInhibitor inhibitor(bus.connect(), [&] {
        ++systemBusAsked;
        return bus.connect();
    });
    inhibitor.begin(reason);
    inhibitor.begin(reason); // already active: no second request
    ASSERT_TRUE(settle(inhibitor));
    EXPECT_TRUE(inhibitor.isHeld());
    inhibitor.end();
    EXPECT_FALSE(inhibitor.isHeld());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenSaver.calls.size() == 2; }, 5000));
    EXPECT_EQ(screenSaver.calls, (QStringList{"Inhibit Halvane: " + reason, "UnInhibit 42"}));

    // Ended before the answer came: the cookie that arrives late is handed straight back.
    screenSaver.calls.clear();
    inhibitor.begin(reason);
    inhibitor.end();
    ASSERT_TRUE(settle(inhibitor));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenSaver.calls.size() == 2; }, 5000));
    EXPECT_EQ(screenSaver.calls.last(), "UnInhibit 42");
    EXPECT_FALSE(inhibitor.isHeld());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(systemBusAsked, 0);
}

TEST_F(DBusInhibitorOnPrivateBus, FallsBackToALogin1IdleLockAndKeepsItsDescriptorUntilTheEnd) {
    FakeLogin1 login1;
    ASSERT_GE(login1.readEnd, 0);
    ASSERT_NO_FATAL_FAILURE(serve("org.freedesktop.login1", "/org/freedesktop/login1", &login1));

    // The system bus is connected when the screen saver first fails, and kept for the dives after.
    int systemBusAsked = 0;
    DBusActivityInhibitor inhibitor(bus.connect(), [&] {
        ++systemBusAsked;
        return bus.connect();
    });
    EXPECT_EQ(systemBusAsked, 0);
    inhibitor.begin(reason);
    ASSERT_TRUE(settle(inhibitor));
    EXPECT_TRUE(inhibitor.isHeld());
    EXPECT_EQ(login1.calls, QStringList{"idle|Halvane|" + reason + "|block"});
    QTest::qWait(50);
    EXPECT_FALSE(login1.released());

    inhibitor.end();
    EXPECT_TRUE(QTest::qWaitFor([&] { return login1.released(); }, 5000));
    EXPECT_TRUE(log.lines().isEmpty());

    // The next dive asks login1 again over the same connection.
    inhibitor.begin(reason);
    ASSERT_TRUE(settle(inhibitor));
    EXPECT_TRUE(inhibitor.isHeld());
    EXPECT_EQ(login1.calls.size(), 2);
    inhibitor.end();
    EXPECT_TRUE(QTest::qWaitFor([&] { return login1.released(); }, 5000));
    EXPECT_EQ(systemBusAsked, 1);
}

} // namespace

#include "dbus_activity_inhibitor_test.moc"
