/*
 * Checks that UnseenWindows drops the backing-store frames of top-level windows that leave sight,
 * through a MemoryRelease whose trim runs on a manually advanced scheduler. The Fixture builds
 * clock, scheduler, release and UnseenWindows in member order, each from the one before it. Its
 * trim callback calls dropUnseen and counts each run. Tests advance the scheduler by hand across
 * the two-second wait, then read backing-store sizes to tell whether a frame was dropped.
 */
#include "platform/memory_release.h"
#include "support/manual_clock.h"
#include "ui/common/floating_window.h"
#include "ui/common/symbol_image.h"
#include "ui/common/unseen_windows.h"

#include <QBackingStore>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace halvane;
using namespace halvane::test;

namespace {

// A window painted in one colour; remembers what it was last asked to paint.
class Painted : public QWidget {
public:
    // A fixed 200 by 120 size gives a known store size to compare against.
    explicit Painted(QColor colour) : m_colour(colour) { resize(200, 120); }
    // Accumulates every painted region until cleared, so a test can tell a full repaint from a
    // partial one.
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override {
        painted += event->region();
        QPainter(this).fillRect(rect(), m_colour);
    }

private:
    QColor m_colour;
};

void shownAndPainted(QWidget &window) {
    window.show();
    // Waiting for exposure ensures a backing store exists before repaint paints at once.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
}

QSize storeSize(QWidget &window) {
    // Gives an empty size while the window has no backing store.
    return window.backingStore() ? window.backingStore()->size() : QSize();
}

struct Fixture {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    int trims = 0;
    // Counting trims shows exactly when the scheduled release fired.
    MemoryRelease release{scheduler, [this] {
                              UnseenWindows::dropUnseen();
                              ++trims;
                          }};
    UnseenWindows unseen{release};
};

// However a window leaves sight, two seconds later its frame is dropped while the window in view keeps its own; back
// in view, it is painted whole again.
TEST(UnseenWindows, AWindowOutOfSightDropsItsFrameAndPaintsItWholeWhenBack) {
    struct Way {
        const char *name;
        void (*leave)(QWidget &);
        void (*back)(QWidget &);
    };
    const Way ways[] = {
        {"hidden", [](QWidget &w) { w.hide(); }, [](QWidget &w) { w.show(); }},
        {"minimised", [](QWidget &w) { w.setWindowState(Qt::WindowMinimized); },
         [](QWidget &w) { w.setWindowState(Qt::WindowNoState); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // Each way gets a fresh fixture, so a release still pending from one way cannot leak into
        // the next.
        Fixture f;
        Painted leaving(Qt::red);
        Painted staying(Qt::blue);
        shownAndPainted(leaving);
        shownAndPainted(staying);
        ASSERT_EQ(storeSize(leaving), QSize(200, 120));
        EXPECT_FALSE(f.release.isPending());

        way.leave(leaving);
        EXPECT_TRUE(f.release.isPending());
        // 1.9 s leaves the release waiting; the 0.1 s added below reaches 2.0 s and fires it.
        f.scheduler.advance(1.9);
        EXPECT_EQ(f.trims, 0);
        EXPECT_EQ(storeSize(leaving), QSize(200, 120));
        f.scheduler.advance(0.1);
        EXPECT_EQ(f.trims, 1);
        // The dropped frame shrinks the store to 1 by 1 while the window itself stays alive.
        EXPECT_EQ(storeSize(leaving), QSize(1, 1));
        EXPECT_EQ(storeSize(staying), QSize(200, 120));

        // Cleared so only paints made after the window returns are counted.
        leaving.painted = QRegion();
        way.back(leaving);
        leaving.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&leaving));
        // The store regains its full size asynchronously, hence the wait of up to 2000 ms.
        EXPECT_TRUE(QTest::qWaitFor([&] { return storeSize(leaving) == QSize(200, 120); }, 2000));
        EXPECT_EQ(leaving.painted, QRegion(0, 0, 200, 120));
    }
}

TEST(UnseenWindows, AFloatingWindowOutOfSightLetsGoOfItsMaterialPicture) {
    Fixture f;
    FloatingWindow seen(theme::Material::popover, 12, FloatingWindow::Kind::panel);
    FloatingWindow neverShown(theme::Material::popover, 12, FloatingWindow::Kind::panel);
    seen.resize(120, 80);
    neverShown.resize(120, 80);
    shownAndPainted(seen);
    // As the popover is prepared at start: drawn once off screen, not shown.
    QPixmap offScreen(neverShown.size());
    // Rendering off screen gives neverShown a material picture without ever making it a visible
    // window.
    neverShown.render(&offScreen);
    ASSERT_TRUE(seen.holdsPicture());
    ASSERT_TRUE(neverShown.holdsPicture());

    EXPECT_EQ(UnseenWindows::dropUnseen(), 0); // a window never shown has no frame to drop
    // Its material picture is still released, while seen, which is on screen, keeps its own.
    EXPECT_FALSE(neverShown.holdsPicture());
    EXPECT_TRUE(seen.holdsPicture());
}

TEST(UnseenWindows, OnlyTopLevelWindowsAsk) {
    Fixture f;
    Painted window(Qt::green);
    auto *child = new QWidget(&window);
    shownAndPainted(window);
    // Hiding a child window does not schedule a release.
    child->hide();
    EXPECT_FALSE(f.release.isPending());
    window.hide();
    EXPECT_TRUE(f.release.isPending());
}

TEST(UnseenWindows, AReleaseStartsTheSymbolGlyphsAfresh) {
    // Drawing a symbol fills the glyph cache, so the release has something to empty.
    SymbolImage::pixmap(QStringLiteral("water.waves"), 32, Qt::white);
    ASSERT_GT(SymbolImage::glyphCacheBytesHeld(), 0);
    // Empties the glyph cache directly, with no scheduler involved.
    UnseenWindows::release();
    EXPECT_EQ(SymbolImage::glyphCacheBytesHeld(), 0);
    // Drawn again on the next paint, the same.
    EXPECT_FALSE(SymbolImage::pixmap(QStringLiteral("water.waves"), 32, Qt::white).isNull());
    EXPECT_GT(SymbolImage::glyphCacheBytesHeld(), 0);
}

} // namespace
