// The X11 frame player on a private Xvfb server: which picture is due when, and that a picture shown is, pixel for
// pixel, what the window then holds.
#include "platform/linux/x11_display.h"
#include "platform/linux/x11_frame_player.h"
#include "support/xvfb_server.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

using namespace halvane;

TEST(FramePlayer, PicturesFallOnTheirFramesAndComeRoundAfterTheLeadIn) {
    constexpr qint64 start = 5'000'000'000;
    constexpr qint64 period = 100'000'000;
    struct Case {
        qint64 at;
        int picture;
        qint64 next;
    };
    // Four pictures: 0 and 1 once, then 2, 3, 2, 3 ...
    for (const Case c :
         {Case{0, 0, start}, Case{start - 2'000'000, 0, start}, Case{start, 0, start + period},
          Case{start + period - 2'000'000, 0, start + period},
          Case{start + period - 500'000, 1, start + 2 * period}, // a frame's time a little early
          Case{start + 2 * period, 2, start + 3 * period}, Case{start + 3 * period, 3, start + 4 * period},
          Case{start + 4 * period, 2, start + 5 * period},
          Case{start + 7 * period + 50'000'000, 3, start + 8 * period}}) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(FramePlayer::pictureAt(c.at, start, period, 2, 4), c.picture);
        EXPECT_EQ(FramePlayer::nextFrameAt(c.at, start, period), c.next);
    }
    EXPECT_EQ(FramePlayer::pictureAt(start + 9 * period, start, period, 0, 3), 0); // all of them repeat
}

namespace {

// A window of depth 24 on the server's first screen.
xcb_window_t makeWindow(xcb_connection_t *connection, uint16_t width, uint16_t height) {
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t black = screen->black_pixel;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &black);
    xcb_map_window(connection, window);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return window;
}

// The window's pixels at `area`, as the server holds them.
QImage pixels(xcb_connection_t *connection, xcb_window_t window, const QRect &area) {
    xcb_get_image_reply_t *reply =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(area.x()),
                                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                          static_cast<uint16_t>(area.height()), ~0u),
                            nullptr);
    if (!reply)
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    std::memcpy(image.bits(), xcb_get_image_data(reply), static_cast<size_t>(image.sizeInBytes()));
    std::free(reply);
    // Depth 24 leaves the fourth byte undefined.
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xff000000;
    }
    return image;
}

QImage picture(QRgb colour, int shade) {
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixel(shade % 7, shade % 5, qRgb(shade * 20, 255 - shade * 20, 128));
    return image;
}

} // namespace

// A private server with one 40 by 30 window, and a connection of the test's own to look at it.
class X11FramePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.display().isEmpty())
            GTEST_SKIP() << server.why().toStdString();
        connection = X11Display::connect(server.display());
        ASSERT_NE(connection, nullptr);
        window = makeWindow(connection, 40, 30);
    }
    void TearDown() override {
        if (connection)
            xcb_disconnect(connection);
    }
    // Whether the window comes to hold `wanted` at `area` within `withinMs`.
    bool comesToHold(const QRect &area, const QImage &wanted, int withinMs) {
        for (int waited = 0; waited <= withinMs; waited += 5) {
            if (pixels(connection, window, area) == wanted)
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    test::XvfbServer server;
    xcb_connection_t *connection = nullptr;
    xcb_window_t window = 0;
};

TEST_F(X11FramePlayerTest, AShownPictureIsWhatTheWindowHoldsAndNothingShowsOnceStopped) {
    X11FramePlayer player(server.display());
    ASSERT_TRUE(player.isUsable());
    EXPECT_EQ(player.pictureFormat(window), QImage::Format_RGB32);
    EXPECT_EQ(player.pictureFormat(0), std::nullopt);
    EXPECT_EQ(player.pictureFormat(0x7ffffff0), std::nullopt) << "no such window";

    const std::vector<QImage> pictures{picture(qRgb(200, 10, 10), 1), picture(qRgb(10, 200, 10), 2),
                                       picture(qRgb(10, 10, 200), 3)};
    // Picture 0 is due now; the next frame is an hour away, so nothing but the test moves them.
    const qint64 now = FramePlayer::monotonicNs();
    const FramePlayer::Id id = player.play({window, QPoint(12, 9), pictures, 1, now, 3600'000'000'000LL});
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(player.isPlaying(id));
    const QRect at(QPoint(12, 9), pictures[0].size());
    // The player's thread shows the picture due by itself; only once it has can a picture shown by hand stay.
    ASSERT_TRUE(comesToHold(at, pictures[0], 5000));
    for (const int shown : {2, 0, 1}) {
        SCOPED_TRACE(shown);
        player.showNow(id, shown);
        EXPECT_EQ(pixels(connection, window, at), pictures[static_cast<size_t>(shown)]);
    }
    // The rest of the window is untouched.
    EXPECT_EQ(pixels(connection, window, QRect(0, 0, 12, 9)).pixel(3, 3), qRgb(0, 0, 0));

    player.stop(id);
    EXPECT_FALSE(player.isPlaying(id));
    player.showNow(id, 2);
    EXPECT_EQ(pixels(connection, window, at), pictures[1]);

    // Pictures of another size or format are refused.
    EXPECT_EQ(player.play({window, QPoint(), {pictures[0], pictures[1].scaled(3, 3)}, 0, now, 1}), 0u);
    EXPECT_EQ(player.play({window, QPoint(), {pictures[0].convertToFormat(QImage::Format_RGB888)}, 0, now, 1}), 0u);
    EXPECT_EQ(player.play({window, QPoint(), pictures, 3, now, 1}), 0u) << "a cycle of no pictures";
}

namespace {

// How often the player's own thread has been woken so far.
long playerWakeUps() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "frame player")
            continue;
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        long switches = 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        return switches;
    }
    return -1;
}

} // namespace

