#pragma once

#include "platform/frame_player.h"

#include <QByteArray>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct xcb_connection_t;
struct xcb_sync_list_system_counters_reply_t;

namespace halvane {

// The X server's millisecond clock (the SYNC extension's SERVERTIME system counter) among the counters `listed` names;
// 0 when it names none.
quint32 serverTimeCounter(const xcb_sync_list_system_counters_reply_t &listed);

// The frame player of an X11 desktop: each picture goes to the X server once, and a thread of the player's own tells
// the server which one to show when, over a connection of its own. Where the server keeps time for its clients (the
// SYNC extension's server clock), the thread hands over a few seconds of frames at a time, each held back by the
// server until its time, and sleeps in between; elsewhere it wakes for each frame (a few dozen bytes of protocol).
class X11FramePlayer final : public FramePlayer {
public:
    // Over a connection of its own to `displayName` ($DISPLAY when empty). Unusable when there is no such server.
    // `queueAhead` false wakes for each frame even where the server keeps time: XWayland (22.1) sometimes shows a
    // frame the server held back as black, until the next change there.
    explicit X11FramePlayer(const QByteArray &displayName = {}, bool queueAhead = true);
    ~X11FramePlayer() override;
    X11FramePlayer(const X11FramePlayer &) = delete;
    X11FramePlayer &operator=(const X11FramePlayer &) = delete;

    // The application's player on the X server it shows its windows on; null off X11 or without a connection. On a
    // Wayland session (XWayland) it wakes for each frame.
    static X11FramePlayer *shared();

    bool isUsable() const { return m_connection != nullptr; }

    // RGB32 for a window of depth 24, premultiplied ARGB32 for one of depth 32 (as the toolkit's own window buffers
    // are), on a server that keeps such pixels the same way.
    std::optional<QImage::Format> pictureFormat(quint32 window) override;
    Id play(const Sequence &sequence) override;
    void stop(Id id) override;
    bool changeRows(Id id, const std::vector<QImage> &pictures, int top, int rows) override;
    bool isPlaying(Id id);
    // Shows one picture of a playing sequence at once, until its next frame, and waits until the server has shown it
    // (tests).
    void showNow(Id id, int picture);
    // Whether frames are handed over ahead of their time.
    bool queuesAhead() const { return m_abortCounter != 0; }

private:
    struct Playing;
    void run();
    void drain();
    bool setUpServerClock();
    // Takes back the frames handed over; true when the server held some back.
    bool dropQueued();
    void queueFrames(qint64 now, qint64 until);
    void awaitServerTime(qint64 ns);
    void copy(const Playing &playing, int picture);
    // Puts rows [top, top + rows) of `picture` into `pixmap` over `c`, in requests the server takes.
    static void putRows(xcb_connection_t *c, quint32 pixmap, quint32 gc, const QImage &picture, int top, int rows);

    xcb_connection_t *m_connection = nullptr; // the frames
    // Never held back: what must reach the server while the frames' connection waits.
    xcb_connection_t *m_control = nullptr;
    quint32 m_serverTime = 0;   // the server's millisecond clock
    quint32 m_abortCounter = 0; // raised to let every frame still held back go at once
    qint64 m_aborts = 0;
    qint64 m_serverOffsetNs = 0; // the monotonic clock at the server clock's zero
    qint64 m_queuedUntil = 0;    // frames are handed over up to here
    qint64 m_refillAt = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<Playing>> m_playing;
    Id m_nextId = 1;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace halvane
