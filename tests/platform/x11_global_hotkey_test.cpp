// The X11 parts on a private Xvfb server, through their own xcb connections (the tests run on Qt's offscreen
// platform).
#include "hotkey/global_hot_key_manager.h"
#include "platform/linux/x11_accessibility.h"
#include "platform/linux/x11_global_hotkey.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/xvfb_server.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Each test gets its own Xvfb server through `server`. SetUp skips the test instead of failing it
// when the server did not start (an empty display string, with the reason from why()) or when
// xdotool is missing, because every test types its key presses through server.key.
class X11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.display().isEmpty())
            GTEST_SKIP() << server.why().toStdString();
        if (!XvfbServer::hasXdotool())
            GTEST_SKIP() << "xdotool is not installed";
    }
    // Lives as long as the test. Every X11GlobalHotkey and X11Accessibility below opens its own
    // connection to this server's display string.
    XvfbServer server;
};

TEST_F(X11Test, GrabReportsTheCombinationWithLockKeysAndNothingLess) {
    X11GlobalHotkey hotkey(server.display());
    QSignalSpy pressed(&hotkey, &GlobalHotkey::keyPressed);
    // grab returns true only when the combination could be taken. From then on, presses arrive
    // through the keyPressed signal.
    ASSERT_TRUE(hotkey.grab({Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));

    ASSERT_TRUE(server.key(QStringLiteral("shift+alt+f")));
    // The key events come in over the hotkey's xcb connection and are only handled while the Qt
    // event loop runs, so qWaitFor spins it for up to 3000 ms until the spy sees the press.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 1; }, 3000));
    // Argument 0 is the Qt key and argument 1 the modifiers. The modifiers are exactly Shift and
    // Alt, with no lock state mixed in.
    EXPECT_EQ(pressed.at(0).at(0).toInt(), int(Qt::Key_F));
    EXPECT_EQ(pressed.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::ShiftModifier | Qt::AltModifier);

    // Num Lock and Caps Lock on: still the hotkey.
    ASSERT_TRUE(server.key(QStringLiteral("Num_Lock")));
    // Num_Lock and Caps_Lock toggle, so one tap each turns them on. The second taps at 48 and 49
    // turn them off again, so the checks that follow run with no lock active.
    ASSERT_TRUE(server.key(QStringLiteral("Caps_Lock")));
    ASSERT_TRUE(server.key(QStringLiteral("shift+alt+f")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 2; }, 3000));
    ASSERT_TRUE(server.key(QStringLiteral("Num_Lock")));
    ASSERT_TRUE(server.key(QStringLiteral("Caps_Lock")));

    // Nothing else reaches us: other keys, fewer modifiers.
    for (const char *keys : {"shift+f", "alt+f", "shift+alt+g", "ctrl+alt+g", "a", "b"})
        ASSERT_TRUE(server.key(QString::fromLatin1(keys)));
    // No press is expected here, so there is nothing to poll for. A fixed 300 ms wait gives any
    // stray event time to arrive before the count is checked.
    QTest::qWait(300);
    EXPECT_EQ(pressed.count(), 2);

    // A second program holding the same combination is refused; ours keeps working.
    {
        LogCapture log;
        // A second instance on a separate connection to the same server plays the other program.
        // Its grab of the same combination fails while ours holds it.
        X11GlobalHotkey other(server.display());
        EXPECT_FALSE(other.grab({Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));
        // The warning carries the X error code that the server returned for the refused grab.
        EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Could not grab the hotkey (X error 10)")));
    }
    // A new combination replaces the old one.
    ASSERT_TRUE(hotkey.grab({Qt::Key_Space, Qt::ControlModifier}));
    // The old combination is pressed first. If it still fired, the third recorded press would be
    // Key_F and the check on argument 0 at 69 would fail.
    ASSERT_TRUE(server.key(QStringLiteral("shift+alt+f")));
    ASSERT_TRUE(server.key(QStringLiteral("ctrl+space")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 3; }, 3000));
    EXPECT_EQ(pressed.at(2).at(0).toInt(), int(Qt::Key_Space));

    // After ungrab, the last combination no longer reaches the spy, so the count stays at 3.
    hotkey.ungrab();
    ASSERT_TRUE(server.key(QStringLiteral("ctrl+space")));
    QTest::qWait(300);
    EXPECT_EQ(pressed.count(), 3);
}

