#include "platform/linux/x11_frame_player.h"

#include "platform/linux/session_type.h"
#include "platform/linux/x11_display.h"

#include <QGuiApplication>

#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include <pthread.h>

namespace halvane {

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply *reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

// Frames are handed over this far ahead, again once fewer than a second of them are left.
constexpr qint64 queueAheadNs = 6'000'000'000;
constexpr qint64 queueLeadNs = 1'000'000'000;
// At most this many frames held back at once: their requests must fit the connection's buffers.
constexpr int maxQueuedFrames = 256;
// Frames closer than this are more than any screen shows.
constexpr qint64 minPeriodNs = 1'000'000;

xcb_sync_int64_t int64Of(qint64 v) {
    return {static_cast<int32_t>(v >> 32), static_cast<uint32_t>(v)};
}

int depthOf(QImage::Format format) {
    return format == QImage::Format_ARGB32_Premultiplied ? 32 : 24;
}

} // namespace

quint32 serverTimeCounter(const xcb_sync_list_system_counters_reply_t &listed) {
    // Read by hand: libxcb's accessors look for each name two bytes past where the protocol puts it. Each entry is
    // the counter (4 bytes), its resolution (8), the name's length (2) and the name, padded to 4 bytes.
    const auto *entry = reinterpret_cast<const uint8_t *>(&listed + 1);
    const uint8_t *end = entry + static_cast<size_t>(listed.length) * 4;
    for (uint32_t i = 0; i < listed.counters_len && entry + 14 <= end; ++i) {
        uint32_t counter = 0;
        uint16_t nameLength = 0;
        std::memcpy(&counter, entry, sizeof counter);
        std::memcpy(&nameLength, entry + 12, sizeof nameLength);
        if (entry + 14 + nameLength > end)
            break;
        if (std::string_view(reinterpret_cast<const char *>(entry + 14), nameLength) == "SERVERTIME")
            return counter;
        entry += (14 + nameLength + 3) & ~3u;
    }
    return 0;
}

struct X11FramePlayer::Playing {
    Id id = 0;
    xcb_window_t window = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    xcb_gcontext_t gc = 0;
    // For changes to the pictures over the connection that is never held back: the frames' own may be clipped.
    xcb_gcontext_t controlGc = 0;
    QImage::Format format = QImage::Format_Invalid;
    std::vector<xcb_pixmap_t> pixmaps;
    int firstRepeating = 0;
    qint64 startNs = 0;
    qint64 periodNs = 1;
    int queued = -1;      // what the window shows once the frames handed over have gone; -1 when unknown
    qint64 heldUntil = 0; // a picture shown by hand stays until this frame
};

X11FramePlayer::X11FramePlayer(const QByteArray &displayName, bool queueAhead)
    : m_connection(X11Display::connect(displayName)) {
    if (!m_connection)
        return;
    m_control = queueAhead ? X11Display::connect(displayName) : nullptr;
    if (m_control && !setUpServerClock()) {
        // Nothing is held back without the server's clock: one connection does it all.
        xcb_disconnect(m_control);
        m_control = nullptr;
    }
    m_thread = std::thread([this] { run(); });
    pthread_setname_np(m_thread.native_handle(), "frame player");
}

X11FramePlayer::~X11FramePlayer() {
    if (!m_connection)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // The server frees the pictures of a connection that closes, and drops the frames it still holds back.
    xcb_disconnect(m_connection);
    if (m_control)
        xcb_disconnect(m_control);
}

X11FramePlayer *X11FramePlayer::shared() {
    static const std::unique_ptr<X11FramePlayer> player = []() -> std::unique_ptr<X11FramePlayer> {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        auto made = std::make_unique<X11FramePlayer>(QByteArray(), currentSessionType() != SessionType::wayland);
        return made->isUsable() ? std::move(made) : nullptr;
    }();
    return player.get();
}

