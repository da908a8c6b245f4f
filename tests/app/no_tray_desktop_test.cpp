// The real `halvane` on a desktop that shows no tray at all (a private Xvfb with openbox, no tray host, no session
// bus), driven from outside as a person would: the window manager's close, a click on the timer, `halvane` started
// again. The app runs in a PID namespace of its own, so a dive quits nothing of this machine's.
#include "support/xvfb_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace halvane::test;

namespace {

// What the window manager knows of one window, read over a connection of the test's own.
class X11Peek {
public:
    explicit X11Peek(const QByteArray &display) : m_c(xcb_connect(display.constData(), nullptr)) {}
    ~X11Peek() { xcb_disconnect(m_c); }

    // ICCCM WM_STATE: 1 normal, 3 iconic; none when the window manager does not manage the window (unmapped).
    std::optional<quint32> wmState(quint32 window) {
        const xcb_atom_t state = atom("WM_STATE");
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, state, state, 0, 2), nullptr);
        std::optional<quint32> value;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            value = *static_cast<const quint32 *>(xcb_get_property_value(reply));
        if (value == 0u)
            value.reset(); // withdrawn

        std::free(reply);
        return value;
    }

    bool ok() const { return !xcb_connection_has_error(m_c); }

    // Mapped and on screen (not withdrawn, not unmapped for minimising).
    bool viewable(quint32 window) {
        xcb_get_window_attributes_reply_t *reply =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }

    // What a window manager's close button sends the program itself (ICCCM WM_DELETE_WINDOW), for a display that
    // has no window manager to ask.
    void sendDelete(quint32 window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        xcb_flush(m_c);
    }

    // An EWMH window manager has announced itself on the root window.
    bool windowManagerRunning() {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool running = reply && xcb_get_property_value_length(reply) == 4;
        std::free(reply);
        return running;
    }

    int height(quint32 window) {
        xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr);
        const int h = reply ? reply->height : 0;
        std::free(reply);
        return h;
    }

    // What a taskbar's or a title bar's close does: asks the window manager, which asks the program.
    void requestClose(quint32 window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_CLOSE_WINDOW");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = 2; // from a pager or taskbar, on the user's behalf
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        xcb_send_event(m_c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(m_c);
    }

private:
    xcb_atom_t atom(const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    xcb_connection_t *m_c;
};

class NoTrayDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (m_server.display().isEmpty())
            GTEST_SKIP() << m_server.why().toStdString();
        for (const char *tool : {"xdotool", "openbox", "unshare", "nsenter"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        // A namespace of its own needs the right to make one (root, as CI runs).
        if (QProcess::execute(QStringLiteral("unshare"), {"--pid", "--fork", "--mount-proc", "true"}) != 0)
            GTEST_SKIP() << "no PID namespace may be made here (needs root)";

        for (const char *name : {"config/halvane", "data", "runtime", "home"})
            QDir(m_root.path()).mkpath(QLatin1String(name));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The hotkey's panel starts a manual dive, which needs no account.
        QFile defaults(path("config/halvane/defaults.json"));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"format": 1, "values": {"hotKeyUseAIByDefault": {"type": "bool", "value": false}}})");
        defaults.close();

        m_env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "SESSION_MANAGER"})
            m_env.remove(QLatin1String(name));
        m_env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.display()));
        m_env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        m_env.insert(QStringLiteral("HOME"), path("home"));
        // No session bus: no status-notifier host, no keyring, nothing of the user's.
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + path("runtime/no-bus"));

        // One connection held for the whole test: Xvfb resets itself whenever its last client leaves, and a program
        // that connects during the reset is turned away.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                m_x = std::make_unique<X11Peek>(m_server.display());
                return m_x->ok();
            },
            10000));
        m_openbox.setProcessEnvironment(m_env);
        m_openbox.setProcessChannelMode(QProcess::MergedChannels);
        m_openbox.start(QStringLiteral("openbox"), {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_x->windowManagerRunning(); }, 10000))
            << m_server.display().constData() << ": " << m_openbox.readAll().toStdString();
    }

    void TearDown() override {
        for (QProcess *p : {m_app.get(), &m_openbox}) {
            if (!p || p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(2000);
        }
    }

    QString path(const QString &relative) const { return m_root.filePath(relative); }

    // The app, alone in a new PID namespace.
    void startApp() {
        m_app = std::make_unique<QProcess>();
        m_app->setProcessEnvironment(m_env);
        m_app->setProcessChannelMode(QProcess::MergedChannels);
        m_app->start(QStringLiteral("unshare"),
                     {"--pid", "--fork", "--mount-proc", "--kill-child", QStringLiteral(HALVANE_PROGRAM)});
        ASSERT_TRUE(m_app->waitForStarted(5000));
    }

    // `halvane` started again by the user, inside the app's namespace (where its blocker can see it).
    int startAgain(const QStringList &arguments = {}) {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(m_app->processId()));
        if (!children.open(QIODevice::ReadOnly))
            return -1;
        const QString appPid = QString::fromLatin1(children.readAll()).trimmed().section(u' ', 0, 0);
        QProcess again;
        again.setProcessEnvironment(m_env);
        again.start(QStringLiteral("nsenter"),
                    QStringList{"-t", appPid, "-p", "-m", QStringLiteral(HALVANE_PROGRAM)} + arguments);
        if (!again.waitForFinished(10000))
            return -1;
        return again.exitCode();
    }

    // A person takes a moment before a window that just appeared is closed; a close request in the very instant the
    // window manager maps it may be lost on the way.
    static void settle() { QTest::qWait(1000); }

    // waitForFinished() answers false for a program that already ended.
    bool waitForExit(int ms) {
        return QTest::qWaitFor([&] { return m_app->state() == QProcess::NotRunning; }, ms);
    }

    QString log() {
        m_log += QString::fromUtf8(m_app->readAll());
        return m_log;
    }
    bool waitForLog(const QString &line, int ms = 10000) {
        return QTest::qWaitFor([&] { return log().contains(line); }, ms);
    }

    // The windows of that title the window manager shows (normal) or holds minimised (iconic).
    QList<quint32> managedWindows(const QString &title) {
        QProcess search;
        search.setProcessEnvironment(m_env);
        search.start(QStringLiteral("xdotool"),
                     {"search", "--name", QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
        search.waitForFinished(5000);
        QList<quint32> windows;
        for (const QByteArray &id : search.readAllStandardOutput().split('\n'))
            if (!id.trimmed().isEmpty() && m_x->wmState(id.trimmed().toUInt()))
                windows << id.trimmed().toUInt();
        return windows;
    }
    std::optional<quint32> waitForWindow(const QString &title, quint32 state, int ms = 30000) {
        std::optional<quint32> found;
        (void)QTest::qWaitFor(
            [&] {
                for (quint32 w : managedWindows(title))
                    if (m_x->wmState(w) == state)
                        found = w;
                return found.has_value();
            },
            ms);
        return found;
    }

    // For a failure's message: the program's log and the windows of the display.
    std::string report() {
        QProcess tree;
        tree.setProcessEnvironment(m_env);
        tree.start(QStringLiteral("xwininfo"), {"-root", "-tree"});
        tree.waitForFinished(5000);
        return (log() + QString::fromUtf8(tree.readAllStandardOutput())).toStdString();
    }

    bool xdotool(const QStringList &arguments) {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral("xdotool"), arguments);
        return p.waitForFinished(5000) && p.exitCode() == 0;
    }

    static constexpr quint32 normal = 1;
    static constexpr quint32 iconic = 3;

    XvfbServer m_server{QStringLiteral("1280x800")};
    std::unique_ptr<X11Peek> m_x;
    QTemporaryDir m_root;
    QProcessEnvironment m_env;
    QProcess m_openbox;
    std::unique_ptr<QProcess> m_app;
    QString m_log;
};

