#include "app/app_delegate.h"
#include "app/single_instance.h"
#include "blocking/permissions_manager.h"
#include "hotkey/global_hot_key_manager.h"
#include "platform/linux/portal_global_hotkey.h"
#include "platform/linux/session_type.h"
#include "platform/linux/x11_accessibility.h"
#include "support/dive_engine_fixture.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/private_bus.h"
#include "support/qt_printers.h"
#include "support/start_beside.h"
#include "ui/settings/shortcut_recorder.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFile>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

// At global scope: the D-Bus adaptor finds a slot's argument types by the name the slot declares.
struct BackendShortcut {
    QString id;
    QVariantMap properties;
};

Q_DECLARE_METATYPE(BackendShortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const BackendShortcut &shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, BackendShortcut &shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

// ---- The permission answer per session type ----

TEST(SessionTypeTest, ComesFromTheLoginManagerOrTheWaylandDisplay) {
    struct Case {
        QByteArray xdgSessionType;
        QByteArray waylandDisplay;
        SessionType expected;
    };
    const Case cases[] = {
        {"wayland", "", SessionType::wayland},   {"Wayland", "wayland-0", SessionType::wayland},
        {"x11", "", SessionType::x11},           {"x11", "wayland-0", SessionType::x11}, // X11 session wins
        {"", "wayland-0", SessionType::wayland}, {"", "", SessionType::x11},
        {"tty", "", SessionType::x11},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sessionTypeFrom(c.xdgSessionType, c.waylandDisplay), c.expected)
            << c.xdgSessionType.constData() << " / " << c.waylandDisplay.constData();
}

TEST(SessionTypeTest, XWaylandIsPreferredUnlessTheUserChoseAPlatform) {
    struct Case {
        SessionType session;
        QByteArray display;
        QByteArray qpa;
        QList<QByteArray> arguments;
        bool expected;
    };
    const Case cases[] = {
        {SessionType::wayland, ":0", "", {}, true},
        {SessionType::wayland, "", "", {}, false}, // pure Wayland: Qt's own Wayland windows
        {SessionType::wayland, ":0", "wayland", {}, false},
        {SessionType::wayland, ":0", "", {"-platform", "wayland"}, false},
        {SessionType::wayland, ":0", "", {"--quick-start"}, true},
        {SessionType::x11, ":0", "", {}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(prefersXcbPlatform(c.session, c.display, c.qpa, c.arguments), c.expected)
            << c.display.constData() << " " << c.qpa.constData();
}

// Where Qt would find no display and abort, the start says what is missing instead. An X server counts where it lets
// us in; a Wayland socket where Qt would try Wayland (WAYLAND_DISPLAY, or a Wayland session, unless the start takes
// XWayland). A platform the user chose is Qt's to answer for.
TEST(SessionTypeTest, ADisplayProblemIsToldWhereQtWouldFindNone) {
    QTemporaryDir runtime;
    QFile socket(runtime.filePath("wl-live"));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    const QByteArray dir = QFile::encodeName(runtime.path());
    // Wayland's default socket, found where a Wayland session leaves WAYLAND_DISPLAY unset; and a runtime folder
    // without one.
    QFile defaultSocket(runtime.filePath("wayland-0"));
    ASSERT_TRUE(defaultSocket.open(QIODevice::WriteOnly));
    QTemporaryDir emptyRuntime;
    const QByteArray empty = QFile::encodeName(emptyRuntime.path());
    const QByteArray absolute = QFile::encodeName(runtime.filePath("wl-live"));
    const QByteArray absoluteGone = QFile::encodeName(emptyRuntime.filePath("wl-live"));
    const auto answers = [](const QByteArray &display) { return display == ":0"; };
    const QString none = QStringLiteral("none");
    const QString dead = QStringLiteral("DISPLAY=:9 (no X server answers there, or it does not let this user in)");
    const struct {
        DisplayEnvironment environment;
        QList<QByteArray> arguments;
        std::optional<QString> problem; // "none", or what could not be reached
    } cases[] = {
        {{":0", "", dir, "x11", ""}, {}, std::nullopt},
        {{"", "", dir, "", ""}, {}, none},
        {{"", "", dir, "", "offscreen"}, {}, std::nullopt},
        {{"", "", dir, "", ""}, {"-platform", "offscreen"}, std::nullopt},
        {{":9", "", dir, "x11", ""}, {}, dead},
        {{"", "wl-live", dir, "wayland", ""}, {}, std::nullopt},
        {{"", "wl-live", dir, "", ""}, {}, std::nullopt},
        // No runtime folder to find a socket named without a path in.
        {{"", "wl-live", "", "wayland", ""}, {}, QStringLiteral("WAYLAND_DISPLAY=wl-live (no such Wayland socket)")},
        {{"", "wl-gone", dir, "wayland", ""}, {}, QStringLiteral("WAYLAND_DISPLAY=wl-gone (no such Wayland socket)")},
        // XWayland taken on purpose: the Wayland socket does not help.
        {{":9", "wl-live", dir, "wayland", ""}, {}, dead},
        // An X11 session that still names Wayland: Qt tries it first.
        {{":9", "wl-live", dir, "x11", ""}, {}, std::nullopt},
        {{":9", "wl-gone", dir, "x11", ""}, {}, dead + "; WAYLAND_DISPLAY=wl-gone (no such Wayland socket)"},
        // A Wayland session that names no socket: Qt takes wayland-0 in the runtime folder.
        {{"", "", dir, "wayland", ""}, {}, std::nullopt},
        {{"", "", empty, "wayland", ""}, {}, none},
        {{"", "", "", "wayland", ""}, {}, none},
        // WAYLAND_DISPLAY may name the socket by its full path, wherever the runtime folder is.
        {{"", absolute, empty, "wayland", ""}, {}, std::nullopt},
        {{"", absolute, "", "", ""}, {}, std::nullopt},
        {{"", absoluteGone, dir, "wayland", ""},
         {},
         "WAYLAND_DISPLAY=" + QString::fromLocal8Bit(absoluteGone) + " (no such Wayland socket)"},
    };
    const QString howToReach = QStringLiteral(
        "Start Halvane from a terminal or launcher inside your desktop session (over ssh: ssh -X), or name the "
        "display to use, e.g. DISPLAY=:0 halvane\n");
    for (const auto &c : cases) {
        SCOPED_TRACE((c.environment.display + " " + c.environment.waylandDisplay + " " + c.environment.xdgSessionType)
                         .toStdString());
        std::optional<QString> expected;
        if (c.problem == none)
            expected = "halvane: no display found: DISPLAY and WAYLAND_DISPLAY name none, so Halvane has nowhere to "
                       "open its windows.\n" +
                       howToReach;
        else if (c.problem)
            expected = "halvane: the display named cannot be reached: " + *c.problem + ".\n" + howToReach;
        EXPECT_EQ(displayProblem(c.environment, c.arguments, answers), expected);
    }
}

TEST(WaylandPermissionTest, QuittingAppsIsAllowedOnWaylandWithOrWithoutAnXServer) {
    // ":999" has no X server: on X11 that means no trust, on Wayland nothing depends on it.
    X11Accessibility wayland(QByteArray(":999"), SessionType::wayland);
    EXPECT_TRUE(wayland.isProcessTrusted());
    EXPECT_TRUE(wayland.isProcessTrustedWithPrompt());
    X11Accessibility x11(QByteArray(":999"), SessionType::x11);
    EXPECT_FALSE(x11.isProcessTrusted());

    // The tracker then keeps the stored setup and needs no request, so the permission screens complete at once.
    InMemoryUserDefaults defaults;
    defaults.setValue(PermissionsManager::appSetupCompletedKey, true);
    ManualClock clock;
    ManualScheduler scheduler(clock);
    LogCapture log;
    PermissionsManager permissions(wayland, defaults, scheduler, [] { return nullptr; });
    EXPECT_TRUE(permissions.hasAccessibilityPermission());
    EXPECT_TRUE(permissions.hasCompletedAppSetup());
    permissions.requestAccessibilityPermission();
    EXPECT_TRUE(log.contains(QStringLiteral("✅ Already trusted!")));
    EXPECT_FALSE(permissions.permissionTimer().has_value());
}

// ---- The portal ----

class FakeShortcutsBackend;

// A session of the back end; the portal front end closes it when the program closes its session.
class FakeBackendSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Session")
public:
    FakeBackendSession(QStringList &closed, QString path, QObject *parent)
        : QObject(parent), m_closed(closed), m_path(std::move(path)) {}

public Q_SLOTS:
    void Close() { m_closed << m_path; }

private:
    QStringList &m_closed;
    QString m_path;
};

// Our test back end behind Debian's xdg-desktop-portal: it binds whatever is asked and describes the trigger the way
// a desktop would (or, with `userTrigger`, as if the user had picked another one in the desktop's dialog).
class FakeShortcutsBackend final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    static inline const QString name = QStringLiteral("org.freedesktop.impl.portal.desktop.halvanetest");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

    explicit FakeShortcutsBackend(QDBusConnection bus) : m_bus(std::move(bus)) {}
    uint version() const { return 1; }

    void activate(const QString &session, const QString &id) {
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts"), QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1234) << QVariantMap();
        m_bus.send(signal);
    }

    QStringList sessions;
    QStringList closed;
    QList<QList<BackendShortcut>> binds;
    QString userTrigger;
    QString listedTrigger;
    int lists = 0;
    bool decline = false;

public Q_SLOTS:
    uint CreateSession(const QDBusObjectPath &, const QDBusObjectPath &session, const QString &, const QVariantMap &,
                       QVariantMap &results) {
        sessions << session.path();
        m_bus.registerObject(session.path(), new FakeBackendSession(closed, session.path(), this),
                             QDBusConnection::ExportAllSlots);
        results = {};
        return 0;
    }

    uint BindShortcuts(const QDBusObjectPath &, const QDBusObjectPath &, const QList<BackendShortcut> &shortcuts,
                       const QString &, const QVariantMap &, QVariantMap &results) {
        binds << shortcuts;
        if (decline)
            return 1; // the user cancelled the desktop's dialog
        QList<BackendShortcut> bound;
        for (const BackendShortcut &s : shortcuts) {
            const QString trigger = userTrigger.isEmpty()
                                        ? s.properties.value(QStringLiteral("preferred_trigger")).toString()
                                        : userTrigger;
            bound << BackendShortcut{
                s.id,
                {{QStringLiteral("description"), s.properties.value(QStringLiteral("description"))},
                 {QStringLiteral("trigger_description"), QStringLiteral("Press ") + trigger}}};
        }
        results = {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}};
        return 0;
    }

    uint ListShortcuts(const QDBusObjectPath &, const QDBusObjectPath &, QVariantMap &results) {
        ++lists;
        results = {};
        if (!listedTrigger.isEmpty()) // kept from an earlier launch, as a desktop may keep it
            results = {{QStringLiteral("shortcuts"), QVariant::fromValue(QList<BackendShortcut>{
                                                         {QStringLiteral("quick-start"),
                                                          {{QStringLiteral("trigger_description"), listedTrigger}}}})}};
        return 0;
    }

private:
    QDBusConnection m_bus;
};

