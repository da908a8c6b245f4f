#pragma once

#include "ui/common/focus_ring.h"
#include "ui/common/theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QPolygonF>
#include <QStaticText>

namespace halvane {

class HoverFeedback;

// A small chip in one painted widget: an optional leading symbol, the text (plain, one line, elided when the chip is
// narrower than it wants) and an optional trailing symbol that acts as its own button (a remove cross). The domain
// chips, app chips and quick-block chips of the screens are Chips. `clicked()` comes from the body,
// `trailingClicked()` from the trailing symbol; with `setBodyClickable(false)` only the trailing symbol reacts to the
// pointer, and Space or Return on the focused chip press the trailing symbol.
class Chip final : public QAbstractButton {
    Q_OBJECT
public:
    explicit Chip(const QString &text = QString(), QWidget *parent = nullptr);

    void setTextStyle(theme::TextStyle style, QFont::Weight weight = QFont::Normal);
    // The colour of text and symbols, and the fill and outline; the hovered look is blended in (instantly).
    void setColors(const QColor &content, const QColor &fill, const QColor &stroke = Qt::transparent);
    void setHoverColors(const QColor &fill, const QColor &stroke = Qt::transparent);
    void setRadius(qreal radius);
    void setCapsule(bool capsule);
    void setPadding(qreal horizontal, qreal vertical);
    void setSpacing(qreal spacing);
    void setLeadingSymbol(const QString &name, qreal pointSize = 0);
    void setTrailingSymbol(const QString &name, qreal pointSize = 0);
    void setBodyClickable(bool clickable);
    // The text's colour when it differs from the symbols' (e.g. secondary text beside a coloured icon).
    void setTextColor(const QColor &color);

    QColor contentColor() const { return m_content; }
    QString shownText() const;
    bool isHovered() const;
    // Where the trailing symbol reacts, in the chip's coordinates (empty without one).
    QRectF trailingRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void trailingClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Return and Enter press a focused button, as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qreal symbolBox(qreal pointSize) const;
    qreal leadingWidth() const;
    qreal trailingWidth() const;
    void invalidate();

    QColor m_content;
    QColor m_textColor;
    QColor m_fill = Qt::transparent;
    QColor m_stroke = Qt::transparent;
    QColor m_hoverFill;
    QColor m_hoverStroke;
    qreal m_radius = 4;
    bool m_capsule = false;
    qreal m_padH = 8;
    qreal m_padV = 4;
    qreal m_spacing = 4;
    QString m_leading;
    qreal m_leadingSize = 0;
    QString m_trailing;
    qreal m_trailingSize = 0;
    bool m_bodyClickable = true;
    HoverFeedback *m_hover;
    mutable bool m_valid = false;
    mutable int m_validWidth = -1; // a hidden widget's resize arrives late; the width keys the cache
    mutable QString m_shown;
    mutable QStaticText m_static;
    QPolygonF m_shape; // the outline, flattened once per size
    bool m_pressOnTrailing = false;
    FocusRing m_ring;
};

} // namespace halvane
