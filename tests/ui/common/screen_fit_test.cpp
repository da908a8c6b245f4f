#include "ui/common/focus_in_view.h"
#include "ui/common/pinned_footer.h"
#include "ui/common/screen_fit.h"
#include "ui/common/window_fit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

const QRect screen800(0, 0, 1280, 800);
// A screen with a panel along its top: the free area starts below it.
const QRect underPanel(0, 32, 1280, 768);
const QMargins titleBar(2, 28, 2, 2);

// Waits on events until `value()` is `wanted` (or a generous budget ran out); gives what it is then.
template <typename Value>
auto settled(Value value, decltype(value()) wanted) {
    static_cast<void>(QTest::qWaitFor([&] { return value() == wanted; }, 10000));
    return value();
}

} // namespace

TEST(ScreenFit, TheRoomIsTheFreeAreaLessTheFrame) {
    EXPECT_EQ(ScreenFit::room(screen800, {}), QSize(1280, 800));
    EXPECT_EQ(ScreenFit::room(underPanel, titleBar), QSize(1276, 738));
    // A frame larger than the area leaves the least room there is, never none.
    EXPECT_EQ(ScreenFit::room(QRect(0, 0, 10, 10), QMargins(20, 20, 20, 20)), QSize(1, 1));
}

TEST(ScreenFit, AWindowAsksForItsSizeAndGetsNoMoreThanTheRoom) {
    struct Case {
        QSize wanted;
        QRect area;
        QMargins frame;
        QSize fitted;
    };
    const Case cases[] = {
        {{420, 600}, screen800, {}, {420, 600}},          // fits as asked
        {{630, 900}, screen800, {}, {630, 800}},          // the panel at a 1.5 text size: as tall as the screen
        {{420, 600}, QRect(0, 16, 640, 384), {}, {420, 384}}, // twice the scale: 640 × 400 less a tray
        {{750, 560}, underPanel, titleBar, {750, 560}},
        {{750, 760}, underPanel, titleBar, {750, 738}},   // the title bar stays on the screen
        {{2000, 100}, underPanel, titleBar, {1276, 100}}, // too wide as well
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.wanted.width() << "x" << c.wanted.height());
        EXPECT_EQ(ScreenFit::fitted(c.wanted, c.area, c.frame), c.fitted);
    }
}

TEST(ScreenFit, AFrameIsMovedAsLittleAsItTakesToLieWithinTheArea) {
    struct Case {
        QPoint at;
        QSize frame;
        QPoint kept;
    };
    const Case cases[] = {
        {{100, 100}, {400, 300}, {100, 100}},   // inside: stays
        {{100, -20}, {400, 300}, {100, 32}},    // a title bar above the screen comes down below the panel
        {{1000, 600}, {400, 300}, {880, 500}},  // past the right and bottom edges: back in, no further
        {{-50, 400}, {400, 300}, {0, 400}},     // left of the screen
        {{300, 300}, {400, 900}, {300, 32}},    // taller than the area: its title bar stays in reach
        {{300, 300}, {1500, 300}, {0, 300}},    // wider: its left edge on the area's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(ScreenFit::keptInside(c.at, c.frame, underPanel), c.kept);
    }
}

TEST(ScreenFit, TheClosingButtonStaysOnTheViewsBottomUntilItsPlaceScrollsIntoView) {
    struct Case {
        int naturalTop;
        int viewTop;
        int viewHeight;
        int top;
    };
    // A 44 px button at 700 in a content shown 300 px at a time.
    const Case cases[] = {
        {700, 0, 300, 256},    // its place is below: on the view's bottom edge
        {700, 200, 300, 456},  // scrolled on: it goes along
        {700, 400, 300, 656},  // its place nearly in view: still whole on the edge
        {700, 456, 300, 700},  // in view: at its place
        {700, 456, 500, 700},  // a taller view shows it at its place
        {100, 300, 300, 100},  // its place above the view: it stays there, scrolled away as any content
        {700, 0, 30, 0},       // a view shorter than the button: its top on the view's top
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.naturalTop << " " << c.viewTop << " " << c.viewHeight);
        EXPECT_EQ(ScreenFit::pinnedTop(c.naturalTop, 44, c.viewTop, c.viewHeight), c.top);
    }
}

TEST(WindowFit, AWindowShownPartlyOffTheFreeAreaIsMovedBackInsideAndFollowsTheArea) {
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    WindowFit *fit = WindowFit::of(&window);
    EXPECT_EQ(WindowFit::of(&window), fit); // one per window
    fit->setAvailableArea(QRect(0, 20, 600, 380));
    EXPECT_EQ(fit->frame(), QMargins()); // frameless
    EXPECT_EQ(fit->room(), QSize(600, 380));
    window.setGeometry(400, 300, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(settled([&] { return window.pos(); }, QPoint(300, 200)), QPoint(300, 200));

    // The free area shrinks (a panel added): the window moves with it, and windows that size themselves are told.
    QSignalSpy changed(fit, &WindowFit::areaChanged);
    fit->setAvailableArea(QRect(0, 20, 500, 300));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settled([&] { return window.pos(); }, QPoint(200, 120)), QPoint(200, 120));

    // A window that places itself is left where it put itself.
    fit->setKeepsInside(false);
    window.move(450, 250);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.pos(), QPoint(450, 250));
}

