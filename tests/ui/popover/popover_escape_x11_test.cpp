// The popover on a real X server with a window manager (a private Xvfb with openbox, Qt on xcb): Escape closes it and
// the keyboard goes back to the window that had it before it opened, one of this program's or another program's,
// whatever the window manager would pick by itself. A program of its own, since Qt chooses its platform once.
#include "platform/linux/x11_window_state.h"
#include "support/xvfb_server.h"
#include "ui/common/motion.h"
#include "ui/popover/popover_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace halvane::test {
namespace {

// The desktop the tests run on, set up by main() before the application.
struct Desktop {
    std::unique_ptr<XvfbServer> server;
    QProcess openbox;
    // A client of its own, held all along (Xvfb resets when its last client leaves), that plays another program.
    xcb_connection_t *other = nullptr;
    QString why;

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(other)).data->root; }
    xcb_atom_t atom(const char *name) const {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(other, xcb_intern_atom(other, 0, uint16_t(std::strlen(name)), name), nullptr);
        xcb_atom_t value = XCB_ATOM_NONE;
        if (reply)
            value = reply->atom;
        std::free(reply);
        return value;
    }
    xcb_window_t windowProperty(const char *name) const {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            other, xcb_get_property(other, 0, root(), atom(name), XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t value = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            value = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    }
    bool windowManagerRunning() const { return windowProperty("_NET_SUPPORTING_WM_CHECK") != 0; }
    xcb_window_t activeWindow() const { return windowProperty("_NET_ACTIVE_WINDOW"); }

    // Keys pressed in `window` of the other program so far. Its events are read for all of its windows at once, so
    // that counting one window's keys loses none of another's.
    int keysTo(xcb_window_t window) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(other)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                ++keys[reinterpret_cast<xcb_key_press_event_t *>(event)->event];
            std::free(event);
        }
        return keys[window];
    }
    std::map<xcb_window_t, int> keys;
};

Desktop &desktop() {
    static Desktop d;
    return d;
}

// Sets up Xvfb and openbox; says why not when it cannot.
bool startDesktop() {
    Desktop &d = desktop();
    for (const char *tool : {"openbox", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            d.why = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
            return false;
        }
    d.server = std::make_unique<XvfbServer>(QStringLiteral("1280x800"));
    if (d.server->display().isEmpty()) {
        d.why = d.server->why();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        d.other = xcb_connect(d.server->display().constData(), nullptr);
        if (!xcb_connection_has_error(d.other))
            break;
        xcb_disconnect(d.other);
        d.other = nullptr;
        QThread::msleep(50);
    }
    if (!d.other) {
        d.why = QStringLiteral("no connection to the X server");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(d.server->display()));
    d.openbox.setProcessEnvironment(env);
    d.openbox.start(QStringLiteral("openbox"), {});
    waited.restart();
    while (waited.elapsed() < 20000 && !d.windowManagerRunning())
        QThread::msleep(50);
    if (!d.windowManagerRunning()) {
        d.why = QStringLiteral("openbox did not start");
        return false;
    }
    return true;
}

void stopDesktop() {
    Desktop &d = desktop();
    if (d.openbox.state() != QProcess::NotRunning) {
        d.openbox.terminate();
        if (!d.openbox.waitForFinished(5000))
            d.openbox.kill();
        d.openbox.waitForFinished(2000);
    }
    if (d.other)
        xcb_disconnect(d.other);
    d.other = nullptr;
}

// A top-level window of another program (a terminal, a chat), which takes the keyboard when the window manager gives
// it, on the desktop's own connection.
class OtherProgramsWindow {
public:
    explicit OtherProgramsWindow(const char *title) : m_id(xcb_generate_id(desktop().other)) {
        xcb_connection_t *c = desktop().other;
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_id, desktop().root(), 200, 200, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(std::strlen(title)), title);
        const uint32_t hints[9] = {1, 1}; // WM_HINTS: input, true
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
        xcb_map_window(c, m_id);
        xcb_flush(c);
    }
    ~OtherProgramsWindow() {
        xcb_destroy_window(desktop().other, m_id);
        xcb_flush(desktop().other);
    }
    OtherProgramsWindow(const OtherProgramsWindow &) = delete;
    OtherProgramsWindow &operator=(const OtherProgramsWindow &) = delete;

    xcb_window_t id() const { return m_id; }
    // Asks the window manager, as a pager would, until it has the window mapped and active.
    bool becomeActive() const {
        Desktop &d = desktop();
        return QTest::qWaitFor(
            [&] {
                xcb_client_message_event_t message{};
                message.response_type = XCB_CLIENT_MESSAGE;
                message.format = 32;
                message.window = m_id;
                message.type = d.atom("_NET_ACTIVE_WINDOW");
                message.data.data32[0] = 2;
                xcb_send_event(d.other, 0, d.root(),
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char *>(&message));
                xcb_flush(d.other);
                return d.activeWindow() == m_id;
            },
            10000);
    }
    int keys() const { return desktop().keysTo(m_id); }

private:
    xcb_window_t m_id;
};

// Keys and the pointer as a user gives them (xdotool through XTEST).
bool xdotool(const QStringList &arguments) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(desktop().server->display()));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

