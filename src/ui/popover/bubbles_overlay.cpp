#include "ui/popover/bubbles_overlay.h"

#include "ui/common/motion.h"
#include "ui/common/motion_loop.h"
#include "ui/common/theme.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {
const MotionCurve riseCurve = MotionCurve::easeOut(1.0);
// Bubbles of 2 to 4 points rising 15 to 31 points in 1 to 2 seconds, easing out, at the floating timer's 10 frames a
// second: each frame wakes the program and the X server, and at 20 the open popover cost twice what the timer does.
// The anchor's breathing runs at 10 too, so both fall on the same wake-ups.
constexpr int delayFrames = 3; // 0.3 s between the bubbles' first rises
} // namespace

BubblesOverlay::BubblesOverlay(QWidget *parent)
    : QWidget(parent), m_loop(Motion::loop(this, framesPerSecond, [this](qreal seconds) {
          const int frame = static_cast<int>(std::lround(seconds * framesPerSecond));
          if (frame == m_frame)
              return;
          showFrame(frame);
          m_loop->update();
      })) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each bubble's rises fill the cycle: a rise lasts until the first frame after its time is up, then the next one
    // starts from below with a new size, shift and time; the last rise is fitted so that the plan comes round.
    QRandomGenerator *random = QRandomGenerator::global();
    for (std::vector<Rise> &rises : m_plan) {
        int first = 0;
        while (first < cycleFrames) {
            Rise rise;
            rise.diameter = 2 + 2 * random->generateDouble();
            rise.shift = -6 + 12 * random->generateDouble();
            rise.seconds = 1 + random->generateDouble();
            rise.frames = static_cast<int>(std::ceil(rise.seconds * framesPerSecond));
            const int left = cycleFrames - first - rise.frames;
            if (left != 0 && left < framesPerSecond) {
                // Too little left for a rise of its own: this one ends with the cycle, or leaves a second for the last.
                rise.frames = cycleFrames - first <= 2 * framesPerSecond ? cycleFrames - first
                                                                         : cycleFrames - first - framesPerSecond;
                rise.seconds = static_cast<qreal>(rise.frames) / framesPerSecond;
            }
            rise.firstFrame = first;
            first += rise.frames;
            rises.push_back(rise);
        }
    }
}

void BubblesOverlay::tankChanged() {
    m_loop->changeUnderOnce();
}

bool BubblesOverlay::isRising() const {
    return m_loop->isActive();
}

void BubblesOverlay::start() {
    if (m_loop->isActive() || Motion::immediate())
        return;
    m_frame = 0;
    m_loop->start();
}

BubblesOverlay::Place BubblesOverlay::placeAt(size_t bubble, int frame) const {
    const int own = frame - delayFrames * static_cast<int>(bubble);
    if (own < 0)
        return {}; // waiting for its first rise
    const int inCycle = own % cycleFrames;
    const std::vector<Rise> &rises = m_plan[bubble];
    const auto rise =
        std::find_if(rises.rbegin(), rises.rend(), [inCycle](const Rise &r) { return r.firstFrame <= inCycle; });
    const qreal seconds = static_cast<qreal>(inCycle - rise->firstFrame) / framesPerSecond;
    return {&*rise, std::min<qreal>(1.0, seconds / rise->seconds)};
}

void BubblesOverlay::showFrame(int frame) {
    m_frame = frame >= leadInFrames + cycleFrames ? leadInFrames + (frame - leadInFrames) % cycleFrames : frame;
}

void BubblesOverlay::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    start();
}

void BubblesOverlay::hideEvent(QHideEvent *event) {
    m_loop->stop();
    QWidget::hideEvent(event);
}

void BubblesOverlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Drawn over the tank once for all the pictures: each frame's bubbles go over a copy.
    m_loop->setRepeatingFrames(
        rect(), leadInFrames, cycleFrames, [this](int frame) { showFrame(frame); }, static_cast<int>(m_plan.size()),
        [this](QPainter &painter, int frame, int bubble) { drawBubble(painter, frame, static_cast<size_t>(bubble)); });
}

void BubblesOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    drawBubbles(painter, m_frame);
}

void BubblesOverlay::drawBubbles(QPainter &painter, int frame) const {
    for (size_t i = 0; i < m_plan.size(); ++i)
        drawBubble(painter, frame, i);
}

void BubblesOverlay::drawBubble(QPainter &painter, int frame, size_t bubble) const {
    if (frame < 0)
        return;                                                                   // none: what lies under them
    Place place{&m_plan[bubble].front(), 0.3 + 0.3 * static_cast<qreal>(bubble)}; // a still picture: mid-rise
    if (m_loop->isActive()) {
        place = placeAt(bubble, frame);
        if (!place.rise)
            return; // waiting for its first rise
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::white(0.4));
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal from = 8.0 * static_cast<qreal>(bubble);
    const qreal y = from + (-15.0 - from) * riseCurve.valueAt(place.progress);
    const QPointF at = centre + QPointF(place.rise->shift, y);
    painter.drawEllipse(at, place.rise->diameter / 2, place.rise->diameter / 2);
}

} // namespace halvane