// A private bus with Debian's portal front end over our back end. Skipped with the reason when either cannot run.
class PortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        qDBusRegisterMetaType<BackendShortcut>();
        qDBusRegisterMetaType<QList<BackendShortcut>>();
        if (!bus.skipReason.empty())
            GTEST_SKIP() << bus.skipReason;
        client = bus.connect();
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override {
        if (frontEnd.state() != QProcess::NotRunning) {
            frontEnd.kill();
            frontEnd.waitForFinished(2000);
        }
    }

    void startPortal() {
        if (!QFile::exists(frontEndProgram))
            GTEST_SKIP() << "xdg-desktop-portal is not installed (package xdg-desktop-portal)";
        backendBus = bus.connect();
        backend = std::make_unique<FakeShortcutsBackend>(backendBus);
        ASSERT_TRUE(backendBus.registerObject(FakeShortcutsBackend::path, backend.get(),
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(backendBus.registerService(FakeShortcutsBackend::name));
        startFrontEnd();
    }

    // Debian's front end, finding the back end under FakeShortcutsBackend::name through a .portal file.
    void startFrontEnd() {
        const QString program = frontEndProgram;
        if (!QFile::exists(program))
            GTEST_SKIP() << "xdg-desktop-portal is not installed (package xdg-desktop-portal)";
        QFile portal(portals.filePath(QStringLiteral("halvanetest.portal")));
        ASSERT_TRUE(portal.open(QIODevice::WriteOnly));
        portal.write("[portal]\nDBusName=" + FakeShortcutsBackend::name.toUtf8() +
                     "\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts\nUseIn=halvanetest\n");
        portal.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
        env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals.path());
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("halvanetest"));
        frontEnd.setProcessEnvironment(env);
        frontEnd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        frontEnd.start(program, {QStringLiteral("--replace")});
        if (!frontEnd.waitForStarted(5000))
            GTEST_SKIP() << "xdg-desktop-portal did not start: " << frontEnd.errorString().toStdString();
        const bool up = QTest::qWaitFor(
            [&] { return client.interface()->isServiceRegistered(PortalGlobalHotkey::service).value(); }, 15000);
        if (!up)
            GTEST_SKIP() << "xdg-desktop-portal did not come up on the private bus";
    }

    // The hotkey service over the portal, as the application builds it on a Wayland session.
    struct Hotkeys {
        explicit Hotkeys(QDBusConnection bus) : keys(bus) {}
        InMemoryUserDefaults defaults;
        X11Accessibility accessibility{QByteArray(":999"), SessionType::wayland};
        QtScheduler scheduler;
        PortalGlobalHotkey keys;
        GlobalHotKeyManager manager{defaults, accessibility, keys, scheduler};
    };

    bool waitForRoute(const PortalGlobalHotkey &keys, GlobalHotkey::Route route) {
        return QTest::qWaitFor([&] { return keys.route() == route; }, 10000);
    }

    static inline const QString frontEndProgram = QStringLiteral("/usr/libexec/xdg-desktop-portal");
    PrivateBus bus{PrivateBus::noActivation};
    QDBusConnection client{QString()};
    QDBusConnection backendBus{QString()};
    std::unique_ptr<FakeShortcutsBackend> backend;
    QTemporaryDir portals;
    QProcess frontEnd;
    LogCapture log;
};