class PopoverEscape : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << desktop().why.toStdString();
        // The pointer over no window: a key goes where the keyboard focus is, not to the window under the pointer.
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("790")}));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        m_popoverField = new QLineEdit(content);
        column->addWidget(m_popoverField);
        content->setFixedSize(300, 200);
        m_popover = std::make_unique<PopoverWindow>(content);
    }

    // Opens the popover under an icon at the top right and checks that it holds the keyboard: a typed key lands in it.
    void openPopoverAndTypeIntoIt() {
        m_popover->showUnder(QRect(1200, 0, 24, 24));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_popover.get(), 10000));
        m_popoverField->setFocus();
        m_popoverField->clear();
        ASSERT_TRUE(desktop().server->key(QStringLiteral("p")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_popoverField->text() == QLatin1String("p"); }, 10000))
            << "the open popover did not take the keyboard";
    }

    void pressEscapeOnThePopover() {
        ASSERT_TRUE(desktop().server->key(QStringLiteral("Escape")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_popover->isVisible(); }, 10000));
    }

    Motion::ImmediateScope m_immediate;
    std::unique_ptr<PopoverWindow> m_popover;
    QLineEdit *m_popoverField = nullptr;
};

// A window of this program had the keyboard (Settings): Escape gives it back there, and the next key is typed there.
TEST_F(PopoverEscape, TheKeyboardGoesBackToThisProgramsWindowThatHadIt) {
    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Settings"));
    auto *settingsField = new QLineEdit(&settings);
    settings.setGeometry(100, 100, 400, 200);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings, 10000));
    settingsField->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop().activeWindow() == settings.winId(); }, 10000));

    openPopoverAndTypeIntoIt();
    pressEscapeOnThePopover();

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return desktop().activeWindow() == settings.winId() && QApplication::activeWindow() == &settings; },
        10000))
        << "active: " << desktop().activeWindow() << ", Settings " << settings.winId();
    ASSERT_TRUE(desktop().server->key(QStringLiteral("k")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return settingsField->text() == QLatin1String("k"); }, 10000))
        << "typed into Settings: \"" << settingsField->text().toStdString() << "\"";
    EXPECT_EQ(m_popoverField->text(), QStringLiteral("p"));
}

// Another program's window (a terminal, say) had the keyboard: Escape gives it back there, and the next key is that
// program's.
TEST_F(PopoverEscape, TheKeyboardGoesBackToAnotherProgramsWindowThatHadIt) {
    const OtherProgramsWindow terminal("Terminal");
    ASSERT_TRUE(terminal.becomeActive());

    openPopoverAndTypeIntoIt();
    EXPECT_EQ(terminal.keys(), 0) << "the key typed into the popover reached the terminal";
    pressEscapeOnThePopover();
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop().activeWindow() == terminal.id(); }, 10000))
        << "active: " << desktop().activeWindow() << ", the terminal " << terminal.id();
    ASSERT_TRUE(desktop().server->key(QStringLiteral("k")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminal.keys() > 0; }, 10000)) << "the terminal got no key after Escape";
    EXPECT_EQ(m_popoverField->text(), QStringLiteral("p"));
}

// Another program's window comes forward while the popover is open (a chat that a message brings up) and the window
// manager gives it the focus; the popover, holding the keyboard, stays open. Escape gives the keyboard back to the
// window that had it when the popover opened, where the window manager, left alone, would keep it on the chat. (Over
// a window of this program the popover would not stay open: the program losing the focus closes its popups.)
TEST_F(PopoverEscape, TheKeyboardGoesBackToTheWindowThatHadItNotToOneThatCameForwardMeanwhile) {
    const OtherProgramsWindow terminal("Terminal");
    ASSERT_TRUE(terminal.becomeActive());

    openPopoverAndTypeIntoIt();
    const OtherProgramsWindow chat("Chat");
    ASSERT_TRUE(chat.becomeActive()) << "active: " << desktop().activeWindow() << ", the chat " << chat.id();
    ASSERT_TRUE(desktop().server->key(QStringLiteral("q")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_popoverField->text() == QLatin1String("pq"); }, 10000))
        << "the open popover lost the keyboard to the chat: \"" << m_popoverField->text().toStdString() << "\"";
    pressEscapeOnThePopover();

    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop().activeWindow() == terminal.id(); }, 10000))
        << "active: " << desktop().activeWindow() << ", the chat " << chat.id() << ", the terminal " << terminal.id();
    ASSERT_TRUE(desktop().server->key(QStringLiteral("k")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminal.keys() > 0; }, 10000)) << "the terminal got no key after Escape";
    EXPECT_EQ(chat.keys(), 0) << "a key reached the chat";
    EXPECT_EQ(m_popoverField->text(), QStringLiteral("pq"));
}

} // namespace
} // namespace halvane::test

int main(int argc, char **argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    // Listing the cases needs no desktop.
    const bool onX11 = !listing && halvane::test::startDesktop();
    if (onX11) {
        qputenv("DISPLAY", halvane::test::desktop().server->display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleMock(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    halvane::test::stopDesktop();
    return status;
}
