#pragma once

#include <QColor>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

namespace halvane {

class MotionLoop;
class CharacterCells;
class TextLine;

// The oxygen tank: a bottle whose liquid sinks as the dive's time runs out, a gauge, the time, a breathing tube with
// its mouthpiece and rising bubbles. Drawn at 70 by 100 points and scaled to its size (the main window shows it
// larger). The level colour warns as the oxygen runs low and turns green through a break. The widget leaves room
// around the 70 by 100 tank for the tube, the mouthpiece and the bubbles that reach past it.
class ScubaTankView final : public QWidget {
    Q_OBJECT

public:
    explicit ScubaTankView(QWidget *parent = nullptr);
    ~ScubaTankView() override;

    static constexpr QSize tankSize{70, 100};
    static constexpr QSize naturalSize{90, 106};

    // The bubbles rise at 10 frames a second: each frame wakes the program and the X server, which on a busy machine
    // costs more than drawing it; at 20 a second the timer alone took twice its share of a core.
    static constexpr int defaultBubbleFramesPerSecond = 10;
    // For tanks made afterwards (the benchmark compares rates).
    static void setBubbleFramesPerSecond(int framesPerSecond);
    static int bubbleFramesPerSecond();
    // This tank's rate, fixed when it was made.
    int bubbleFrameRate() const { return m_framesPerSecond; }

    // Everything at once, so a tick repaints once.
    void setValues(double progress, const QString &timeText, bool isOnBreak, const QColor &accentColor);
    double progress() const { return m_progress; }
    QString timeText() const { return m_timeText; }
    bool isOnBreak() const { return m_isOnBreak; }
    QColor accentColor() const { return m_accent; }
    QColor levelColor() const;
    bool bubblesShown() const;
    // Whether the bubbles rise (they stay still when animations are immediate); frames come only while the tank can
    // be seen.
    bool bubblesAnimating() const;
    // Where the bubbles move, in the widget: a frame repaints only this.
    QRect bubblesArea() const;
    // The bubbles as they stand `seconds` after they began to rise (pictures of the animation, tests).
    void showBubblesAt(qreal seconds) { moveBubbles(seconds); }

    QSize sizeHint() const override { return naturalSize; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * naturalSize.height() / naturalSize.width(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The still picture is redrawn only when the liquid visibly moves or changes colour.
    struct StillKey {
        int liquidHalfPixels = -1;
        QRgb color = 0;
        QSize size;
        qreal ratio = 0;
        bool operator==(const StillKey &) const = default;
    };
    StillKey stillKey() const;
    // Where the time changes from one text to the next, in the widget.
    QRect timeChange(const QString &from, const QString &to);
    // The still picture differs from the one drawn last only in the liquid's level.
    bool onlyLiquidMoved(const StillKey &key) const;
    // Where the still picture changes as the liquid goes from one level to another, in the widget.
    QRect liquidChange(double from, double to) const;
    qreal scale() const;
    void applyTransform(QPainter &p) const;
    QRect mapped(const QRectF &tankRect) const;
    void paintUnder(QPainter &p) const;
    void paintLiquid(QPainter &p) const;
    void paintOver(QPainter &p) const;
    void paintNeedle(QPainter &p) const;
    void paintTime(QPainter &p, const QRegion &visible);
    void paintBubbles(QPainter &p) const;
    void updateBubbles();
    void moveBubbles(qreal seconds);
    std::array<qreal, 3> bubblesAtFrame(int frame) const;
    const QPixmap &bubbleFramePicture();

    double m_progress = 1.0;
    QString m_timeText = QStringLiteral("--:--");
    bool m_isOnBreak = false;
    QColor m_accent;
    // Each bubble's rise, 0 (at the mouthpiece, opaque) to 1 (25 points up, gone).
    std::array<qreal, 3> m_bubble{};
    int m_framesPerSecond;
    int m_firstRepeatingFrame;
    int m_framesPerCycle;
    // Frames since the rise began, folded into the cycle that repeats.
    int m_bubbleFrame = 0;
    // Each frame's rise of the three bubbles, worked out once: a frame only looks its place up.
    std::vector<std::array<qreal, 3>> m_bubbleTable;
    // What a tick changed while the bubbles rise: painted with their next frame, a tenth of a second later at most,
    // instead of on a wake-up of its own.
    QRegion m_pendingRepaint;
    MotionLoop *m_bubbleLoop;
    // Everything but the needle, the time and the bubbles: tube, bottle, liquid, highlight, valve, mouthpiece, dial.
    QPixmap m_still;
    // Tube, bottle and outline: what lies under the liquid.
    QPixmap m_under;
    StillKey m_stillKey;
    // The level the still picture shows.
    double m_stillProgress = 1.0;
    // The bubbles' column for each frame of the cycle, over the still picture: drawn once, copied by every frame.
    std::vector<QPixmap> m_bubbleFrames;
    // The time and "BREAK", each laid out once per change of its text and drawn five times for its halo.
    std::unique_ptr<TextLine> m_timeLine;
    std::unique_ptr<TextLine> m_breakLine;
    std::unique_ptr<CharacterCells> m_timeCells;
};

} // namespace halvane
