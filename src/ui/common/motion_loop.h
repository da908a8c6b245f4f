#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QPainter;
class QWidget;
class QWindow;

namespace halvane {

class FramePlayer;

// An animation without end (a breathing symbol, rising bubbles, a pulsing outline, a spinner) that runs only while
// its widget can be seen: shown, in a window that is neither minimised, unmapped nor entirely covered by other
// windows. `frame` gets the seconds since start() at `framesPerSecond` (as many as the motion needs to look smooth,
// no more). Every loop is driven by one clock that sleeps while no loop runs; frames of loops at related rates fall
// on the same wake-up. Under Motion::immediate() a loop never runs, so its picture stays still. Owned by the widget.
class MotionLoop final : public QObject {
    Q_OBJECT
public:
    MotionLoop(QWidget *owner, qreal framesPerSecond, std::function<void(qreal seconds)> frame);
    ~MotionLoop() override;

    // From 0 seconds; again while active: from 0 again.
    void start();
    void stop();
    // Started and not stopped, whether or not it can be seen.
    bool isActive() const { return m_active; }
    // Frames arrive: active and its widget on screen.
    bool isRunning() const { return m_running; }
    qreal framesPerSecond() const;

    // Frames that come round again: frame n (n = seconds × frames per second) looks like frame n + `cycle` from
    // `firstRepeating` on, and frames change nothing outside `area` (the owner's coordinates). On X11 such a loop's
    // frames are drawn once each, as the window shows them there, and played by the display server (the program
    // does not wake for them). `showFrame(n)` puts the owner in frame n's state without a repaint. Anything else that
    // paints over the area while they play has them drawn again.
    void setRepeatingFrames(const QRect &area, int firstRepeating, int cycle, std::function<void(int frame)> showFrame);
    // Frames drawn in `layers` layers over what lies under them: `showFrame(-1)` has the owner paint none of them,
    // and `drawLayer(painter, n, k)` paints layer k of frame n as the owner paints it (the painter in the owner's
    // coordinates; nothing may lie over the area). Each layer draws no pixel twice, in one colour (a shape): laid
    // over what lies under it, one after the other, the layers give the very pixels of drawing the frame there. Each
    // is drawn alone once for the loop's life, and a change under them costs one drawing of the window.
    void setRepeatingFrames(const QRect &area, int firstRepeating, int cycle, std::function<void(int frame)> showFrame,
                            int layers, std::function<void(QPainter &, int frame, int layer)> drawLayer);
    // What lies under the frames changes once now, not as an effect that animates over them: the rows the next paint
    // over the area changes are drawn again in the pictures at once (all of them, for frames not drawn in layers),
    // without the program painting frames through a quiet spell first.
    void changeUnderOnce();
    // Its frames are being played by the display server.
    bool isReplaying() const;
    // Repaints `area` of the owner (all of it when empty) for this frame. Inside a frame the areas of every loop due
    // at that moment are painted together, one pass per window, as the frame ends: a repaint left to the event queue
    // would wake the program a second time for each frame. Outside a frame it is the owner's update().
    void update(const QRect &area = QRect());

    // Whether `widget` can be seen now: shown, its window mapped, not minimised and not entirely covered. A window
    // drawn off screen on purpose (Qt::WA_DontShowOnScreen, for pictures) counts as seen while shown.
    static bool onScreen(const QWidget *widget);
    // How many loops run now, over the whole application.
    static int runningCount();
    // Every running loop's frame for this moment, delivered and painted at once as the clock does when it wakes
    // (tests: no test waits for a frame).
    static void deliverFrames();
    // Frames that come round again go to `player` (tests); null: the desktop's (X11's), or none.
    static void setFramePlayer(FramePlayer *player);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class MotionClock;
    struct Replay;
    void reconsider();
    void watchWindow();
    static QEvent::Type replayEvent();
    static QEvent::Type rowsEvent();
    // The rows a change under the frames painted, drawn again in the pictures being played; false when they cannot
    // be (the pictures are then drawn again whole).
    bool redrawChangedRows();
    void replaySoon();
    void startReplay();
    void stopReplay();
    void picturesChanged();
    void frameDelivered();
    int frameNow() const;
    // Where its frames change the window, in the window's coordinates.
    QRect frameArea() const;

    QWidget *m_owner;
    int m_stride; // frames fall on every m_stride-th slot of the clock's 60 a second
    std::function<void(qreal)> m_frame;
    bool m_active = false;
    bool m_running = false;
    qint64 m_startedMs = 0; // on the clock
    qint64 m_nextSlot = 0;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    std::unique_ptr<Replay> m_replay;
};

} // namespace halvane
