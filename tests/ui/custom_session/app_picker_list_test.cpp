// The application picker's rows by keyboard and pointer: where the keyboard enters, moves and stays, with
// always-allowed rows (which cannot be chosen) among them.
#include "ui/custom_session/app_picker_list.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace halvane::test {
namespace {

// A field before the list and a button after it, as the forms around the picker have.
class PickerList : public ::testing::Test {
protected:
    PickerList() {
        auto *column = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        list = new AppPickerList(&window);
        after = new QPushButton(QStringLiteral("After"), &window);
        after->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(before);
        column->addWidget(list);
        column->addWidget(after);
    }

    static QList<InstalledApp> apps(const QStringList &names) {
        QList<InstalledApp> list;
        for (const QString &name : names)
            list << InstalledApp::make(QStringLiteral("org.example.") + name, name, QStringLiteral("utility"));
        return list;
    }
    static QSet<QString> ids(const QStringList &names) {
        QSet<QString> set;
        for (const QString &name : names)
            set << QStringLiteral("org.example.") + name;
        return set;
    }
    void show(const QStringList &names, const QStringList &allowed) {
        list->setApps(apps(names), {}, ids(allowed));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    int rowOf(const QString &name) const {
        for (int row = 0; row < list->apps().size(); ++row)
            if (list->apps().at(row).name == name)
                return row;
        return -1;
    }
    QString current() const {
        return list->currentRow() < 0 ? QStringLiteral("none") : list->apps().at(list->currentRow()).name;
    }
    static QWidget *press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        return QApplication::focusWidget();
    }

    QWidget window;
    QLineEdit *before;
    AppPickerList *list;
    QPushButton *after;
    // Alpha, Delta and Foxtrot always allowed: the first and last rows among them.
    const QStringList names{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
    const QStringList allowed{"Alpha", "Delta", "Foxtrot"};
};

TEST_F(PickerList, ArrowsHomeAndEndOfEitherKeypadMoveOnlyBetweenRowsThatCanBeChosen) {
    show(names, allowed);
    const struct {
        const char *from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *to;
    } cases[] = {
        {"Bravo", Qt::Key_Down, Qt::NoModifier, "Charlie"},
        {"Charlie", Qt::Key_Down, Qt::KeypadModifier, "Echo"},
        {"Echo", Qt::Key_Up, Qt::KeypadModifier, "Charlie"},
        {"Bravo", Qt::Key_Up, Qt::KeypadModifier, "Bravo"}, // the first that can be chosen: no wrap, no Alpha
        {"Echo", Qt::Key_Down, Qt::NoModifier, "Echo"},      // the last: Foxtrot below is allowed
        {"Bravo", Qt::Key_End, Qt::NoModifier, "Echo"},
        {"Charlie", Qt::Key_End, Qt::KeypadModifier, "Echo"},
        {"Echo", Qt::Key_Home, Qt::NoModifier, "Bravo"},
        {"Charlie", Qt::Key_Home, Qt::KeypadModifier, "Bravo"},
    };
    list->setFocus(Qt::TabFocusReason);
    for (const auto &c : cases) {
        list->setCurrentRow(rowOf(QString::fromLatin1(c.from)));
        ASSERT_EQ(current(), QString::fromLatin1(c.from));
        EXPECT_EQ(press(c.key, c.modifiers), list);
        EXPECT_EQ(current(), QString::fromLatin1(c.to)) << c.from << " key " << c.key << " modifiers " << c.modifiers;
        EXPECT_TRUE(list->isFocusRingShown());
    }
}

TEST_F(PickerList, TabEntersAtTheFirstRowThatCanBeChosenAndShiftTabAtTheLast) {
    show(names, allowed);
    before->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(press(Qt::Key_Tab), list);
    EXPECT_EQ(current(), "Bravo");
    EXPECT_TRUE(list->isFocusRingShown());
    EXPECT_EQ(press(Qt::Key_Tab), list);
    EXPECT_EQ(current(), "Charlie");
    EXPECT_EQ(press(Qt::Key_Tab), list);
    EXPECT_EQ(current(), "Echo");
    EXPECT_EQ(press(Qt::Key_Tab), after) << "Foxtrot is no stop";

    EXPECT_EQ(press(Qt::Key_Backtab), list);
    EXPECT_EQ(current(), "Echo");
    EXPECT_TRUE(list->isFocusRingShown());
    press(Qt::Key_Backtab);
    EXPECT_EQ(press(Qt::Key_Backtab), list);
    EXPECT_EQ(current(), "Bravo");
    EXPECT_EQ(press(Qt::Key_Backtab), before) << "Alpha is no stop";
}

// A click picks and puts the keyboard on its row, without the ring; Space then first shows the ring, as on the kit's
// buttons, and picks the next time. A click on an always-allowed row does nothing.
TEST_F(PickerList, AClickMovesTheKeyboardAndSpaceAfterItShowsTheRingFirst) {
    show(names, allowed);
    QSignalSpy clicked(list, &AppPickerList::appClicked);
    before->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(current(), "Bravo");

    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, list->rowRect(rowOf("Echo")).center());
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(current(), "Echo");
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), "org.example.Echo");
    EXPECT_FALSE(list->isFocusRingShown());

    press(Qt::Key_Space);
    EXPECT_TRUE(list->isFocusRingShown());
    EXPECT_EQ(clicked.count(), 1) << "Space first only shows where the keyboard is";
    press(Qt::Key_Space);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toString(), "org.example.Echo");

    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, list->rowRect(rowOf("Delta")).center());
    EXPECT_EQ(current(), "Echo");
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(press(Qt::Key_Up), list);
    EXPECT_EQ(current(), "Charlie") << "the arrows go on from the clicked row";
}

