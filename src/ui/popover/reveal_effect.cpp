/*
 * Drives a widget's entrance through a graphics effect that repaints the widget's own pixmap with
 * reduced opacity, a scale about its centre and a sideways shift. install() reuses the reveal
 * effect already on the widget, or creates one that the widget then owns. hold() parks the widget
 * at a start state, and reveal() animates it from that state to rest and then removes the effect
 * so the widget paints directly. Under immediate motion neither call installs anything, and
 * reveal() removes any graphics effect at once.
 */
#include "ui/popover/reveal_effect.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace halvane {

RevealEffect::RevealEffect(From from, QObject *parent)
    : QGraphicsEffect(parent), m_opacity(from.opacity), m_scale(from.scale), m_offset(from.offset) {}

RevealEffect *RevealEffect::install(QWidget *widget, From from) {
    // Reusing the installed effect avoids replacing it mid-animation; only its values are reset to
    // `from`.
    if (auto *existing = qobject_cast<RevealEffect *>(widget->graphicsEffect())) {
        existing->setRevealOpacity(from.opacity);
        existing->setRevealScale(from.scale);
        existing->setRevealOffset(from.offset);
        return existing;
    }
    auto *effect = new RevealEffect(from);
    widget->setGraphicsEffect(effect); // the widget owns it
    return effect;
}

void RevealEffect::hold(QWidget *widget, From from) {
    if (!widget || Motion::immediate())
        return;
    install(widget, from);
}

void RevealEffect::reveal(QWidget *widget, From from, const MotionCurve &curve, qreal delay) {
    if (!widget)
        return;
    if (Motion::immediate()) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    RevealEffect *effect = install(widget, from);
    // Both are guarded because the widget, or the effect with it, may be gone before a tick or the
    // end callback runs.
    QPointer<QWidget> target(widget);
    QPointer<RevealEffect> guard(effect);
    Motion::animateValue(
        effect, 0.0, 1.0, curve,
        [guard, from](qreal t) {
            if (!guard)
                return;
            // Each value moves linearly in t from its start to rest. With opacity 0 and scale 0.8,
            // t = 0.5 gives opacity 0.5 and scale 0.9, and an offset of 20 becomes 10.
            guard->setRevealOpacity(from.opacity + (1.0 - from.opacity) * t);
            guard->setRevealScale(from.scale + (1.0 - from.scale) * t);
            guard->setRevealOffset(from.offset * (1.0 - t));
        },
        delay,
        [target, guard] {
            // At rest: paint directly again. Removing deletes the effect and its animation, so not while the
            // animation is still reporting its end.
            QMetaObject::invokeMethod(
                target,
                [target, guard] {
                    // The effect is removed only if it is still this widget's effect; a widget
                    // since deleted or given another effect is left alone.
                    if (target && guard && target->graphicsEffect() == guard)
                        target->setGraphicsEffect(nullptr);
                },
                Qt::QueuedConnection);
        });
}

void RevealEffect::setRevealOpacity(qreal opacity) {
    // Opacity is kept within 0 to 1; scale and offset are stored as given.
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

void RevealEffect::setRevealScale(qreal scale) {
    m_scale = scale;
    update();
}

void RevealEffect::setRevealOffset(qreal offset) {
    m_offset = offset;
    update();
}

void RevealEffect::draw(QPainter *painter) {
    // At zero opacity nothing is drawn, not even the source.
    if (m_opacity <= 0)
        return;
    QPoint offset;
    // The source is rendered padded to the effect's bounding rect; `offset` receives where that
    // pixmap's top-left belongs in logical coordinates.
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    const QRectF bounds = boundingRectFor(sourceBoundingRect(Qt::LogicalCoordinates));
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = bounds.center();
    // The translate, scale and translate back make scaling happen about the centre. With scale
    // 0.8, a point 50 right of centre lands 40 right of it, then everything moves m_offset to the
    // right.
    painter->translate(centre.x() + m_offset, centre.y());
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

} // namespace halvane
