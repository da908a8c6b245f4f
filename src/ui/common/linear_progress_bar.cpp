/*
 * Draws a thin capsule bar and keeps its repaints small. setValue clamps the value, stores it in
 * m_value and moves the drawn value m_shown only when the done part's end moves by a quarter pixel
 * or more. It then repaints just the strip that end swept. paintEvent fills the track and then the
 * done capsule up to endOf(m_shown).
 */
#include "ui/common/linear_progress_bar.h"

#include "ui/common/backdrop.h"
#include "ui/common/theme.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace halvane {

LinearProgressBar::LinearProgressBar(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearProgressBar::setValue(double value) {
    // A value equals itself except NaN, so NaN becomes 0; 1.3 clamps to 1.
    value = value == value ? std::clamp(value, 0.0, 1.0) : 0.0;
    // Adding 1 lets qFuzzyCompare work near 0, where it treats any tiny difference as unequal.
    if (qFuzzyCompare(value + 1, m_value + 1))
        return;
    m_value = value;
    const qreal before = endOf(m_shown);
    const qreal after = endOf(value);
    const bool drawnBefore = m_shown > 0;
    // With no width there is no strip to compute, and when the bar turns empty or non-empty the
    // whole done part appears or vanishes.
    if (width() <= 0 || drawnBefore != (value > 0)) {
        m_shown = value;
        update();
        return;
    }
    if (std::abs(after - before) < 0.25)
        return;
    m_shown = value;
    // The done part's rounded end moved: the pixels from a cap's width before the nearer end to just past the
    // farther one change, and none other.
    const qreal cap = height();
    const int left = static_cast<int>(std::floor(std::min(before, after) - cap - 1));
    const int right = static_cast<int>(std::ceil(std::max(before, after) + 1));
    update(QRect(left, 0, right - left, height()));
}

qreal LinearProgressBar::endOf(double value) const {
    const qreal track = 4;
    // The done part never ends before 4 pixels, so a small value still shows a round cap: width
    // 200, value 0.01 gives max(4, 2) = 4.
    return std::max(track, width() * value);
}

void LinearProgressBar::setTint(const QColor &tint) {
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

void LinearProgressBar::setDrawsBackdrop(bool on) {
    backdrop::keepOpaque(this, on);
    update();
}

void LinearProgressBar::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent))
        backdrop::paintUnder(this, painter, event->region());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - 4) / 2.0, width(), 4);
    painter.fillPath(theme::capsule(track), theme::quaternary(this));
    if (m_shown <= 0)
        return;
    QRectF done = track;
    done.setWidth(endOf(m_shown));
    painter.fillPath(theme::capsule(done), m_tint.isValid() ? m_tint : theme::cyan(this));
}

} // namespace halvane