TEST_F(PortalTest, WithoutAPortalTheRouteSaysSoAndNothingBreaks) {
    PortalGlobalHotkey keys(client);
    EXPECT_TRUE(keys.grab({Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));
    ASSERT_TRUE(waitForRoute(keys, GlobalHotkey::Route::desktopUnavailable));
    // No portal, or one whose desktop has no GlobalShortcuts back end: either way a D-Bus error.
    EXPECT_TRUE(log.anyContains(QStringLiteral("⚠️ Portal CreateSession failed: org.freedesktop.DBus.Error.")))
        << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("⚠️ No desktop portal for global shortcuts: the portal opened no session (response 2)")));
    EXPECT_FALSE(keys.grab({Qt::Key_G, Qt::ControlModifier})); // known missing: no second attempt
    EXPECT_TRUE(keys.desktopTrigger().isEmpty());
}

TEST(PortalTriggerTest, TriggersAreWrittenAsTheShortcutsSpecificationAsks) {
    struct Case {
        KeyChord chord;
        QString expected;
    };
    const Case cases[] = {
        {{Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}, QStringLiteral("ALT+SHIFT+f")},
        {{Qt::Key_K, Qt::MetaModifier}, QStringLiteral("LOGO+k")},
        {{Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier}, QStringLiteral("CTRL+SHIFT+space")},
        {{Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier},
         QStringLiteral("CTRL+ALT+LOGO+Right")},
        {{Qt::Key_1, Qt::ControlModifier}, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PortalGlobalHotkey::triggerFor(c.chord), c.expected) << c.expected.toStdString();
}

TEST_F(PortalTest, BindActivateOpensTheQuickStartPanelAndTheRecorderRebinds) {
    startPortal();
    DiveEngineFixture dive;
    AppDelegate delegate(*dive.engine, [](const QUrl &) {});
    Hotkeys hotkeys(client);
    QObject::connect(&hotkeys.manager, &GlobalHotKeyManager::GlobalHotKeyActivated, &delegate,
                     &AppDelegate::handleHotKeyActivated);
    backend->userTrigger = QStringLiteral("Shift+Alt+F");

    // Bind: one session, one shortcut with the user's shortcut as the preferred trigger; the desktop's trigger shows.
    ASSERT_TRUE(waitForRoute(hotkeys.keys, GlobalHotkey::Route::desktopBound));
    ASSERT_EQ(backend->sessions.size(), 1);
    ASSERT_EQ(backend->binds.size(), 1);
    ASSERT_EQ(backend->binds.at(0).size(), 1);
    EXPECT_EQ(backend->binds.at(0).at(0).id, QStringLiteral("quick-start"));
    EXPECT_EQ(backend->binds.at(0).at(0).properties.value("preferred_trigger").toString(),
              QStringLiteral("ALT+SHIFT+f"));
    EXPECT_EQ(backend->binds.at(0).at(0).properties.value("description").toString(),
              QStringLiteral("Open the Halvane quick start panel"));
    EXPECT_EQ(hotkeys.keys.desktopTrigger(), QStringLiteral("Press Shift+Alt+F"));
    EXPECT_EQ(hotkeys.keys.sessionHandle(), backend->sessions.at(0));
    EXPECT_TRUE(hotkeys.keys.sessionHandle().endsWith(QStringLiteral("/halvane")));

    // Activate: the quick start panel opens.
    backend->activate(backend->sessions.at(0), QStringLiteral("quick-start"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return delegate.quickStartWindow() && delegate.quickStartWindow()->isVisible(); }, 5000));
    // Logged as the keys the desktop binds, in its own words.
    EXPECT_TRUE(dive.log.contains(QStringLiteral("🔥 Hotkey detected: Press Shift+Alt+F")));
    delegate.toggleQuickStartWindow(); // closed again
    ASSERT_FALSE(delegate.quickStartWindow());

    // Another program's shortcut id does nothing.
    backend->activate(backend->sessions.at(0), QStringLiteral("something-else"));
    QTest::qWait(300);
    EXPECT_FALSE(delegate.quickStartWindow());

    // The recorder: while it listens the session is closed; the recorded shortcut binds in a new session.
    backend->userTrigger.clear();
    ShortcutRecorder recorder(hotkeys.manager);
    recorder.startCapture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend->closed == QStringList{backend->sessions.at(0)}; }, 5000));
    EXPECT_EQ(recorder.handleKeyPress(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier),
              ShortcutRecorder::Outcome::saved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend->binds.size() == 2; }, 10000));
    ASSERT_TRUE(waitForRoute(hotkeys.keys, GlobalHotkey::Route::desktopBound));
    ASSERT_EQ(backend->sessions.size(), 2);
    EXPECT_EQ(backend->binds.at(1).at(0).properties.value("preferred_trigger").toString(),
              QStringLiteral("CTRL+SHIFT+k"));
    EXPECT_EQ(hotkeys.keys.desktopTrigger(), QStringLiteral("Press CTRL+SHIFT+k"));

    // One fixed token: the new session has the old one's handle, so the desktop's record of the shortcut stays.
    EXPECT_EQ(backend->sessions.at(1), backend->sessions.at(0));
    backend->activate(backend->sessions.at(1), QStringLiteral("quick-start"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return delegate.quickStartWindow() && delegate.quickStartWindow()->isVisible(); }, 5000));
    EXPECT_EQ(hotkeys.manager.chord(), (KeyChord{Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier}));
    EXPECT_TRUE(dive.log.contains(QStringLiteral("🔥 Hotkey detected: Press CTRL+SHIFT+k")));

    // Switching the hotkey off closes the session: the desktop keeps nothing for us.
    hotkeys.manager.setIsEnabled(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend->closed.size() == 2; }, 5000));
    EXPECT_EQ(backend->closed.at(1), backend->sessions.at(1));
}

