#include "ui/popover/bubbles_overlay.h"

#include "ui/common/motion.h"
#include "ui/common/theme.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QVariantAnimation>

namespace halvane {

namespace {
const MotionCurve riseCurve = MotionCurve::easeOut(1.0);
} // namespace

BubblesOverlay::BubblesOverlay(QWidget *parent) : QWidget(parent) {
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
    return m_ticker != nullptr;
}

void BubblesOverlay::start() {
    if (m_ticker || Motion::immediate())
        return;
    m_clock.start();
    for (size_t i = 0; i < m_bubbles.size(); ++i)
        m_bubbles[i].startedAt = 0.3 * static_cast<qreal>(i);
    m_ticker = new QVariantAnimation(this);
    m_ticker->setStartValue(0.0);
    m_ticker->setEndValue(1.0);
    m_ticker->setDuration(1000);
    m_ticker->setLoopCount(-1);
    connect(m_ticker, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_ticker->start();
}

void BubblesOverlay::stop() {
    delete m_ticker;
    m_ticker = nullptr;
}

void BubblesOverlay::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    start();
}

void BubblesOverlay::hideEvent(QHideEvent *event) {
    stop();
    QWidget::hideEvent(event);
}

void BubblesOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.4));
    const qreal now = m_ticker ? static_cast<qreal>(m_clock.elapsed()) / 1000.0 : 0;
    const QPointF centre(width() / 2.0, height() / 2.0);
    for (size_t i = 0; i < m_bubbles.size(); ++i) {
        Bubble &bubble = m_bubbles[i];
        qreal progress = 0.3 + 0.3 * static_cast<qreal>(i); // a still picture: mid-rise
        if (m_ticker) {
            if (now < bubble.startedAt)
                continue; // waiting for its first rise
            qreal elapsed = now - bubble.startedAt;
            if (elapsed >= bubble.riseSeconds) {
                // Each repetition starts again from below, with new sizes.
                bubble.startedAt = now;
                draw(bubble);
                elapsed = 0;
            }
            progress = elapsed / bubble.riseSeconds;
        }
        const qreal from = 8.0 * static_cast<qreal>(i);
        const qreal y = from + (-15.0 - from) * riseCurve.valueAt(progress);
        const QPointF at = centre + QPointF(bubble.shift, y);
        painter.drawEllipse(at, bubble.diameter / 2, bubble.diameter / 2);
    }
}

} // namespace halvane
