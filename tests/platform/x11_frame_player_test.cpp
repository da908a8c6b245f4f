// The X11 frame player on a private Xvfb server: which picture is due when, and that a picture shown is, pixel for
// pixel, what the window then holds.
#include "platform/linux/x11_display.h"
#include "platform/linux/x11_frame_player.h"
#include "support/xvfb_server.h"

#include <QDir>
#include <QFile>

#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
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

// The window's pixels at `area`, as the server holds them. A read answered with an error in place of the pixels is read
// again: an empty picture must never pass for one of the window's. Null only when none of many reads was answered.
QImage pixels(xcb_connection_t *connection, xcb_window_t window, const QRect &area) {
    xcb_get_image_reply_t *reply = nullptr;
    for (int read = 0; !reply && read < 100; ++read) {
        xcb_generic_error_t *error = nullptr;
        reply = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(area.x()),
                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                          static_cast<uint16_t>(area.height()), ~0u),
            &error);
        if (error)
            std::fprintf(stderr, "reading the window's pixels again after X error %d\n", error->error_code);
        std::free(error);
        if (xcb_connection_has_error(connection))
            return {};
    }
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

// The server's millisecond clock (the SYNC extension's SERVERTIME counter) on `connection`; 0 without one.
xcb_sync_counter_t serverClock(xcb_connection_t *connection) {
    using Reply = std::unique_ptr<void, decltype(&std::free)>;
    Reply initialized(xcb_sync_initialize_reply(
                          connection, xcb_sync_initialize(connection, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION),
                          nullptr),
                      &std::free);
    auto *counters = xcb_sync_list_system_counters_reply(connection, xcb_sync_list_system_counters(connection), nullptr);
    const Reply owned(counters, &std::free);
    if (!initialized || !counters)
        return 0;
    return serverTimeCounter(*counters);
}

qint64 serverMs(xcb_connection_t *connection, xcb_sync_counter_t clock) {
    auto *now = xcb_sync_query_counter_reply(connection, xcb_sync_query_counter(connection, clock), nullptr);
    if (!now)
        return -1;
    const qint64 ms = (static_cast<qint64>(now->counter_value.hi) << 32) | now->counter_value.lo;
    std::free(now);
    return ms;
}

