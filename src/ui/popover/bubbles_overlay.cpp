#include "ui/popover/bubbles_overlay.h"

#include "ui/common/motion.h"
#include "ui/common/motion_loop.h"
#include "ui/common/theme.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>

namespace halvane {

namespace {
const MotionCurve riseCurve = MotionCurve::easeOut(1.0);
// Bubbles of 2 to 4 points rising 15 to 31 points in 1 to 2 seconds, easing out, at the floating timer's 10 frames a
// second: each frame wakes the program and the X server, and at 20 the open popover cost twice what the timer does.
// The anchor's breathing runs at 10 too, so both fall on the same wake-ups.
constexpr qreal framesPerSecond = 10;
} // namespace

BubblesOverlay::BubblesOverlay(QWidget *parent)
    : QWidget(parent), m_loop(Motion::loop(this, framesPerSecond, [this](qreal seconds) { advance(seconds); })) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (size_t i = 0; i < m_bubbles.size(); ++i) {
        draw(m_bubbles[i]);
        m_bubbles[i].startedAt = 0.3 * static_cast<qreal>(i);
    }
}

void BubblesOverlay::draw(Bubble &bubble) {
    QRandomGenerator *random = QRandomGenerator::global();
    bubble.diameter = 2 + 2 * random->generateDouble();
    bubble.shift = -6 + 12 * random->generateDouble();
    bubble.riseSeconds = 1 + random->generateDouble();
}

bool BubblesOverlay::isRising() const {
    return m_loop->isActive();
}

void BubblesOverlay::start() {
    if (m_loop->isActive() || Motion::immediate())
        return;
    m_now = 0;
    for (size_t i = 0; i < m_bubbles.size(); ++i)
        m_bubbles[i].startedAt = 0.3 * static_cast<qreal>(i);
    m_loop->start();
}

void BubblesOverlay::advance(qreal seconds) {
    m_now = seconds;
    for (Bubble &bubble : m_bubbles) {
        if (m_now >= bubble.startedAt + bubble.riseSeconds) {
            // Each repetition starts again from below, with new sizes.
            bubble.startedAt = m_now;
            draw(bubble);
        }
    }
    m_loop->update();
}

void BubblesOverlay::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    start();
}

void BubblesOverlay::hideEvent(QHideEvent *event) {
    m_loop->stop();
    QWidget::hideEvent(event);
}

void BubblesOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::white(0.4));
    const bool rising = m_loop->isActive();
    const QPointF centre(width() / 2.0, height() / 2.0);
    for (size_t i = 0; i < m_bubbles.size(); ++i) {
        const Bubble &bubble = m_bubbles[i];
        qreal progress = 0.3 + 0.3 * static_cast<qreal>(i); // a still picture: mid-rise
        if (rising) {
            if (m_now < bubble.startedAt)
                continue; // waiting for its first rise
            progress = std::min<qreal>(1.0, (m_now - bubble.startedAt) / bubble.riseSeconds);
        }
        const qreal from = 8.0 * static_cast<qreal>(i);
        const qreal y = from + (-15.0 - from) * riseCurve.valueAt(progress);
        const QPointF at = centre + QPointF(bubble.shift, y);
        painter.drawEllipse(at, bubble.diameter / 2, bubble.diameter / 2);
    }
}

} // namespace halvane