// The search sets the rows again: the keyboard stays on its app wherever it now stands; an app the search took away
// leaves it on the row now at its place (the last when fewer are left).
TEST_F(PickerList, TheKeyboardStaysOnItsAppWhenTheRowsChange) {
    const struct {
        const char *what;
        QStringList rows;
        const char *on;
        QStringList then;
        const char *stays;
    } cases[] = {
        {"reordered", {"Bravo", "Charlie", "Echo"}, "Echo", {"Echo", "Bravo", "Charlie"}, "Echo"},
        {"fewer, the app kept", {"Bravo", "Charlie", "Echo"}, "Charlie", {"Charlie"}, "Charlie"},
        {"more above it", {"Charlie", "Echo"}, "Echo", {"Bravo", "Charlie", "Echo"}, "Echo"},
        {"the app taken away", {"Bravo", "Charlie", "Echo"}, "Charlie", {"Bravo", "Echo"}, "Echo"},
        {"the last app taken away", {"Bravo", "Charlie", "Echo"}, "Echo", {"Bravo", "Charlie"}, "Charlie"},
        {"an allowed row at its place", {"Bravo", "Charlie", "Echo"}, "Charlie", {"Bravo", "Delta", "Echo"}, "Echo"},
    };
    show({"Bravo"}, {});
    for (const auto &c : cases) {
        list->setApps(apps(c.rows), {}, ids(allowed));
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentRow(rowOf(QString::fromLatin1(c.on)));
        ASSERT_EQ(current(), QString::fromLatin1(c.on)) << c.what;
        list->setApps(apps(c.then), {}, ids(allowed));
        EXPECT_EQ(current(), QString::fromLatin1(c.stays)) << c.what;
        EXPECT_EQ(QApplication::focusWidget(), list) << c.what;
    }
}

// Rows that can none of them be chosen make no Tab stop: Tab goes past the list, and the focus it held goes on.
TEST_F(PickerList, AListOfOnlyAlwaysAllowedRowsIsNoTabStop) {
    show({"Alpha", "Delta"}, allowed);
    before->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(press(Qt::Key_Tab), after);
    EXPECT_EQ(press(Qt::Key_Backtab), before);

    list->setApps(apps({"Alpha", "Bravo"}), {}, ids(allowed));
    EXPECT_EQ(press(Qt::Key_Tab), list);
    EXPECT_EQ(current(), "Bravo");
    list->setApps(apps({"Alpha", "Delta", "Foxtrot"}), {}, ids(allowed));
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
}

} // namespace
} // namespace halvane::test
