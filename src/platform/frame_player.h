#pragma once

#include <QImage>
#include <QPoint>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace halvane {

// Plays short animations whose pictures come round again in windows of the application, without waking the
// application for their frames: each picture is handed over once, and the player shows the one due at each frame.
// Waking the program for a frame costs far more than the frame: its event loop, the toolkit's painting and the flush
// of a window.
class FramePlayer {
public:
    virtual ~FramePlayer() = default;

    // What pictures for `window` (a native window id) must look like to be shown in it as they are; none when the
    // player cannot draw into it.
    virtual std::optional<QImage::Format> pictureFormat(quint32 window) = 0;

    struct Sequence {
        quint32 window = 0;
        QPoint at; // where the pictures go in the window, in its device pixels
        // All of one size and of the window's picture format. Pictures [0, firstRepeating) show once, then
        // [firstRepeating, end) again and again.
        std::vector<QImage> pictures;
        int firstRepeating = 0;
        qint64 startNs = 0;  // on the monotonic clock: when picture 0 shows
        qint64 periodNs = 0; // how long each picture shows
    };
    using Id = quint64;
    // Starts a sequence (the picture due now at once); 0 when it cannot.
    virtual Id play(const Sequence &sequence) = 0;
    // No picture of the sequence is shown once this returns.
    virtual void stop(Id id) = 0;
    // The rows [top, top + rows) of every picture of a playing sequence change to those of `pictures` (as many as it
    // plays, of their size and format): the frames after this show them. False when it cannot (the sequence is not
    // playing, the pictures do not match): then the sequence plays on as it was.
    virtual bool changeRows(Id id, const std::vector<QImage> &pictures, int top, int rows) = 0;

    // The picture a sequence shows at `ns`: picture k from `startNs + k * periodNs`, a millisecond early at most.
    static int pictureAt(qint64 ns, qint64 startNs, qint64 periodNs, int firstRepeating, int count);
    // When the frame after the one shown at `ns` begins.
    static qint64 nextFrameAt(qint64 ns, qint64 startNs, qint64 periodNs);
    // The monotonic clock, in nanoseconds.
    static qint64 monotonicNs();
};

} // namespace halvane
