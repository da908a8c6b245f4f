/*
 * Draws a twelve-spoke spinner and drives it from a motion loop. The loop callback turns elapsed
 * seconds into a phase snapped to whole spokes and asks for a repaint, and paintEvent reads that
 * phase to pick the brightest spoke. showEvent starts the loop unless motion is immediate and
 * hideEvent stops it, so while still the spinner shows its last phase, or phase 0 if it never ran.
 */
#include "ui/common/progress_spinner.h"

#include "ui/common/motion.h"
#include "ui/common/motion_loop.h"
#include "ui/common/theme.h"

#include <QPainter>

#include <cmath>

namespace halvane {

namespace {
constexpr int spokes = 12;
} // namespace

ProgressSpinner::ProgressSpinner(int diameter, const QColor &color, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_color(color),
      // One step of a spoke at a time, twelve a second, as the system's indicator moves.
      m_loop(Motion::loop(this, spokes, [this](qreal seconds) {
          // Snaps to whole twelfths of a turn: at 2.37 s, fmod gives 0.37, times 12 is 4.44, floor
          // gives 4, so the phase is 4/12 and the lead moves one spoke at a time.
          m_phase = std::floor(std::fmod(seconds, 1.0) * spokes) / spokes;
          update();
      })) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool ProgressSpinner::isSpinning() const {
    return m_loop->isActive();
}

QSize ProgressSpinner::sizeHint() const {
    return QSize(m_diameter, m_diameter);
}

void ProgressSpinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The isSpinning check keeps a repeated show from restarting a loop that is already running.
    if (!Motion::immediate() && !isSpinning())
        m_loop->start();
}

void ProgressSpinner::hideEvent(QHideEvent *event) {
    m_loop->stop();
    QWidget::hideEvent(event);
}

void ProgressSpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = m_color.isValid() ? m_color : theme::secondary(this);
    const qreal size = std::min(width(), height());
    const qreal outer = size / 2.0;
    const qreal inner = outer * 0.45;
    // Never thinner than 1.5 px; at the default 20 px diameter the spokes are 2 px thick.
    const qreal thickness = std::max<qreal>(1.5, size / 10.0);
    painter.translate(rect().center() + QPointF(0.5, 0.5));
    // Rounding brings a phase such as 4/12 back to exactly 4 despite division error, and the
    // modulo keeps the lead within 0..11.
    const int lead = static_cast<int>(std::round(m_phase * spokes)) % spokes;
    for (int i = 0; i < spokes; ++i) {
        // The leading spoke is brightest; the ones behind it fade.
        const int behind = (lead - i + spokes) % spokes;
        QColor c = base;
        // Spoke alpha runs from the base alpha at 0 behind down to a quarter of it at 11 behind.
        c.setAlphaF(base.alphaF() * (1.0 - 0.75 * behind / static_cast<qreal>(spokes - 1)));
        QPen pen(c, thickness, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // Subtracting a quarter turn puts spoke 0 straight up; with y pointing down, the spokes
        // follow clockwise.
        const qreal angle = 2.0 * M_PI * i / spokes - M_PI / 2.0;
        const QPointF dir(std::cos(angle), std::sin(angle));
        // Both ends are inset by half the thickness so the round caps stay between the inner and
        // outer radii.
        painter.drawLine(dir * (inner + thickness / 2), dir * (outer - thickness / 2));
    }
}

} // namespace halvane
