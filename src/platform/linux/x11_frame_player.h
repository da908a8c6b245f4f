#pragma once

#include "platform/frame_player.h"

#include <QByteArray>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace halvane {

// The frame player of an X11 desktop: each picture goes to the X server once, and a thread of the player's own tells
// the server which one to show when (a few dozen bytes of protocol a frame, over a connection of its own).
class X11FramePlayer final : public FramePlayer {
public:
    // Over a connection of its own to `displayName` ($DISPLAY when empty). Unusable when there is no such server.
    explicit X11FramePlayer(const QByteArray &displayName = {});
    ~X11FramePlayer() override;
    X11FramePlayer(const X11FramePlayer &) = delete;
    X11FramePlayer &operator=(const X11FramePlayer &) = delete;

    // The application's player on the X server it shows its windows on; null off X11 or without a connection.
    static X11FramePlayer *shared();

    bool isUsable() const { return m_connection != nullptr; }

    // RGB32 for a window of depth 24, premultiplied ARGB32 for one of depth 32 (as the toolkit's own window buffers
    // are), on a server that keeps such pixels the same way.
    std::optional<QImage::Format> pictureFormat(quint32 window) override;
    Id play(const Sequence &sequence) override;
    void stop(Id id) override;
    bool isPlaying(Id id);
    // Shows one picture of a playing sequence at once and waits until the server has shown it (tests).
    void showNow(Id id, int picture);

private:
    struct Playing;
    void run();
    void drain();

    xcb_connection_t *m_connection = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<Playing>> m_playing;
    Id m_nextId = 1;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace halvane