TEST_F(PortalTest, ACancelledDialogIsNotPutBackUpUntilTheUserAsksAgain) {
    startPortal();
    backend->decline = true;
    PortalGlobalHotkey keys(client);
    ASSERT_TRUE(keys.grab({Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));
    ASSERT_TRUE(waitForRoute(keys, GlobalHotkey::Route::desktopDeclined));
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ The desktop did not bind the hotkey (response 1)")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend->closed.size() == 1; }, 5000));
    EXPECT_EQ(backend->closed.at(0), backend->sessions.at(0));
    QTest::qWait(300);
    EXPECT_EQ(backend->sessions.size(), 1); // no second dialog by itself
    EXPECT_EQ(keys.sessionHandle(), QString());

    backend->decline = false; // recorded again: asked once more, and taken this time
    ASSERT_TRUE(keys.grab({Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));
    ASSERT_TRUE(waitForRoute(keys, GlobalHotkey::Route::desktopBound));
    EXPECT_EQ(backend->sessions.size(), 2);
    EXPECT_EQ(keys.desktopTrigger(), QStringLiteral("Press ALT+SHIFT+f"));
}

TEST_F(PortalTest, AShortcutTheDesktopAlreadyListsIsNotBoundAgainAndOpensNoDialog) {
    startPortal();
    backend->listedTrigger = QStringLiteral("Ctrl+Alt+J");
    Hotkeys hotkeys(client);
    ASSERT_TRUE(waitForRoute(hotkeys.keys, GlobalHotkey::Route::desktopBound));
    EXPECT_EQ(backend->lists, 1);
    EXPECT_EQ(backend->binds.size(), 0); // BindShortcuts is the desktop's dialog: never asked
    EXPECT_EQ(hotkeys.keys.desktopTrigger(), QStringLiteral("Ctrl+Alt+J"));
    EXPECT_TRUE(log.contains(QStringLiteral("✅ Desktop shortcut bound: Ctrl+Alt+J")));
    QTest::qWait(300);
    EXPECT_EQ(backend->binds.size(), 0);
    EXPECT_EQ(backend->sessions.size(), 1);
}

TEST_F(PortalTest, TwoGrabsBeforeTheFirstAnswerOpenOneSession) {
    startPortal();
    PortalGlobalHotkey keys(client);
    const KeyChord chord{Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier};
    ASSERT_TRUE(keys.grab(chord));
    ASSERT_TRUE(keys.grab(chord)); // the first CreateSession is still out
    ASSERT_TRUE(waitForRoute(keys, GlobalHotkey::Route::desktopBound));
    QTest::qWait(300); // a second session would have been asked for by now
    EXPECT_EQ(backend->sessions.size(), 1);
    EXPECT_EQ(backend->binds.size(), 1);
    EXPECT_TRUE(backend->closed.isEmpty());
    EXPECT_EQ(keys.sessionHandle(), backend->sessions.value(0));
}

// ---- The portal's signals come from the portal ----

class Pings final : public QObject {
    Q_OBJECT
public:
    int count = 0;
public Q_SLOTS:
    void ping() { ++count; }
};

// The project's stand-in back end (tools/portal_backend) behind Debian's front end: it keeps shortcuts per session as
// the portal specification has it, and its extra methods play the desktop's part (Activate, CloseSession).
class PortalTestBackendTest : public PortalTest {
protected:
    void TearDown() override {
        if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished(2000);
        }
        PortalTest::TearDown();
    }

    void startTestBackend() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(QStringLiteral(PORTAL_BACKEND), {FakeShortcutsBackend::name});
        ASSERT_TRUE(tool.waitForStarted(5000)) << tool.errorString().toStdString();
        ASSERT_TRUE(said(QStringLiteral("ready ") + FakeShortcutsBackend::name));
    }

    // Waits until the back end has printed `line` `times` times.
    bool said(const QString &line, int times = 1) {
        return QTest::qWaitFor(
            [&] {
                output += QString::fromUtf8(tool.readAllStandardOutput());
                return output.split(u'\n').count(line) >= times;
            },
            10000);
    }

    void callBackend(const QString &method, const QVariantList &arguments) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(FakeShortcutsBackend::name, FakeShortcutsBackend::path,
                                           QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts"), method);
        call.setArguments(arguments);
        const QDBusMessage reply = client.call(call);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    void activate(const QString &session) {
        callBackend(QStringLiteral("Activate"),
                    {QVariant::fromValue(QDBusObjectPath(session)), PortalGlobalHotkey::shortcutId});
    }

    QProcess tool;
    QString output;
};

TEST_F(PortalTestBackendTest, OnlyTheSessionsPortalIsHeardAndAClosedSessionIsBoundAgain) {
    startTestBackend();
    startFrontEnd();
    if (IsSkipped() || HasFatalFailure())
        return;
    PortalGlobalHotkey keys(client);
    QSignalSpy presses(&keys, &GlobalHotkey::desktopShortcutActivated);
    ASSERT_TRUE(keys.grab({Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));
    ASSERT_TRUE(waitForRoute(keys, GlobalHotkey::Route::desktopBound));
    const QString session = keys.sessionHandle();
    ASSERT_TRUE(session.endsWith(QStringLiteral("/halvane")));
    // Offered with the session; neither its answer nor the list names it, so BindShortcuts binds it.
    EXPECT_TRUE(said(QStringLiteral("offered %1 quick-start ALT+SHIFT+f").arg(session)));
    EXPECT_TRUE(said(QStringLiteral("list ") + session));
    EXPECT_TRUE(said(QStringLiteral("bind %1 quick-start ALT+SHIFT+f").arg(session)));
    EXPECT_EQ(keys.desktopTrigger(), QStringLiteral("ALT+SHIFT+f"));

    // The desktop ends the session: the shortcut is bound again in a new one, under the same handle.
    callBackend(QStringLiteral("CloseSession"), {QVariant::fromValue(QDBusObjectPath(session))});
    ASSERT_TRUE(said(QStringLiteral("bind %1 quick-start ALT+SHIFT+f").arg(session), 2))
        << output.toStdString() << log.lines().join(u'\n').toStdString();
    ASSERT_TRUE(waitForRoute(keys, GlobalHotkey::Route::desktopBound));
    EXPECT_EQ(output.count(QStringLiteral("\nsession ") + session), 2);
    activate(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses.count() == 1; }, 5000));

    // Another session of this same connection: the portal sends its activation here too, and it is not ours.
    QDBusMessage create =
        QDBusMessage::createMethodCall(PortalGlobalHotkey::service, PortalGlobalHotkey::objectPath,
                                       PortalGlobalHotkey::interface, QStringLiteral("CreateSession"));
    create << QVariantMap{{QStringLiteral("handle_token"), QStringLiteral("other_request")},
                          {QStringLiteral("session_handle_token"), QStringLiteral("other")}};
    ASSERT_NE(client.call(create).type(), QDBusMessage::ErrorMessage);
    QString other = session;
    other.replace(QStringLiteral("/halvane"), QStringLiteral("/other"));
    ASSERT_TRUE(said(QStringLiteral("session ") + other));
    activate(other);
    activate(session); // the portal keeps the order: once this press is here, the other one was seen and dropped
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses.count() >= 2; }, 5000));
    EXPECT_EQ(presses.count(), 2);

    // The portal goes away: the session goes with it, and a process that takes the portal's name is not heard.
    frontEnd.kill();
    frontEnd.waitForFinished(3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.sessionHandle().isEmpty(); }, 5000));
    EXPECT_EQ(keys.route(), GlobalHotkey::Route::desktopPending);
    EXPECT_TRUE(keys.portalOwner().isEmpty());
    {
        QDBusConnection impostor = bus.connect();
        ASSERT_TRUE(impostor.registerService(PortalGlobalHotkey::service));
        QDBusMessage forged = QDBusMessage::createSignal(PortalGlobalHotkey::objectPath, PortalGlobalHotkey::interface,
                                                         QStringLiteral("Activated"));
        forged << QVariant::fromValue(QDBusObjectPath(session)) << PortalGlobalHotkey::shortcutId << qulonglong(1)
               << QVariantMap();
        ASSERT_TRUE(impostor.send(forged));
        // Signals from one sender keep their order: once its ping is here, the forged press was seen.
        Pings pings;
        ASSERT_TRUE(client.connect(impostor.baseService(), QStringLiteral("/ping"), QStringLiteral("org.halvane.Test"),
                                   QStringLiteral("Ping"), &pings, SLOT(ping())));
        ASSERT_TRUE(impostor.send(QDBusMessage::createSignal(
            QStringLiteral("/ping"), QStringLiteral("org.halvane.Test"), QStringLiteral("Ping"))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pings.count == 1; }, 5000));
        EXPECT_EQ(presses.count(), 2);
        impostor.unregisterService(PortalGlobalHotkey::service);
    }

    // A portal again: the shortcut is bound with it.
    startFrontEnd();
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(waitForRoute(keys, GlobalHotkey::Route::desktopBound));
    EXPECT_EQ(keys.sessionHandle(), session);
    activate(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses.count() == 3; }, 5000));
}