bool X11FramePlayer::setUpServerClock() {
    // The questions of each step asked together, their answers waited for once.
    const std::array connections{m_connection, m_control};
    for (xcb_connection_t *c : connections)
        xcb_prefetch_extension_data(c, &xcb_sync_id);
    for (xcb_connection_t *c : connections) {
        const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_sync_id);
        if (!extension || !extension->present)
            return false;
    }
    std::array<xcb_sync_initialize_cookie_t, 2> initialized{};
    for (size_t i = 0; i < connections.size(); ++i)
        initialized[i] = xcb_sync_initialize(connections[i], XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION);
    const xcb_sync_list_system_counters_cookie_t listed = xcb_sync_list_system_counters(m_control);
    bool initializedBoth = true;
    for (size_t i = 0; i < connections.size(); ++i)
        initializedBoth = owned(xcb_sync_initialize_reply(connections[i], initialized[i], nullptr)) && initializedBoth;
    const auto counters = owned(xcb_sync_list_system_counters_reply(m_control, listed, nullptr));
    if (!initializedBoth || !counters)
        return false;
    m_serverTime = serverTimeCounter(*counters);
    if (m_serverTime == 0)
        return false;
    // The counter is made before the clock is read: the clock's answer says it exists before the frames' connection
    // names it.
    const xcb_sync_counter_t abort = xcb_generate_id(m_control);
    const xcb_void_cookie_t made = xcb_sync_create_counter_checked(m_control, abort, xcb_sync_int64_t{0, 0});
    const qint64 before = monotonicNs();
    const auto now =
        owned(xcb_sync_query_counter_reply(m_control, xcb_sync_query_counter(m_control, m_serverTime), nullptr));
    const qint64 after = monotonicNs();
    if (!now || owned(xcb_request_check(m_control, made)))
        return false;
    // The server read its clock somewhere in the round trip, and counts whole milliseconds.
    const qint64 serverMs = (static_cast<qint64>(now->counter_value.hi) << 32) | now->counter_value.lo;
    m_serverOffsetNs = before + (after - before) / 2 - serverMs * 1'000'000 - 500'000;
    m_abortCounter = abort;
    return true;
}

std::optional<QImage::Format> X11FramePlayer::pictureFormat(quint32 window) {
    if (!m_connection || window == 0 || Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        return std::nullopt;
    // Not on the frames' connection: the server may be holding it back.
    xcb_connection_t *c = m_control ? m_control : m_connection;
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(c, window);
    const xcb_get_window_attributes_cookie_t attributesAsked = xcb_get_window_attributes(c, window);
    const auto geometry = owned(xcb_get_geometry_reply(c, geometryAsked, nullptr));
    const auto attributes = owned(xcb_get_window_attributes_reply(c, attributesAsked, nullptr));
    if (!geometry || !attributes || (geometry->depth != 24 && geometry->depth != 32))
        return std::nullopt;
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return std::nullopt;
    bool whole32BitPixels = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == geometry->depth)
            whole32BitPixels = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!whole32BitPixels)
        return std::nullopt;
    // The window's visual must keep red, green and blue in the bytes a QImage keeps them in.
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == attributes->visual) {
                    const bool plain = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                                       v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
                    if (!plain || d.data->depth != geometry->depth)
                        return std::nullopt;
                    return geometry->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
                }
    return std::nullopt;
}

X11FramePlayer::Id X11FramePlayer::play(const Sequence &sequence) {
    if (!m_connection || sequence.pictures.empty() || sequence.periodNs < minPeriodNs || sequence.firstRepeating < 0 ||
        sequence.firstRepeating >= static_cast<int>(sequence.pictures.size()))
        return 0;
    const QImage &first = sequence.pictures.front();
    const QImage::Format format = first.format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) || first.isNull() ||
        first.width() > 4096 || first.height() > 4096)
        return 0;
    for (const QImage &picture : sequence.pictures)
        if (picture.size() != first.size() || picture.format() != format)
            return 0;

    auto playing = std::make_unique<Playing>();
    playing->window = sequence.window;
    playing->x = static_cast<int16_t>(sequence.at.x());
    playing->y = static_cast<int16_t>(sequence.at.y());
    playing->width = static_cast<uint16_t>(first.width());
    playing->height = static_cast<uint16_t>(first.height());
    playing->firstRepeating = sequence.firstRepeating;
    playing->startNs = sequence.startNs;
    playing->periodNs = sequence.periodNs;
    playing->format = format;
    const auto depth = static_cast<uint8_t>(depthOf(format));
    Id id = 0;
    {
        std::lock_guard lock(m_mutex);
        // The new frames go in among the others': those handed over already are taken back first.
        dropQueued();
        for (const QImage &picture : sequence.pictures) {
            const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
            xcb_create_pixmap(m_connection, depth, pixmap, sequence.window, playing->width, playing->height);
            if (!playing->gc) {
                playing->gc = xcb_generate_id(m_connection);
                const uint32_t noExposures = 0;
                xcb_create_gc(m_connection, playing->gc, pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
            }
            putRows(m_connection, pixmap, playing->gc, picture, 0, picture.height());
            playing->pixmaps.push_back(pixmap);
        }
        xcb_flush(m_connection);
        id = playing->id = m_nextId++;
        m_playing.push_back(std::move(playing));
    }
    m_wake.notify_all();
    return id;
}

