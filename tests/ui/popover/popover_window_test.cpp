#include "ui/popover/popover_window.h"

#include "ui/common/floating_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Content whose height the test sets, as a screen with more or fewer rows would.
struct Content : QWidget {
    Content() {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        block = new QWidget(this);
        layout->addWidget(block);
        setHeight(200);
    }
    void setHeight(int h) { block->setFixedHeight(h); }
    QWidget *block;
};

QRect area() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(PopoverWindow, FollowsItsContentUnderTheIconAndScrollsBeyondTheScreen) {
    auto *content = new Content;
    PopoverWindow window(content);
    const QRect icon(area().right() - 40, area().top(), 24, 24);
    window.showUnder(icon);
    EXPECT_EQ(window.width(), 300);
    EXPECT_EQ(window.height(), 200);
    EXPECT_EQ(window.pos(), QPoint(icon.right() - 300 + 1, icon.bottom() + 1));

    // A taller screen: the window grows at once, still anchored.
    content->setHeight(320);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.height(), 320);
    EXPECT_EQ(window.y(), icon.bottom() + 1);

    // Taller than the room below the icon: capped, and the rest scrolls.
    content->setHeight(area().height() * 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.height(), area().bottom() - icon.bottom());
    EXPECT_GT(window.scrollArea()->verticalScrollBar()->maximum(), 0);

    // A click on the icon closes it; the same click reaching the icon right after the popup closed itself does not
    // open it again. Opening later keeps the same content.
    window.toggleUnder(icon);
    EXPECT_FALSE(window.isVisible());
    window.toggleUnder(icon);
    EXPECT_FALSE(window.isVisible());
    window.showUnder(icon);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.content(), content);
}

TEST(PopoverWindow, StaysOnScreenWithoutAnIconOrWithTheTrayAtTheBottom) {
    auto *content = new Content;
    PopoverWindow window(content);
    window.showUnder(QRect());
    EXPECT_EQ(window.pos(), QPoint(area().right() - 300 + 1, area().top()));

    // An icon near the left edge still keeps the whole window on screen.
    window.showUnder(QRect(area().left() + 2, area().top(), 24, 24));
    EXPECT_EQ(window.x(), area().left());

    // A tray at the bottom: the window opens above the icon.
    const QRect bottomIcon(area().right() - 40, area().bottom() - 23, 24, 24);
    window.showUnder(bottomIcon);
    EXPECT_EQ(window.y() + window.height(), bottomIcon.top());
}

// While open the popover holds the keyboard, so whatever brings another window of the program forward (the hotkey's
// panel, the main window, Settings) closes it first; the floating timer, which takes no keys, leaves it open.
TEST(PopoverWindow, AnotherWindowComingForwardClosesIt) {
    PopoverWindow popover(new Content);
    QWidget main;
    main.show();
    popover.showUnder(QRect());
    ASSERT_TRUE(popover.isVisible());

    FloatingWindow timer(theme::Material::inDive, 16);
    timer.setAcceptsFocus(false);
    timer.show();
    EXPECT_TRUE(popover.isVisible()) << "the timer takes no keys";

    FloatingWindow panel(theme::Material::panel, 16);
    panel.show();
    EXPECT_FALSE(popover.isVisible()) << "a new panel";

    // A window already on screen, brought forward.
    popover.showUnder(QRect());
    ASSERT_TRUE(popover.isVisible());
    main.show();
    main.raise();
    EXPECT_FALSE(popover.isVisible()) << "the main window raised";

    // Closed, the popover watches nothing: windows come and go without it opening or closing.
    panel.hide();
    panel.show();
    EXPECT_FALSE(popover.isVisible());
    popover.showUnder(QRect());
    EXPECT_TRUE(popover.isVisible());
}