TEST_F(X11FramePlayerTest, TheServerShowsFramesHandedOverAheadAndATakenBackFrameNeverShows) {
    X11FramePlayer player(server.display());
    ASSERT_TRUE(player.queuesAhead()) << "Xvfb keeps a server clock";
    const QRect at(QPoint(3, 4), QSize(7, 5));

    // Four pictures, 50 ms each, round and round: the server shows them while the player's thread sleeps.
    const std::vector<QImage> round{picture(qRgb(200, 10, 10), 1), picture(qRgb(10, 200, 10), 2),
                                    picture(qRgb(10, 10, 200), 3), picture(qRgb(200, 200, 10), 4)};
    const FramePlayer::Id cycling =
        player.play({window, at.topLeft(), round, 0, FramePlayer::monotonicNs(), 50'000'000});
    ASSERT_NE(cycling, 0u);
    ASSERT_TRUE(comesToHold(at, round[0], 2000));
    const long wakeUpsBefore = playerWakeUps();
    ASSERT_GE(wakeUpsBefore, 0);
    std::set<QRgb> seen;
    for (int i = 0; i < 40; ++i) {
        seen.insert(pixels(connection, window, at).pixel(0, 1));
        QThread::msleep(25);
    }
    EXPECT_EQ(seen.size(), 4u) << "every picture came round";
    EXPECT_LE(playerWakeUps() - wakeUpsBefore, 2) << "about 20 frames shown in that second";
    player.stop(cycling);

    // Picture 0 now, picture 1 from two seconds on: stopped before then, the window keeps picture 0, although the
    // server already held picture 1 for its time.
    const std::vector<QImage> once{picture(qRgb(90, 90, 90), 5), picture(qRgb(250, 250, 250), 6)};
    const FramePlayer::Id stopped =
        player.play({window, at.topLeft(), once, 1, FramePlayer::monotonicNs(), 2'000'000'000});
    ASSERT_NE(stopped, 0u);
    ASSERT_TRUE(comesToHold(at, once[0], 1000));
    player.stop(stopped);
    EXPECT_EQ(pixels(connection, window, at), once[0]);
    QThread::msleep(2100);
    EXPECT_EQ(pixels(connection, window, at), once[0]);

    // Another sequence starting takes back what the server holds of the first, which still comes to its next picture.
    const FramePlayer::Id first =
        player.play({window, at.topLeft(), once, 1, FramePlayer::monotonicNs() + 300'000'000, 300'000'000});
    const FramePlayer::Id second =
        player.play({window, QPoint(20, 20), round, 0, FramePlayer::monotonicNs(), 3600'000'000'000LL});
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(comesToHold(at, once[1], 3000));
    EXPECT_TRUE(comesToHold(QRect(QPoint(20, 20), at.size()), round[0], 1000));
}

TEST_F(X11FramePlayerTest, ChangedRowsShowInTheFramesHeldBackAlready) {
    X11FramePlayer player(server.display());
    ASSERT_TRUE(player.queuesAhead());
    const QRect at(QPoint(3, 4), QSize(7, 5));
    const std::vector<QImage> before{picture(qRgb(200, 10, 10), 1), picture(qRgb(10, 200, 10), 2)};
    const FramePlayer::Id id = player.play({window, at.topLeft(), before, 0, FramePlayer::monotonicNs(), 50'000'000});
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(comesToHold(at, before[0], 2000));

    // Rows 1 and 2 of both pictures change; the server already holds seconds of their frames.
    std::vector<QImage> after{before[0].copy(), before[1].copy()};
    for (QImage &changed : after)
        for (int row = 1; row < 3; ++row)
            for (int x = 0; x < changed.width(); ++x)
                changed.setPixel(x, row, qRgb(250, 250, row * 100));
    // Only the rows named go over: a change elsewhere in the pictures handed in stays unseen.
    std::vector<QImage> handed = after;
    for (QImage &changed : handed)
        changed.setPixel(0, 4, qRgb(1, 2, 3));
    EXPECT_TRUE(player.changeRows(id, handed, 1, 2));
    EXPECT_TRUE(comesToHold(at, after[0], 1000));
    EXPECT_TRUE(comesToHold(at, after[1], 1000));
    EXPECT_TRUE(player.isPlaying(id));

    // Refused, and played on as it was: pictures that do not match, rows past the end, a sequence not playing.
    EXPECT_FALSE(player.changeRows(id, {after[0]}, 1, 2));
    EXPECT_FALSE(player.changeRows(id, {after[0].scaled(3, 3), after[1].scaled(3, 3)}, 0, 1));
    EXPECT_FALSE(player.changeRows(id, after, 4, 2));
    player.stop(id);
    EXPECT_FALSE(player.changeRows(id, after, 1, 2));
}

TEST_F(X11FramePlayerTest, APlayerThatWakesForEachFrameHoldsNothingBackAndStillShowsThePictures) {
    // As on XWayland: the server keeps time, and still nothing is handed over ahead of it.
    X11FramePlayer player(server.display(), false);
    ASSERT_TRUE(player.isUsable());
    EXPECT_FALSE(player.queuesAhead());
    const QRect at(QPoint(3, 4), QSize(7, 5));
    // Picture 0 until a second from now, then picture 1 once a frame, for good.
    const std::vector<QImage> pictures{picture(qRgb(200, 10, 10), 1), picture(qRgb(10, 200, 10), 2)};
    const FramePlayer::Id id =
        player.play({window, at.topLeft(), pictures, 1, FramePlayer::monotonicNs() + 1'000'000'000, 50'000'000});
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(comesToHold(at, pictures[1], 30000));
    player.stop(id);
    EXPECT_EQ(pixels(connection, window, at), pictures[1]);
}