TEST_F(NoTrayDesktopTest, ClosingTheMainWindowWithNoDiveQuits) {
    startApp();
    ASSERT_TRUE(waitForLog(QStringLiteral("⚠️ No system tray here: the main window stays reachable instead")))
        << log().toStdString();
    const std::optional<quint32> window = waitForWindow(QStringLiteral("Halvane"), normal);
    ASSERT_TRUE(window.has_value()) << report();

    settle();
    m_x->requestClose(*window);
    ASSERT_TRUE(waitForExit(10000)) << log().toStdString();
    EXPECT_EQ(m_app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_app->exitCode(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("👋 Quitting Halvane"))) << log().toStdString();
}

TEST_F(NoTrayDesktopTest, InADiveCloseMinimisesAndStartingHalvaneAgainBringsTheDiveBack) {
    startApp();
    const std::optional<quint32> window = waitForWindow(QStringLiteral("Halvane"), normal);
    ASSERT_TRUE(window.has_value()) << report();
    X11Peek &x = *m_x;
    EXPECT_EQ(x.height(*window), 560); // signed out: the sign-in screen
    settle();

    // The quick start panel, from the desktop's own keyboard shortcut or the desktop entry's action.
    ASSERT_EQ(startAgain({"--quick-start"}), 0);
    ASSERT_TRUE(waitForWindow(QStringLiteral("Quick Focus"), normal).has_value()) << log().toStdString();
    QTest::qWait(500); // the panel takes the focus once it is shown
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "Write the report"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(waitForLog(QStringLiteral("✅ Submerged! Focus mode active."))) << log().toStdString();
    const std::optional<quint32> timer = waitForWindow(QStringLiteral("Halvane Timer"), normal);
    ASSERT_TRUE(timer.has_value());
    // The dive comes through the sign-in gate.
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.height(*window) == 680; }, 5000)) << x.height(*window);

    // Closed during the dive: minimised, the timer stays.
    settle();
    x.requestClose(*window);
    ASSERT_TRUE(waitForWindow(QStringLiteral("Halvane"), iconic).has_value()) << log().toStdString();
    EXPECT_EQ(x.wmState(*timer), normal);
    EXPECT_EQ(m_app->state(), QProcess::Running);
    EXPECT_TRUE(
        waitForLog(QStringLiteral("🌊 The dive goes on: the main window is minimised and the timer stays"), 2000))
        << log().toStdString();

    // The timer hidden with its own button (top right of the 120 × 190 panel): nothing of the dive is on screen.
    {
        QProcess where;
        where.setProcessEnvironment(m_env);
        where.start(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", QString::number(*timer)});
        where.waitForFinished(5000);
        const QString out = QString::fromLatin1(where.readAllStandardOutput());
        const int tx = QRegularExpression(QStringLiteral("X=(\\d+)")).match(out).captured(1).toInt();
        const int ty = QRegularExpression(QStringLiteral("Y=(\\d+)")).match(out).captured(1).toInt();
        ASSERT_TRUE(xdotool({"mousemove", QString::number(tx + 100), QString::number(ty + 13), "click", "1"}));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return managedWindows(QStringLiteral("Halvane Timer")).isEmpty(); }, 5000));

    // `halvane` again: the timer and the main window, on the dive's screen.
    ASSERT_EQ(startAgain(), 0);
    ASSERT_TRUE(waitForWindow(QStringLiteral("Halvane Timer"), normal).has_value()) << log().toStdString();
    ASSERT_TRUE(waitForWindow(QStringLiteral("Halvane"), normal).has_value()) << log().toStdString();
    EXPECT_EQ(x.height(*window), 680);
    EXPECT_EQ(m_app->state(), QProcess::Running);
}

} // namespace

