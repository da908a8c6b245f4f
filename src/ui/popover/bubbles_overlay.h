#pragma once

#include <QWidget>

#include <array>
#include <vector>

class QPainter;

namespace halvane {

class MotionLoop;

// Three small bubbles rising inside the tank: each rise with its own size, sideways shift and rise time; bubble i
// starts 0.3 × i seconds late. The rises follow a plan drawn at random once per overlay that comes round again
// after twelve seconds, so the display server can play the frames from pictures. Still (mid-rise) while motion is
// immediate. Its frames come from a MotionLoop, so only while it can be seen.
class BubblesOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit BubblesOverlay(QWidget *parent = nullptr);
    bool isRising() const;
    QSize sizeHint() const override { return {20, 40}; }

    static constexpr int framesPerSecond = 10;
    // Frames before every bubble rises, then frames until the plan comes round again.
    static constexpr int leadInFrames = 6;
    static constexpr int cycleFrames = 120;
    // The bubbles as they stand at a frame of their rising (pictures of the animation, tests); none at -1.
    void showFrame(int frame);
    // The tank under the bubbles changes once now (its fill moved): the rows it changes in their pictures are drawn
    // again at once.
    void tankChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Rise {
        qreal diameter = 3;
        qreal shift = 0;
        qreal seconds = 1.5;
        int firstFrame = 0; // in the plan's cycle
        int frames = 15;    // until the next rise starts from below
    };
    // Where a bubble stands at a frame: which rise, how far up (0..1); none before its first rise.
    struct Place {
        const Rise *rise = nullptr;
        qreal progress = 0;
    };
    Place placeAt(size_t bubble, int frame) const;
    // The bubbles of a frame (none for frame -1), as the overlay paints them: one after the other.
    void drawBubbles(QPainter &painter, int frame) const;
    void drawBubble(QPainter &painter, int frame, size_t bubble) const;
    void start();

    std::array<std::vector<Rise>, 3> m_plan;
    int m_frame = 0;
    MotionLoop *m_loop;
};

} // namespace halvane
