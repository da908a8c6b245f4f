#pragma once

#include "ui/common/theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>

#include <optional>

namespace halvane {

class TextLine;

// One line of plain text, never rich text, cut with an ellipsis when narrower than the text: the label for outside
// text (tasks, anchors, app names, domains, stored names, backend texts) and for the screens' own short texts. Its
// ideal width is the whole text; it can shrink to the ellipsis.
class ElidedLabel final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal textOpacity READ textOpacity WRITE setTextOpacity)
public:
    explicit ElidedLabel(const QString &text = QString(), theme::TextStyle style = theme::TextStyle::body,
                         QWidget *parent = nullptr);
    ~ElidedLabel() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    // A tooltip that shows `text` as it is: a tooltip takes a text that looks like markup as rich text. For the whole
    // text of a control that cuts it short.
    static QString plainToolTip(const QString &text);
    void setTextStyle(theme::TextStyle style, QFont::Weight weight);
    void setTextStyle(theme::TextStyle style);
    // Colour: a hierarchical level of the palette's text colour (primary by default) or an explicit colour.
    void setHierarchy(theme::Hierarchy level);
    void setColor(const QColor &color);
    // A named colour in the variant of the label's appearance whenever it draws.
    void setColor(theme::SystemColor color);
    QColor shownColor() const;
    void setAlignment(Qt::Alignment alignment);
    void setElideMode(Qt::TextElideMode mode);
    void setStrikeOut(bool on);
    // Fades of the screens (animate with Motion::animate).
    qreal textOpacity() const { return m_opacity; }
    void setTextOpacity(qreal opacity);
    // The label lies straight on its ancestors' plain backgrounds: it draws what lies under its text itself, so a new
    // text repaints the label alone (see backdrop::paintUnder).
    void setDrawsBackdrop(bool on);

    // The text as shown at the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void invalidate();
    // Where the shown line is drawn from, for a line of `size`.
    QPointF topLeft(const QSizeF &size) const;
    // What a new text changes of the label, against the line shown before it (null: none was laid out).
    QRect changeSince(const TextLine *before) const;

    QString m_text;
    theme::Hierarchy m_level = theme::Hierarchy::primary;
    QColor m_color;
    std::optional<theme::SystemColor> m_named;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    qreal m_opacity = 1.0;
    // The shaped line for the current text, font and width, kept between paints. Laid out whole first, for the
    // text's width: what is shown when it fits.
    mutable QString m_shown;
    mutable std::unique_ptr<TextLine> m_line;
    mutable bool m_valid = false;
    mutable int m_validWidth = -1;   // a hidden widget's resize arrives late; the width keys the cache
    mutable qreal m_wholeWidth = -1; // the text on one line, for the size hints: kept until the text or font changes
    qreal wholeWidth() const;
};

} // namespace halvane