void X11FramePlayer::stop(Id id) {
    if (!m_connection || id == 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        const auto it =
            std::find_if(m_playing.begin(), m_playing.end(), [id](const auto &playing) { return playing->id == id; });
        if (it == m_playing.end())
            return;
        const bool heldBack = dropQueued();
        for (const xcb_pixmap_t pixmap : (*it)->pixmaps)
            xcb_free_pixmap(m_connection, pixmap);
        xcb_free_gc(m_connection, (*it)->gc);
        if ((*it)->controlGc)
            xcb_free_gc(m_control, (*it)->controlGc);
        m_playing.erase(it);
        if (heldBack) // the frames let go have all been drawn, as nothing, by the time the server answers
            free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        else
            xcb_flush(m_connection);
        drain();
    }
    m_wake.notify_all();
}

bool X11FramePlayer::changeRows(Id id, const std::vector<QImage> &pictures, int top, int rows) {
    if (!m_connection || rows <= 0 || top < 0)
        return false;
    std::lock_guard lock(m_mutex);
    const auto it =
        std::find_if(m_playing.begin(), m_playing.end(), [id](const auto &playing) { return playing->id == id; });
    if (it == m_playing.end())
        return false;
    Playing &playing = **it;
    if (pictures.size() != playing.pixmaps.size() || top + rows > playing.height)
        return false;
    for (const QImage &picture : pictures)
        if (picture.width() != playing.width || picture.height() != playing.height ||
            picture.format() != playing.format)
            return false;
    // Frames held back wait on the frames' connection: the new rows go round them, and the frames that come later
    // copy them. A frame shown meanwhile shows the old rows for its while.
    xcb_connection_t *c = m_control ? m_control : m_connection;
    xcb_gcontext_t gc = playing.gc;
    if (m_control) {
        if (!playing.controlGc) {
            // Made on the window, which has the pictures' depth and root, and is there whatever the frames'
            // connection still holds back.
            playing.controlGc = xcb_generate_id(m_control);
            const uint32_t noExposures = 0;
            xcb_create_gc(m_control, playing.controlGc, playing.window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        }
        gc = playing.controlGc;
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        putRows(c, playing.pixmaps[i], gc, pictures[i], top, rows);
    xcb_flush(c);
    return true;
}

void X11FramePlayer::putRows(xcb_connection_t *c, quint32 pixmap, quint32 gc, const QImage &picture, int top,
                             int rows) {
    // Rows per request: each PutImage stays under the server's request size.
    const qsizetype rowBytes = picture.bytesPerLine();
    const qsizetype maxBytes = static_cast<qsizetype>(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int perRequest = static_cast<int>(std::clamp<qsizetype>(maxBytes / rowBytes, 1, picture.height()));
    const auto depth = static_cast<uint8_t>(depthOf(picture.format()));
    for (int row = top; row < top + rows; row += perRequest) {
        const int count = std::min(perRequest, top + rows - row);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(picture.width()),
                      static_cast<uint16_t>(count), 0, static_cast<int16_t>(row), 0, depth,
                      static_cast<uint32_t>(rowBytes * count), picture.constScanLine(row));
    }
}

bool X11FramePlayer::isPlaying(Id id) {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_playing.begin(), m_playing.end(), [id](const auto &playing) { return playing->id == id; });
}

void X11FramePlayer::showNow(Id id, int picture) {
    if (!m_connection)
        return;
    {
        std::lock_guard lock(m_mutex);
        dropQueued();
        const qint64 now = monotonicNs();
        for (const auto &playing : m_playing)
            if (playing->id == id && picture >= 0 && picture < static_cast<int>(playing->pixmaps.size())) {
                copy(*playing, picture);
                playing->queued = picture;
                playing->heldUntil = nextFrameAt(now, playing->startNs, playing->periodNs);
            }
        // A round trip: the server has done the copy once it answers.
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    m_wake.notify_all();
}

void X11FramePlayer::copy(const Playing &playing, int picture) {
    xcb_copy_area(m_connection, playing.pixmaps[static_cast<size_t>(picture)], playing.window, playing.gc, 0, 0,
                  playing.x, playing.y, playing.width, playing.height);
}

bool X11FramePlayer::dropQueued() {
    const bool heldBack = m_abortCounter && m_queuedUntil != 0;
    if (heldBack) {
        // The frames still held back go at once, drawing nothing: their pictures are clipped away first, over the
        // connection that is not held back. The clips are lifted behind an await of the same raise, so the server
        // lifts them only once it has clipped them.
        for (const auto &playing : m_playing)
            xcb_set_clip_rectangles(m_control, XCB_CLIP_ORDERING_UNSORTED, playing->gc, 0, 0, 0, nullptr);
        ++m_aborts;
        xcb_sync_set_counter(m_control, m_abortCounter, int64Of(m_aborts));
        xcb_flush(m_control);
        const xcb_sync_waitcondition_t raised = {
            {m_abortCounter, XCB_SYNC_VALUETYPE_ABSOLUTE, int64Of(m_aborts), XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON},
            int64Of(std::numeric_limits<qint64>::max())};
        xcb_sync_await(m_connection, 1, &raised);
        const uint32_t noClip = XCB_NONE;
        for (const auto &playing : m_playing)
            xcb_change_gc(m_connection, playing->gc, XCB_GC_CLIP_MASK, &noClip);
    }
    m_queuedUntil = 0;
    m_refillAt = 0;
    for (const auto &playing : m_playing)
        playing->queued = -1;
    return heldBack;
}

void X11FramePlayer::queueFrames(qint64 now, qint64 until) {
    bool sent = false;
    qint64 cursor = m_queuedUntil;
    if (cursor <= now) {
        // Nothing is held back: what is due shows now.
        cursor = now;
        for (const auto &playing : m_playing) {
            const int due = pictureAt(now, playing->startNs, playing->periodNs, playing->firstRepeating,
                                      static_cast<int>(playing->pixmaps.size()));
            if (playing->queued == -1 || (due != playing->queued && now >= playing->heldUntil)) {
                copy(*playing, due);
                playing->queued = due;
                sent = true;
            }
        }
    }
    if (m_abortCounter) {
        int frames = 0;
        bool full = false;
        while (true) {
            qint64 at = std::numeric_limits<qint64>::max();
            for (const auto &playing : m_playing)
                at = std::min(at, nextFrameAt(cursor, playing->startNs, playing->periodNs));
            full = frames == maxQueuedFrames;
            if (at > until || full)
                break;
            bool awaited = false;
            for (const auto &playing : m_playing) {
                if (nextFrameAt(cursor, playing->startNs, playing->periodNs) != at)
                    continue;
                const int picture = pictureAt(at, playing->startNs, playing->periodNs, playing->firstRepeating,
                                              static_cast<int>(playing->pixmaps.size()));
                if (picture == playing->queued)
                    continue;
                if (!std::exchange(awaited, true))
                    awaitServerTime(at);
                copy(*playing, picture);
                playing->queued = picture;
            }
            frames += awaited ? 1 : 0;
            sent = sent || awaited;
            cursor = at;
        }
        m_queuedUntil = full ? cursor : until;
    }
    if (sent)
        xcb_flush(m_connection);
}

void X11FramePlayer::awaitServerTime(qint64 ns) {
    // Until the server's clock reaches the frame's millisecond (a millisecond early at most), or until the frames are
    // taken back. No event for either.
    const qint64 serverMs = (ns - m_serverOffsetNs) / 1'000'000;
    const xcb_sync_int64_t never = int64Of(std::numeric_limits<qint64>::max());
    const xcb_sync_waitcondition_t conditions[2] = {
        {{m_serverTime, XCB_SYNC_VALUETYPE_ABSOLUTE, int64Of(serverMs), XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON}, never},
        {{m_abortCounter, XCB_SYNC_VALUETYPE_ABSOLUTE, int64Of(m_aborts + 1), XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON},
         never}};
    xcb_sync_await(m_connection, 2, conditions);
}

void X11FramePlayer::drain() {
    // Errors of requests that lost a race (a window gone before its last frame) are of no use to anyone.
    for (xcb_connection_t *c : {m_connection, m_control})
        while (xcb_generic_event_t *event = c ? xcb_poll_for_event(c) : nullptr)
            free(event);
}

void X11FramePlayer::run() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_playing.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const qint64 now = monotonicNs();
        qint64 next = std::numeric_limits<qint64>::max();
        if (m_abortCounter) {
            if (now >= m_refillAt) {
                queueFrames(now, now + queueAheadNs);
                // More frames before the server runs out of them, with time to spare on a busy machine.
                m_refillAt = m_queuedUntil - std::min(queueLeadNs, (m_queuedUntil - now) / 4);
            }
            next = m_refillAt;
        } else {
            queueFrames(now, now);
            for (const auto &playing : m_playing)
                next = std::min(next, nextFrameAt(now, playing->startNs, playing->periodNs));
        }
        drain();
        m_wake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next)));
    }
}

} // namespace halvane
