#pragma once

#include <QWidget>

#include <array>

namespace halvane {

class MotionLoop;

// Three small bubbles rising inside the tank: each with its own size, sideways shift and rise time, drawn anew for
// every rise; bubble i starts 0.3 × i seconds late. Still (mid-rise) while motion is immediate. Its frames come
// from a MotionLoop, so only while it can be seen.
class BubblesOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit BubblesOverlay(QWidget *parent = nullptr);
    bool isRising() const;
    QSize sizeHint() const override { return {20, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Bubble {
        qreal diameter = 3;
        qreal shift = 0;
        qreal riseSeconds = 1.5;
        qreal startedAt = 0; // seconds on the overlay's clock when this rise began
    };
    void draw(Bubble &bubble);
    void start();
    void advance(qreal seconds);

    std::array<Bubble, 3> m_bubbles;
    qreal m_now = 0; // seconds since the bubbles started rising
    MotionLoop *m_loop;
};

} // namespace halvane
