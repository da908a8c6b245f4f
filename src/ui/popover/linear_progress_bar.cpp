/*
 * Paints a 4-pixel capsule track centred on the height, with a tinted capsule over the done
 * fraction of it. The setters repaint only when the value really changes.
 */
#include "ui/popover/linear_progress_bar.h"

#include "ui/common/theme.h"

#include <QPainter>

#include <algorithm>

namespace halvane {

LinearProgressBar::LinearProgressBar(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearProgressBar::setValue(double value) {
    // value == value is false only for NaN, so NaN becomes 0 and every other value is clamped into
    // 0 to 1.
    value = value == value ? std::clamp(value, 0.0, 1.0) : 0.0;
    // Adding 1 to both sides lets qFuzzyCompare work near zero, where it cannot compare against 0
    // directly.
    if (qFuzzyCompare(value + 1, m_value + 1))
        return;
    m_value = value;
    update();
}

void LinearProgressBar::setTint(const QColor &tint) {
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

void LinearProgressBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - 4) / 2.0, width(), 4);
    painter.fillPath(theme::capsule(track), theme::quaternary(this));
    if (m_value <= 0)
        return;
    QRectF done = track;
    // The done part is at least as wide as it is tall, so a tiny value still shows as a round dot.
    // For example, at 200 wide and 0.01 it would be 2 pixels and is drawn 4.
    done.setWidth(std::max(track.height(), track.width() * m_value));
    painter.fillPath(theme::capsule(done), m_tint.isValid() ? m_tint : theme::cyan(this));
}

} // namespace halvane
