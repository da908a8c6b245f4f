#include "platform/linux/x11_frame_player.h"

#include "platform/linux/x11_display.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

#include <pthread.h>

namespace halvane {

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply *reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

int depthOf(QImage::Format format) {
    return format == QImage::Format_ARGB32_Premultiplied ? 32 : 24;
}

} // namespace

struct X11FramePlayer::Playing {
    Id id = 0;
    xcb_window_t window = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    xcb_gcontext_t gc = 0;
    std::vector<xcb_pixmap_t> pixmaps;
    int firstRepeating = 0;
    qint64 startNs = 0;
    qint64 periodNs = 1;
    int shown = -1;
};

X11FramePlayer::X11FramePlayer(const QByteArray &displayName) : m_connection(X11Display::connect(displayName)) {
    if (m_connection) {
        m_thread = std::thread([this] { run(); });
        pthread_setname_np(m_thread.native_handle(), "frame player");
    }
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
    // The server frees the pictures of a connection that closes.
    xcb_disconnect(m_connection);
}

X11FramePlayer *X11FramePlayer::shared() {
    static const std::unique_ptr<X11FramePlayer> player = []() -> std::unique_ptr<X11FramePlayer> {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        auto made = std::make_unique<X11FramePlayer>();
        return made->isUsable() ? std::move(made) : nullptr;
    }();
    return player.get();
}

std::optional<QImage::Format> X11FramePlayer::pictureFormat(quint32 window) {
    if (!m_connection || window == 0 || Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        return std::nullopt;
    const auto geometry = owned(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    const auto attributes =
        owned(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    if (!geometry || !attributes || (geometry->depth != 24 && geometry->depth != 32))
        return std::nullopt;
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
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
    if (!m_connection || sequence.pictures.empty() || sequence.periodNs <= 0 || sequence.firstRepeating < 0 ||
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
    const auto depth = static_cast<uint8_t>(depthOf(format));
    // Rows per request: each PutImage stays under the server's request size.
    const qsizetype rowBytes = first.bytesPerLine();
    const qsizetype maxBytes = static_cast<qsizetype>(xcb_get_maximum_request_length(m_connection)) * 4 - 64;
    const int bandRows = static_cast<int>(std::clamp<qsizetype>(maxBytes / rowBytes, 1, first.height()));
    for (const QImage &picture : sequence.pictures) {
        const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, depth, pixmap, sequence.window, playing->width, playing->height);
        if (!playing->gc) {
            playing->gc = xcb_generate_id(m_connection);
            const uint32_t noExposures = 0;
            xcb_create_gc(m_connection, playing->gc, pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        }
        for (int top = 0; top < picture.height(); top += bandRows) {
            const int rows = std::min(bandRows, picture.height() - top);
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, playing->gc, playing->width,
                          static_cast<uint16_t>(rows), 0, static_cast<int16_t>(top), 0, depth,
                          static_cast<uint32_t>(rowBytes * rows), picture.constScanLine(top));
        }
        playing->pixmaps.push_back(pixmap);
    }
    xcb_flush(m_connection);
    Id id = 0;
    {
        std::lock_guard lock(m_mutex);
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
        for (const xcb_pixmap_t pixmap : (*it)->pixmaps)
            xcb_free_pixmap(m_connection, pixmap);
        xcb_free_gc(m_connection, (*it)->gc);
        m_playing.erase(it);
        xcb_flush(m_connection);
    }
    m_wake.notify_all();
    drain();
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
        for (const auto &playing : m_playing)
            if (playing->id == id && picture >= 0 && picture < static_cast<int>(playing->pixmaps.size())) {
                xcb_copy_area(m_connection, playing->pixmaps[static_cast<size_t>(picture)], playing->window,
                              playing->gc, 0, 0, playing->x, playing->y, playing->width, playing->height);
                playing->shown = picture;
            }
    }
    // A round trip: the server has done the copy once it answers.
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11FramePlayer::drain() {
    // Errors of requests that lost a race (a window gone before its last frame) are of no use to anyone.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
        free(event);
}

void X11FramePlayer::run() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        const qint64 now = monotonicNs();
        qint64 next = std::numeric_limits<qint64>::max();
        bool sent = false;
        for (const auto &playing : m_playing) {
            const int count = static_cast<int>(playing->pixmaps.size());
            const int picture = pictureAt(now, playing->startNs, playing->periodNs, playing->firstRepeating, count);
            if (picture != playing->shown) {
                xcb_copy_area(m_connection, playing->pixmaps[static_cast<size_t>(picture)], playing->window,
                              playing->gc, 0, 0, playing->x, playing->y, playing->width, playing->height);
                playing->shown = picture;
                sent = true;
            }
            next = std::min(next, nextFrameAt(now, playing->startNs, playing->periodNs));
        }
        if (sent)
            xcb_flush(m_connection);
        if (next == std::numeric_limits<qint64>::max())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next)));
    }
}

} // namespace halvane
