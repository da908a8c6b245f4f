#pragma once

#include "ui/common/focus_ring.h"
#include "ui/common/hover_feedback.h"

#include <QAbstractButton>
#include <QColor>
#include <QPolygonF>

namespace halvane {

// A button in the plain style whose label is its whole content: cards, chips and rows. Put any layout of labels and
// symbols in it; clicks anywhere inside (labels included) press it. It keeps a hover state (instant or 0.15 s
// ease-in-out) and can paint its own card: fill and stroke blended from the normal to the hovered colours, in a
// continuous rounded rectangle (or a capsule).
class PlainButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainButton(QWidget *parent = nullptr,
                         HoverFeedback::Transition transition = HoverFeedback::Transition::instant);

    HoverFeedback *hover() const { return m_hover; }
    bool isHovered() const { return m_hover->isHovered(); }
    bool showsFocusRing() const;

    struct Look {
        QColor fill = Qt::transparent;
        QColor stroke = Qt::transparent;
    };
    void setCardLook(const Look &normal, const Look &hovered, qreal radius, qreal strokeWidth = 1);
    void setCardLook(const Look &look, qreal radius, qreal strokeWidth = 1) {
        setCardLook(look, look, radius, strokeWidth);
    }
    void setCapsule(bool capsule);
    // Dimmed while pressed (the plain style's feedback); on by default.
    void setPressedDimming(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Return and Enter press a focused button, as Space does (see FocusRing).
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    HoverFeedback *m_hover;
    Look m_normal;
    Look m_hovered;
    qreal m_radius = 0;
    qreal m_strokeWidth = 1;
    bool m_capsule = false;
    bool m_dimPressed = true;
    QPolygonF m_shape;            // the outline, flattened once per size
    FocusRing m_ring;
};

} // namespace halvane