// ---- The quick start command for desktops without the portal ----

TEST(QuickStartCommandTest, ASecondStartWithTheCommandAsksTheRunningInstanceForThePanel) {
    QTemporaryDir folder;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    SingleInstance first(scheduler, folder.path());
    ASSERT_EQ(first.start({}), SingleInstance::Start::First);
    QSignalSpy quickStart(&first, &SingleInstance::quickStartRequested);
    QSignalSpy urls(&first, &SingleInstance::urlsReceived);

    SingleInstance second(scheduler, folder.path());
    EXPECT_EQ(startBeside(second, {}, true), SingleInstance::Start::Forwarded);
    EXPECT_EQ(quickStart.count(), 1);
    EXPECT_EQ(urls.count(), 0); // not a plain second start: the main window stays where it is

    // A URL in the same start still arrives; a URL can never pose as the command.
    const QUrl callback(QStringLiteral("halvane://auth/callback?code=c&state=s"));
    EXPECT_EQ(startBeside(second, {callback}, true), SingleInstance::Start::Forwarded);
    ASSERT_EQ(urls.count(), 1);
    EXPECT_EQ(quickStart.count(), 2);
    EXPECT_EQ(urls.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{callback});
    EXPECT_EQ(startBeside(second, {QUrl(QStringLiteral("quick-start"))}), SingleInstance::Start::Forwarded);
    ASSERT_EQ(urls.count(), 2);
    EXPECT_EQ(quickStart.count(), 2);
}

} // namespace

#include "wayland_session_test.moc"
