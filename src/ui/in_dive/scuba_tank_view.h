#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>

namespace halvane {

class CurveAnimation;

// The oxygen tank: a bottle whose liquid sinks as the dive's time runs out, a gauge, the time, a breathing tube with
// its mouthpiece and rising bubbles. Drawn at 70 by 100 points and scaled to its size (the main window shows it
// larger). The level colour warns as the oxygen runs low and turns green through a break. The widget leaves room
// around the 70 by 100 tank for the tube, the mouthpiece and the bubbles that reach past it.
class ScubaTankView final : public QWidget {
    Q_OBJECT

public:
    explicit ScubaTankView(QWidget *parent = nullptr);

    static constexpr QSize tankSize{70, 100};
    static constexpr QSize naturalSize{90, 106};

    // Everything at once, so a tick repaints once.
    void setValues(double progress, const QString &timeText, bool isOnBreak, const QColor &accentColor);
    double progress() const { return m_progress; }
    QString timeText() const { return m_timeText; }
    bool isOnBreak() const { return m_isOnBreak; }
    QColor accentColor() const { return m_accent; }
    QColor levelColor() const;
    bool bubblesShown() const;
    // Whether the bubbles rise now (they stay still when animations are immediate).
    bool bubblesAnimating() const;

    QSize sizeHint() const override { return naturalSize; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * naturalSize.height() / naturalSize.width(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyTransform(QPainter &p) const;
    void paintUnder(QPainter &p) const;
    void paintLiquid(QPainter &p) const;
    void paintOver(QPainter &p) const;
    void paintMoving(QPainter &p) const;
    QPixmap layer(void (ScubaTankView::*paint)(QPainter &) const) const;
    void updateBubbles();
    void startBubble(int index, qreal delay);
    void stopBubbles();

    double m_progress = 1.0;
    QString m_timeText = QStringLiteral("--:--");
    bool m_isOnBreak = false;
    QColor m_accent;
    // Each bubble's rise, 0 (at the mouthpiece, opaque) to 1 (25 points up, gone).
    std::array<qreal, 3> m_bubble{};
    std::array<QPointer<CurveAnimation>, 3> m_bubbleAnimations{};
    bool m_bubblesRunning = false;
    QPixmap m_under;
    QPixmap m_over;
};

} // namespace halvane
