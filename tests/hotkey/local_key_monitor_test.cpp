// The local monitor: key presses in this program's own windows, seen once each and passed on.
#include "platform/linux/x11_global_hotkey.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;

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
    EXPECT_EQ(field.text(), QStringLiteral("fx")); // the field still got both keys

    keys.removeLocalMonitor();
    QTest::keyClick(field.windowHandle(), Qt::Key_Y);
    EXPECT_EQ(pressed.count(), 4);
}

} // namespace
