#include "ui/popover/oxygen_tank_view.h"

#include "session/dive_mode.h"
#include "ui/common/elided_label.h"
#include "ui/common/motion.h"
#include "ui/common/motion_loop.h"
#include "ui/common/still_picture.h"
#include "ui/common/theme.h"
#include "ui/common/ticking_label.h"
#include "ui/popover/bubbles_overlay.h"
#include "ui/popover/popover_tone_color.h"
#include "ui/popover/tank_shape.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace halvane {

namespace {

constexpr qreal frameHeight = 56;
// The outline's opacity swings between 0.5 and 1, 0.8 s each way: 30 frames a second step it finely.
constexpr qreal pulseFramesPerSecond = 30;
constexpr qreal pulseHalfSeconds = 0.8;

QFont timeFont() {
    return theme::monospaceFont(theme::pixelSize(theme::TextStyle::title3), QFont::DemiBold);
}

} // namespace

OxygenTankView::OxygenTankView(double progress, const QString &timeText, bool isOnBreak, const QColor &accentColor,
                               QWidget *parent)
    : QWidget(parent), m_progress(progress), m_onBreak(isOnBreak), m_accent(accentColor),
      m_pulse(OxygenTankRules(progress, isOnBreak).isLow()) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_canvas = new QWidget(this);
    m_canvas->setFixedSize(static_cast<int>(OxygenTankRules::tankWidth), static_cast<int>(frameHeight));
    m_canvas->installEventFilter(this);
    row->addWidget(m_canvas, 0, Qt::AlignVCenter);
    m_pulseLoop = Motion::loop(m_canvas, pulseFramesPerSecond, [this](qreal seconds) {
        // 0.5 -> 1 -> 0.5, eased each way, for ever.
        const qreal t = std::fmod(seconds / pulseHalfSeconds, 2.0);
        const qreal half = t <= 1 ? t : 2 - t;
        m_pulsePhase = 0.5 + 0.5 * MotionCurve::easeInOut(pulseHalfSeconds).valueAt(half);
        if (pictureKey() != m_pictureKey)
            m_pulseLoop->update();
    });
    // 20 by 40, bottom-centred in the 50-high stack and moved 5 up.
    m_bubbles = new BubblesOverlay(m_canvas);
    const int stackTop = static_cast<int>((frameHeight - OxygenTankRules::tankHeight) / 2);
    m_bubbles->setGeometry(2, stackTop + 5, 20, 40);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // The time ticks every second in a fixed-width font: the popover is not laid out again for it.
    m_time = new TickingLabel(this);
    m_time->label()->setFont(timeFont());
    texts->addWidget(m_time);
    m_caption = new ElidedLabel(QString(), theme::TextStyle::caption2, this);
    m_caption->setHierarchy(theme::Hierarchy::secondary);
    texts->addWidget(m_caption);
    row->addLayout(texts);

    setValues(progress, timeText, isOnBreak, accentColor);
}

void OxygenTankView::setValues(double progress, const QString &timeText, bool isOnBreak, const QColor &accentColor) {
    const PictureKey before = pictureKey();
    m_progress = progress;
    m_onBreak = isOnBreak;
    m_accent = accentColor;
    const OxygenTankRules rules(progress, isOnBreak);
    m_time->setText(timeText);
    theme::setTextColor(m_time->label(), statusColor());
    m_caption->setText(rules.caption());
    m_bubbles->setVisible(rules.showsBubbles());
    if (m_pulse.update(rules.isLow()))
        applyPulse();
    const PictureKey after = pictureKey();
    if (after == before)
        return;
    // A fill that moved changes only the rows its surface crossed.
    const QRect changed = onlyFillMoved(after) ? fillChange(m_pictureFill, rules.fillHeight()) : m_canvas->rect();
    if (m_bubbles->isVisible() && changed.intersects(m_bubbles->geometry()))
        m_bubbles->tankChanged();
    m_canvas->update(changed);
}

void OxygenTankView::setDrawsBackdrop(bool on) {
    m_time->setDrawsBackdrop(on);
    m_caption->setDrawsBackdrop(on);
}

bool OxygenTankView::onlyFillMoved(const PictureKey &key) const {
    PictureKey same = key;
    same.fillHalfPixels = m_pictureKey.fillHalfPixels;
    return !m_picture.isNull() && same == m_pictureKey;
}