// The connection's next requests wait in the server until its clock reaches `ms`: a read sent after this shows the
// window as it is at that time or later, however busy the test's own process is.
void awaitServerMs(xcb_connection_t *connection, xcb_sync_counter_t clock, qint64 ms) {
    const xcb_sync_waitcondition_t reached = {
        {clock, XCB_SYNC_VALUETYPE_ABSOLUTE, {static_cast<int32_t>(ms >> 32), static_cast<uint32_t>(ms)},
         XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON},
        {0x7fffffff, 0xffffffff}};
    xcb_sync_await(connection, 1, &reached);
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
        clock = serverClock(connection);
        ASSERT_NE(clock, 0u) << "Xvfb keeps a server clock";
    }
    void TearDown() override {
        if (connection)
            xcb_disconnect(connection);
    }
    // Whether the window comes to hold `wanted` at `area` within `withinMs` of the server's clock: read once every 5 ms
    // of it, the server holding each read back until then.
    bool comesToHold(const QRect &area, const QImage &wanted, int withinMs) {
        const qint64 from = serverMs(connection, clock);
        for (qint64 at = from; from >= 0 && at <= from + withinMs; at += 5) {
            awaitServerMs(connection, clock, at);
            if (pixels(connection, window, area) == wanted)
                return true;
        }
        return false;
    }

    test::XvfbServer server;
    xcb_connection_t *connection = nullptr;
    xcb_window_t window = 0;
    xcb_sync_counter_t clock = 0;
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
    ASSERT_TRUE(comesToHold(at, pictures[0], 10000));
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
        // Each sleep it wakes from is one; being put aside by a busy machine while it runs is not a wake-up.
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.mid(line.indexOf(':') + 1).trimmed().toLong();
        return -1;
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
    const qint64 playedAt = serverMs(connection, clock);
    const FramePlayer::Id cycling =
        player.play({window, at.topLeft(), round, 0, FramePlayer::monotonicNs(), 50'000'000});
    ASSERT_NE(cycling, 0u);
    ASSERT_TRUE(comesToHold(at, round[0], 10000));
    const long wakeUpsBefore = playerWakeUps();
    ASSERT_GE(wakeUpsBefore, 0);
    // A read every 25 ms of the server's clock, for at least a second of it (20 frames) and until every picture has
    // come round.
    std::set<QRgb> seen, everyPicture;
    for (const QImage &picture : round)
        everyPicture.insert(picture.pixel(0, 1));
    const qint64 from = serverMs(connection, clock);
    ASSERT_GE(from, 0);
    qint64 readAt = from;
    while ((readAt < from + 1000 || !std::includes(seen.begin(), seen.end(), everyPicture.begin(), everyPicture.end())) &&
           readAt < from + 20000) {
        readAt += 25;
        awaitServerMs(connection, clock, readAt);
        const QImage shown = pixels(connection, window, at);
        ASSERT_FALSE(shown.isNull()) << "no read of the window was answered";
        seen.insert(shown.pixel(0, 1));
    }
    const long wakeUps = playerWakeUps() - wakeUpsBefore;
    const qint64 spanMs = serverMs(connection, clock) - playedAt;
    EXPECT_EQ(seen, everyPicture) << "every picture came round, and nothing else";
    // The thread hands over 6 s of frames and sleeps until 1 s of them is left: one wake-up for the start, and one
    // more for each 5 s (4 s here, to spare) that the reads took on a busy machine; not one for each frame.
    EXPECT_LE(wakeUps, 2 + spanMs / 4000) << (readAt - from) / 50 << " frames shown in " << spanMs << " ms";
    player.stop(cycling);

    // Picture 0 now, picture 1 from two seconds on: stopped before then, the window keeps picture 0, although the
    // server already held picture 1 for its time.
    const std::vector<QImage> once{picture(qRgb(90, 90, 90), 5), picture(qRgb(250, 250, 250), 6)};
    const FramePlayer::Id stopped =
        player.play({window, at.topLeft(), once, 1, FramePlayer::monotonicNs(), 2'000'000'000});
    const qint64 stoppedFrom = serverMs(connection, clock); // picture 1's time is at most 2 s past this
    ASSERT_NE(stopped, 0u);
    ASSERT_TRUE(comesToHold(at, once[0], 10000));
    player.stop(stopped);
    EXPECT_EQ(pixels(connection, window, at), once[0]);
    awaitServerMs(connection, clock, stoppedFrom + 2100);
    EXPECT_EQ(pixels(connection, window, at), once[0]);

    // Another sequence starting takes back what the server holds of the first, which still comes to its next picture.
    const FramePlayer::Id first =
        player.play({window, at.topLeft(), once, 1, FramePlayer::monotonicNs() + 300'000'000, 300'000'000});
    const FramePlayer::Id second =
        player.play({window, QPoint(20, 20), round, 0, FramePlayer::monotonicNs(), 3600'000'000'000LL});
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(comesToHold(at, once[1], 10000));
    EXPECT_TRUE(comesToHold(QRect(QPoint(20, 20), at.size()), round[0], 10000));
}

TEST_F(X11FramePlayerTest, ChangedRowsShowInTheFramesHeldBackAlready) {
    X11FramePlayer player(server.display());
    ASSERT_TRUE(player.queuesAhead());
    const QRect at(QPoint(3, 4), QSize(7, 5));
    const std::vector<QImage> before{picture(qRgb(200, 10, 10), 1), picture(qRgb(10, 200, 10), 2)};
    const FramePlayer::Id id = player.play({window, at.topLeft(), before, 0, FramePlayer::monotonicNs(), 50'000'000});
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(comesToHold(at, before[0], 10000));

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
    EXPECT_TRUE(comesToHold(at, after[0], 10000));
    EXPECT_TRUE(comesToHold(at, after[1], 10000));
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