TEST(WindowFit, ADecoratedWindowCountsATitleBarBeforeItIsFramed) {
    QWidget window;
    EXPECT_EQ(WindowFit::of(&window)->frame(), WindowFit::assumedFrame);
    WindowFit::of(&window)->setAvailableArea(QRect(0, 0, 640, 400));
    EXPECT_EQ(WindowFit::of(&window)->room(), QSize(638, 368));
}

namespace {

// A column of rows in a view 200 px tall, ending in a button.
struct ScrollingScreen {
    QWidget window;
    QScrollArea *area = new QScrollArea(&window);
    QWidget *content = new QWidget;
    QVBoxLayout *column = new QVBoxLayout(content);
    QList<QLineEdit *> fields;
    QPushButton *button = new QPushButton(QStringLiteral("Done"));

    ScrollingScreen() {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (int i = 0; i < 10; ++i) {
            fields.append(new QLineEdit);
            fields.last()->setFixedHeight(50);
            column->addWidget(fields.last());
        }
        button->setFixedHeight(40);
        column->addWidget(button);
        column->addStretch(1);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(content);
        window.resize(300, 200);
    }
    int shownTop(const QWidget *widget) const { return widget->mapTo(area->viewport(), QPoint()).y(); }
};

} // namespace

TEST(PinnedFooter, TheButtonThatEndsAScreenStaysInSightAndBackAtItsPlaceAtTheEnd) {
    ScrollingScreen screen;
    PinnedFooter *pinned = PinnedFooter::pin(screen.button);
    screen.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen.window));
    const int view = screen.area->viewport()->height();
    EXPECT_EQ(settled([&] { return screen.shownTop(screen.button); }, view - 40), view - 40);
    EXPECT_TRUE(pinned->isPinned());
    EXPECT_EQ(PinnedFooter::coveredBottom(screen.area), 40);

    screen.area->verticalScrollBar()->setValue(100);
    EXPECT_EQ(screen.shownTop(screen.button), view - 40);
    // At the end of the screen it stands at its place, under the last row, covering nothing.
    screen.area->verticalScrollBar()->setValue(screen.area->verticalScrollBar()->maximum());
    EXPECT_EQ(screen.shownTop(screen.button), screen.shownTop(screen.fields.last()) + 50);
    EXPECT_FALSE(pinned->isPinned());
    EXPECT_EQ(PinnedFooter::coveredBottom(screen.area), 0);

    // A window tall enough for the whole screen shows it at its place.
    screen.area->verticalScrollBar()->setValue(0);
    screen.window.resize(300, 600);
    EXPECT_EQ(settled([&] { return screen.shownTop(screen.button); }, 500), 500);
    EXPECT_FALSE(pinned->isPinned());
}

TEST(PinnedFooter, AFieldTheKeyboardReachesComesToRestAboveThePinnedButton) {
    ScrollingScreen screen;
    PinnedFooter::pin(screen.button);
    FocusInView::of(screen.area);
    screen.window.show();
    screen.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen.window));
    const int view = screen.area->viewport()->height();
    EXPECT_EQ(settled([&] { return screen.shownTop(screen.button); }, view - 40), view - 40);
    screen.fields[0]->setFocus(Qt::TabFocusReason);
    screen.fields[5]->setFocus(Qt::TabFocusReason);
    // Whole, with its ring's room, above the button.
    EXPECT_EQ(settled([&] { return screen.shownTop(screen.fields[5]) + 50 + 6; }, view - 40), view - 40);
    EXPECT_EQ(screen.shownTop(screen.button), view - 40);
}

TEST(FocusInView, TheMessageUnderAFieldComesIntoViewWhenItAppears) {
    ScrollingScreen screen;
    auto *message = new QLabel(QStringLiteral("“com” is an ending many sites share"));
    message->setFixedHeight(60);
    message->hide();
    screen.column->insertWidget(4, message); // under the fifth field
    FocusInView::of(screen.area);
    FocusInView::showWith(screen.fields[3], message);
    screen.window.show();
    screen.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen.window));
    screen.fields[0]->setFocus(Qt::TabFocusReason);
    screen.fields[3]->setFocus(Qt::TabFocusReason);
    const int view = screen.area->viewport()->height();
    EXPECT_EQ(settled([&] { return screen.shownTop(screen.fields[3]) + 50 + 6; }, view), view);
    message->show();
    // The field and its message, whole: the message's bottom (with room) on the view's bottom.
    EXPECT_EQ(settled([&] { return screen.shownTop(message) + 60 + 6; }, view), view);
    EXPECT_GE(screen.shownTop(screen.fields[3]), 0);
}