namespace {

// weston's window manager for X clients, like a display with none, ignores a request to minimise: the main window,
// closed during a dive, is hidden instead of staying in the way, and `halvane` brings it back.
TEST_F(NoTrayDesktopTest, WhereTheWindowManagerDoesNotMinimiseTheClosedWindowIsHidden) {
    startApp();
    const std::optional<quint32> window = waitForWindow(QStringLiteral("Halvane"), normal);
    ASSERT_TRUE(window.has_value()) << report();
    settle();
    ASSERT_EQ(startAgain({"--quick-start"}), 0);
    ASSERT_TRUE(waitForWindow(QStringLiteral("Quick Focus"), normal).has_value()) << log().toStdString();
    QTest::qWait(500);
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "Write the report"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(waitForLog(QStringLiteral("✅ Submerged! Focus mode active."))) << log().toStdString();

    // The window manager goes; what is left answers a minimise request with nothing, as weston's does.
    // On a busy machine openbox may take longer over its orderly exit than the test waits: what matters is that it
    // is gone.
    m_openbox.terminate();
    if (!m_openbox.waitForFinished(5000)) {
        m_openbox.kill();
        ASSERT_TRUE(m_openbox.waitForFinished(5000)) << m_openbox.readAll().toStdString();
    }
    settle();
    X11Peek &x = *m_x;
    ASSERT_TRUE(x.viewable(*window));
    x.sendDelete(*window);
    ASSERT_TRUE(waitForLog(QStringLiteral("🌊 The dive goes on: the main window is minimised and the timer stays")))
        << log().toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("🌊 The window manager left the main window on screen: it is hidden instead")))
        << log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !x.viewable(*window); }, 5000));
    EXPECT_EQ(m_app->state(), QProcess::Running);

    // `halvane` again: the main window is back on screen.
    ASSERT_EQ(startAgain(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.viewable(*window); }, 10000)) << log().toStdString();
}

} // namespace