QRect OxygenTankView::fillChange(double from, double to) const {
    // The fill is the tank's outline squeezed to its height, standing on the tank's floor: its shoulders and neck
    // (12 points) and its rounded bottom (6) keep their heights, so a surface that moves changes the rows from the
    // higher one down to the lower one's shoulders; lower than both, all of it.
    const qreal top = (frameHeight - OxygenTankRules::tankHeight) / 2;
    const qreal floor = top + OxygenTankRules::tankHeight;
    const qreal high = std::max(from, to);
    const qreal low = std::min(from, to);
    const qreal first = floor - std::max(high, 12.0);
    const qreal last = low >= 18 ? floor - low + 12 : floor;
    return QRectF(0, first, m_canvas->width(), last - first).toAlignedRect().adjusted(0, -1, 0, 1) & m_canvas->rect();
}

void OxygenTankView::applyPulse() {
    m_pulsePhase = 1.0;
    if (m_pulse.isPulsing() && !Motion::immediate())
        m_pulseLoop->start();
    else
        m_pulseLoop->stop();
}

QString OxygenTankView::timeText() const {
    return m_time->text();
}

QString OxygenTankView::caption() const {
    return m_caption->text();
}

QColor OxygenTankView::statusColor() const {
    DiveMode none;
    const PopoverTone tone = OxygenTankRules(m_progress, m_onBreak).statusTone();
    return tone == PopoverTone::modeAccent ? m_accent : toneColor(tone, none, this);
}

bool OxygenTankView::showsBubbles() const {
    return !m_bubbles->isHidden();
}

double OxygenTankView::outlineOpacity() const {
    const OxygenTankRules rules(m_progress, m_onBreak);
    if (!rules.isLow())
        return 1.0;
    return m_pulse.isPulsing() ? m_pulsePhase : 0.5;
}

bool OxygenTankView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_canvas && event->type() == QEvent::Paint) {
        paintTank(m_canvas);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

OxygenTankView::PictureKey OxygenTankView::pictureKey() const {
    const OxygenTankRules rules(m_progress, m_onBreak);
    const qreal ratio = m_canvas->devicePixelRatioF();
    // The fill is drawn again once it moved half a pixel, as the floating tank's liquid is: each step draws the rows
    // it crossed in the picture and in every frame of the bubbles over it.
    return {std::lround(rules.fillHeight() * ratio * 2),
            statusColor().rgba(),
            theme::secondary(this).rgba(),
            rules.outlineWidth(),
            std::lround(outlineOpacity() * 255),
            ratio};
}

void OxygenTankView::paintTank(QWidget *canvas) {
    const PictureKey key = pictureKey();
    if (m_picture.isNull() || key != m_pictureKey) {
        const auto draw = [this](QPainter &painter) { drawTank(painter, false); };
        const double fill = OxygenTankRules(m_progress, m_onBreak).fillHeight();
        if (onlyFillMoved(key)) {
            // Only the bands the surface crossed are drawn again, over the back outline's.
            still_picture::redrawRows(m_picture, key.ratio, fillChange(m_pictureFill, fill), draw, m_under);
        } else {
            if (m_under.isNull() || m_picture.isNull() || key.secondary != m_pictureKey.secondary ||
                key.ratio != m_pictureKey.ratio)
                m_under = still_picture::render(canvas->size(), key.ratio,
                                                [this](QPainter &painter) { drawTank(painter, true); });
            m_picture = still_picture::render(canvas->size(), key.ratio, draw, m_under);
        }
        m_pictureKey = key;
        m_pictureFill = fill;
    }
    QPainter painter(canvas);
    painter.drawPixmap(0, 0, m_picture);
}

void OxygenTankView::drawTank(QPainter &painter, bool under) const {
    const OxygenTankRules rules(m_progress, m_onBreak);
    const QSizeF tank(OxygenTankRules::tankWidth, OxygenTankRules::tankHeight);
    const QColor status = statusColor();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, (frameHeight - tank.height()) / 2);
    const QPainterPath outline = TankShape::path(tank);

    // Back outline.
    if (under) {
        painter.strokePath(outline, QPen(theme::withAlpha(theme::secondary(this), 0.3), 2));
        return;
    }

    // Fill: the whole outline squeezed to the air's height, at the bottom, clipped to the tank's frame.
    const qreal fillHeight = rules.fillHeight();
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), tank), Qt::IntersectClip);
    painter.translate(0, tank.height() - fillHeight);
    painter.fillPath(TankShape::path({tank.width(), fillHeight}), theme::withAlpha(status, 0.8));
    painter.restore();

    // Status outline.
    painter.save();
    painter.setOpacity(outlineOpacity());
    painter.strokePath(outline, QPen(status, rules.outlineWidth()));
    painter.restore();

    // Plate, 19 to 25 below the top, centred.
    const QRectF plate((tank.width() - 8) / 2, tank.height() - 6 - 25, 8, 6);
    if (still_picture::reaches(painter, plate))
        painter.fillPath(theme::continuousRoundedRect(plate, 2), theme::withAlpha(theme::secondary(this), 0.5));
}

} // namespace halvane
