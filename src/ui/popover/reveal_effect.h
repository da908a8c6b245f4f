#pragma once

#include "ui/common/motion.h"

#include <QGraphicsEffect>

namespace halvane {

// An entrance of a whole widget: faded, scaled about its centre and shifted sideways while it arrives, drawn from
// its own picture. It is only installed while the entrance runs, so a settled widget paints directly again.
class RevealEffect final : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal revealOpacity READ revealOpacity WRITE setRevealOpacity)
    Q_PROPERTY(qreal revealScale READ revealScale WRITE setRevealScale)
    Q_PROPERTY(qreal revealOffset READ revealOffset WRITE setRevealOffset)
public:
    struct From {
        qreal opacity = 0;
        qreal scale = 1;
        qreal offset = 0; // points to the right
    };

    // Starts `widget` at `from` and brings it to rest along `curve` after `delay` seconds. Immediate motion: at
    // rest at once.
    static void reveal(QWidget *widget, From from, const MotionCurve &curve, qreal delay = 0);
    // Holds `widget` at `from` until a later reveal() (a widget that waits for a flag).
    static void hold(QWidget *widget, From from);

    qreal revealOpacity() const { return m_opacity; }
    void setRevealOpacity(qreal opacity);
    qreal revealScale() const { return m_scale; }
    void setRevealScale(qreal scale);
    qreal revealOffset() const { return m_offset; }
    void setRevealOffset(qreal offset);

protected:
    void draw(QPainter *painter) override;

private:
    explicit RevealEffect(From from, QObject *parent = nullptr);
    static RevealEffect *install(QWidget *widget, From from);

    qreal m_opacity;
    qreal m_scale;
    qreal m_offset;
};

} // namespace halvane
