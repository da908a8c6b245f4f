#pragma once

#include "ui/common/theme.h"

#include <QColor>
#include <QPolygonF>
#include <QWidget>

namespace halvane {

// A plain surface for a group of views: a fill and an optional hairline in a continuous rounded rectangle (or a
// capsule). Put a layout in it. Not clickable: a clickable card is a PlainButton. A text field drawn without its own
// outline on a card (a TextField with the plain look, a multi-line editor) shows its focus as the card's outline in
// the field's tint, as a TextField's own hairline does.
class Card final : public QWidget {
    Q_OBJECT
public:
    explicit Card(const QColor &fill = QColor(), qreal radius = 12, QWidget *parent = nullptr);
    // A fill worked out from the theme for the card's appearance whenever it draws.
    Card(theme::Ink fill, qreal radius, QWidget *parent = nullptr);

    // An invalid fill is the primary colour at 5 % of the card's appearance.
    void setFill(const QColor &fill);
    void setFill(theme::Ink fill);
    void setStroke(const QColor &stroke, qreal width = 1);
    void setRadius(qreal radius);
    void setCapsule(bool capsule);
    QColor shownFill() const;
    // The text field on this card (not on a card inside it) that has the keyboard focus, if any.
    QWidget *focusedField() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_fill;
    theme::Ink m_ink;
    QColor m_stroke = Qt::transparent;
    qreal m_strokeWidth = 1;
    qreal m_radius;
    bool m_capsule = false;
    bool m_fieldFocused = false;
    QPolygonF m_shape;
};

} // namespace halvane