// The grab also covers the combination with Super and/or Ctrl held on top. The extras then show up
// in the reported modifiers.
TEST_F(X11Test, FurtherModifiersHeldWithTheCombinationDoNotStopIt) {
    X11GlobalHotkey hotkey(server.display());
    QSignalSpy pressed(&hotkey, &GlobalHotkey::keyPressed);
    ASSERT_TRUE(hotkey.grab({Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));
    const struct {
        const char *keys;
        Qt::KeyboardModifiers reported;
    } cases[] = {
        {"super+shift+alt+f", Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier},
        {"ctrl+shift+alt+f", Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier},
        {"ctrl+super+shift+alt+f", Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        // The count is taken before each case, so every case waits for exactly one more press,
        // however many came before.
        const qsizetype before = pressed.count();
        ASSERT_TRUE(server.key(QString::fromLatin1(c.keys)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == before + 1; }, 3000));
        EXPECT_EQ(pressed.last().at(0).toInt(), int(Qt::Key_F));
        EXPECT_EQ(pressed.last().at(1).value<Qt::KeyboardModifiers>(), c.reported);
    }
    // With Caps Lock on as well.
    ASSERT_TRUE(server.key(QStringLiteral("Caps_Lock")));
    ASSERT_TRUE(server.key(QStringLiteral("super+shift+alt+f")));
    // Four is the three cases above plus this press made with Caps Lock on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 4; }, 3000));
    ASSERT_TRUE(server.key(QStringLiteral("Caps_Lock")));
    // Still not without one of its own modifiers.
    ASSERT_TRUE(server.key(QStringLiteral("super+alt+f")));
    ASSERT_TRUE(server.key(QStringLiteral("ctrl+shift+f")));
    QTest::qWait(300);
    EXPECT_EQ(pressed.count(), 4);

    // Let go, the combinations with further modifiers are free again.
    hotkey.ungrab();
    // This grab succeeds only if ungrab also released the Super variant the first grab had taken.
    X11GlobalHotkey other(server.display());
    EXPECT_TRUE(other.grab({Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier}));
}

// Another connection already holds the Ctrl variant before ours grabs. Our grab still succeeds and
// logs exactly one warning, and the Super variant still reaches us.
TEST_F(X11Test, AVariantWithFurtherModifiersHeldElsewhereLeavesTheRestOfTheGrab) {
    LogCapture log;
    X11GlobalHotkey other(server.display());
    ASSERT_TRUE(other.grab({Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier}));
    X11GlobalHotkey hotkey(server.display());
    QSignalSpy pressed(&hotkey, &GlobalHotkey::keyPressed);
    ASSERT_TRUE(hotkey.grab({Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().value(0).startsWith(
        QStringLiteral("⚠️ Another program holds the hotkey with some further modifiers")));
    ASSERT_TRUE(server.key(QStringLiteral("super+shift+alt+f")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 1; }, 3000));
}

TEST_F(X11Test, AccessibilityTrustAndCloseRequest) {
    X11Accessibility accessibility(server.display());
    // With its own display reachable, the process counts as trusted.
    EXPECT_TRUE(accessibility.isProcessTrusted());
    // Without a window manager there is nobody to ask to close windows.
    EXPECT_EQ(accessibility.terminateApplication(12345), Accessibility::CloseOutcome::noWindowList);
    // openTrustSettings returns false here; there is no settings page to open on this display.
    EXPECT_FALSE(accessibility.openTrustSettings());

    // Nothing runs at ":999", so every operation that needs a connection reports noDisplay or
    // untrusted.
    X11Accessibility nowhere(QByteArray(":999"));
    EXPECT_FALSE(nowhere.isProcessTrusted());
    EXPECT_EQ(nowhere.terminateApplication(12345), Accessibility::CloseOutcome::noDisplay);
}

// On the application's own display: trusted while its windows reach it, without a connection of its own until a
// window is to be closed; otherwise asked through one.
TEST_F(X11Test, AccessibilityOnTheApplicationsDisplayConnectsOnlyToClose) {
    // An empty display name means the application's own display. The lambda reports whether the
    // application's windows reach it, and the test's own comment at 141 explains how this choice
    // drives whether a connection is opened.
    X11Accessibility unreached(QByteArray(), SessionType::x11, [] { return false; });
    {
        const ScopedEnv nowhere("DISPLAY", ":999"); // nothing there: a connection of its own would fail
        X11Accessibility reached(QByteArray(), SessionType::x11, [] { return true; });
        EXPECT_TRUE(reached.isProcessTrusted());
        // Trust needed no connection, but closing a window does. Connecting to ":999" fails, so
        // the result is noDisplay.
        EXPECT_EQ(reached.terminateApplication(12345), Accessibility::CloseOutcome::noDisplay);

        // This instance cannot rely on its windows, so it tries a connection of its own, which
        // fails against ":999".
        EXPECT_FALSE(unreached.isProcessTrusted());
    }
    const ScopedEnv there("DISPLAY", server.display());
    // DISPLAY now names the Xvfb server, so the same instance connects and is trusted.
    EXPECT_TRUE(unreached.isProcessTrusted());
    EXPECT_EQ(unreached.terminateApplication(12345), Accessibility::CloseOutcome::noWindowList);
}

TEST_F(X11Test, HotkeyServiceAnnouncesThePressOfTheRecordedShortcut) {
    LogCapture log;
    X11Accessibility accessibility(server.display());
    X11GlobalHotkey keys(server.display());
    InMemoryUserDefaults defaults;
    QtScheduler scheduler;
    // With empty defaults, the manager grabs shift+alt+f at once, as the press at 166 shows.
    GlobalHotKeyManager manager(defaults, accessibility, keys, scheduler);
    QSignalSpy activated(&manager, &GlobalHotKeyManager::GlobalHotKeyActivated);
    // A value here is taken as the sign that the manager holds a live grab.
    ASSERT_TRUE(manager.eventMonitor().has_value());
    ASSERT_TRUE(server.key(QStringLiteral("shift+alt+f")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() == 1; }, 3000));
    // Held with Super, it is the shortcut all the same.
    ASSERT_TRUE(server.key(QStringLiteral("super+shift+alt+f")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() == 2; }, 3000));
    activated.clear();

    // These three setters move the shortcut to Ctrl+Right. The old shift+alt+f is pressed first to
    // show it was released.
    manager.setModifier1(HotKeyModifier::control);
    manager.setModifier2(std::nullopt);
    manager.setHotKey(HotKeyKey::right);
    ASSERT_TRUE(server.key(QStringLiteral("shift+alt+f")));
    ASSERT_TRUE(server.key(QStringLiteral("ctrl+Right")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() == 1; }, 3000));
    // The extra 200 ms catches a late second activation, for example one from the old combination.
    QTest::qWait(200);
    EXPECT_EQ(activated.count(), 1);
}

} // namespace
