// The local monitor: key presses in this program's own windows, seen once each and passed on, except the shortcut.
#include "hotkey/global_hot_key_manager.h"
#include "platform/linux/portal_global_hotkey.h"
#include "platform/linux/x11_global_hotkey.h"
#include "support/fake_accessibility.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/xvfb_server.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace halvane;
using namespace halvane::test;

namespace {

TEST(LocalKeyMonitor, SeesOwnKeyPressesOnceAndPassesThemOn) {
    X11GlobalHotkey keys(QByteArray(":999")); // no X server needed for the local part
    QSignalSpy pressed(&keys, &GlobalHotkey::keyPressed);
    QLineEdit field;
    field.show();
    field.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));

    ASSERT_TRUE(keys.installLocalMonitor());
    QTest::keyClick(field.windowHandle(), Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
    QTest::keyClick(field.windowHandle(), Qt::Key_X);
    // The modifier keys themselves come first, as the user presses them.
    QList<std::pair<int, Qt::KeyboardModifiers>> seen;
    for (const QList<QVariant> &args : pressed)
        seen.append({args.at(0).toInt(), args.at(1).value<Qt::KeyboardModifiers>()});
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen.at(2), std::make_pair(int(Qt::Key_F), Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::AltModifier)));
    EXPECT_EQ(seen.at(3), std::make_pair(int(Qt::Key_X), Qt::KeyboardModifiers(Qt::NoModifier)));
    EXPECT_EQ(field.text(), QStringLiteral("fx")); // nobody claimed either: the field got both keys

    // A press its receiver claims as the shortcut is seen and goes no further.
    QObject::connect(&keys, &GlobalHotkey::keyPressed, &keys, [&keys](int key, Qt::KeyboardModifiers modifiers) {
        if (key == Qt::Key_F && modifiers == (Qt::ShiftModifier | Qt::AltModifier))
            keys.claimPress();
    });
    QTest::keyClick(field.windowHandle(), Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
    QTest::keyClick(field.windowHandle(), Qt::Key_Z);
    EXPECT_EQ(pressed.count(), 8);
    EXPECT_EQ(field.text(), QStringLiteral("fxz"));

    keys.removeLocalMonitor();
    QTest::keyClick(field.windowHandle(), Qt::Key_Y);
    EXPECT_EQ(pressed.count(), 8);
}

// The session-wide grab takes the press from whatever window has the keyboard, ours included: while one of our own
// fields has the focus, the press is reported once and types nothing there.
TEST(LocalKeyMonitor, TheShortcutPressedInOurOwnFocusedFieldIsReportedOnceAndTypesNothing) {
    XvfbServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << server.why().toStdString();
    if (!XvfbServer::hasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    X11GlobalHotkey keys(server.display());
    QSignalSpy pressed(&keys, &GlobalHotkey::keyPressed);
    ASSERT_TRUE(keys.grab({Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));
    ASSERT_TRUE(keys.installLocalMonitor());
    auto owned = std::make_unique<QLineEdit>();
    QLineEdit &field = *owned;
    field.show();
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));

    ASSERT_TRUE(server.key(QStringLiteral("super+shift+alt+f")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() >= 1; }, 3000));
    QTest::qWait(200);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), int(Qt::Key_F));
    EXPECT_EQ(pressed.at(0).at(1).value<Qt::KeyboardModifiers>(),
              Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(field.text(), QString()); // Super held: a command, not text
    ASSERT_TRUE(server.key(QStringLiteral("shift+alt+f")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 2; }, 3000));
    EXPECT_EQ(field.text(), QString()); // the shortcut, not a capital F

    // With none of our windows focused, the press is reported straight from the grab.
    owned.reset();
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    ASSERT_TRUE(server.key(QStringLiteral("shift+alt+f")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 3; }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(pressed.count(), 3);
    keys.removeLocalMonitor();
}

// Our own field with the real hotkey service watching, on either route: the shortcut's key alone types, the shortcut
// itself types nothing and opens the panel once, and nothing of it is left over for the next key typed.
struct OwnField {
    explicit OwnField(GlobalHotkey &keys) : keys(keys) {
        accessibility.trusted = true;
        manager = std::make_unique<GlobalHotKeyManager>(defaults, accessibility, keys, scheduler);
        activated = std::make_unique<QSignalSpy>(manager.get(), &GlobalHotKeyManager::GlobalHotKeyActivated);
        field.show();
        field.activateWindow();
        field.setFocus();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(field.windowHandle(), Qt::Key(key), modifiers);
        scheduler.runDue();
    }
    int activations() const { return static_cast<int>(activated->count()); }

    GlobalHotkey &keys;
    LogCapture log;
    ManualClock clock;
    ManualScheduler scheduler{clock};
    InMemoryUserDefaults defaults;
    FakeAccessibility accessibility;
    std::unique_ptr<GlobalHotKeyManager> manager;
    std::unique_ptr<QSignalSpy> activated;
    QLineEdit field;
};

TEST(OwnFieldKeys, TheShortcutsKeyAloneTypesAndTheNextKeyAfterTheGrabbedShortcutStillTypes) {
    XvfbServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << server.why().toStdString();
    if (!XvfbServer::hasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    X11GlobalHotkey keys(server.display());
    OwnField own(keys);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&own.field));
    ASSERT_TRUE(own.manager->eventMonitor().has_value()) << "the grab is in place";

    own.press(Qt::Key_F); // plain "f" for Shift+Alt+F
    EXPECT_EQ(own.field.text(), QStringLiteral("f"));
    EXPECT_EQ(own.activations(), 0);

    // The shortcut through the session-wide grab, then the user types on in the field.
    ASSERT_TRUE(server.key(QStringLiteral("shift+alt+f")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            own.scheduler.runDue();
            return own.activations() == 1;
        },
        5000));
    own.press(Qt::Key_X);
    own.press(Qt::Key_F);
    EXPECT_EQ(own.field.text(), QStringLiteral("fxf"));
    EXPECT_EQ(own.activations(), 1);
}

TEST(OwnFieldKeys, OnThePortalRouteTheShortcutPressedInOurFieldIsClaimedOnceAndTheFieldTypesOn) {
    // No portal answers on a bus that is not there: the local monitor alone sees our own windows' keys.
    PortalGlobalHotkey keys(QDBusConnection(QStringLiteral("halvane-no-bus")), nullptr, QByteArrayLiteral("KDE"));
    OwnField own(keys);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own.field));
    ASSERT_TRUE(own.manager->localMonitor().has_value());

    own.press(Qt::Key_F);
    EXPECT_EQ(own.field.text(), QStringLiteral("f"));
    EXPECT_EQ(own.activations(), 0);
    own.press(Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(own.field.text(), QStringLiteral("f")) << "the shortcut typed into the field";
    EXPECT_EQ(own.activations(), 1);
    own.press(Qt::Key_X);
    own.press(Qt::Key_F);
    EXPECT_EQ(own.field.text(), QStringLiteral("fxf"));
    EXPECT_EQ(own.activations(), 1);
}

} // namespace
