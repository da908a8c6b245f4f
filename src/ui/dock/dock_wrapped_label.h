#pragma once

#include "ui/common/theme.h"

#include <QWidget>

namespace halvane {

// Plain text over at most `maxLines` lines, wrapped at words and cut with an ellipsis on the last line: tasks,
// taglines, anchors and reasoning texts. Height for width; never rich text.
class DockWrappedLabel final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal textOpacity READ textOpacity WRITE setTextOpacity)
public:
    explicit DockWrappedLabel(const QString &text = QString(), theme::TextStyle style = theme::TextStyle::body,
                              int maxLines = 0, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setTextStyle(theme::TextStyle style, QFont::Weight weight = QFont::Normal);
    void setHierarchy(theme::Hierarchy level);
    void setColor(const QColor &color);
    // 0: no limit.
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    // The width the ideal size is measured at (a card of known width); 0: the text's own width, at most 360.
    void setPreferredWidth(int width);
    qreal textOpacity() const { return m_opacity; }
    void setTextOpacity(qreal opacity);

    // The lines as shown at `width` (the last one elided when cut).
    QStringList shownLines(int width) const;
    bool isCut(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QColor shownColor() const;

    QString m_text;
    theme::Hierarchy m_level = theme::Hierarchy::primary;
    QColor m_color;
    int m_maxLines;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    qreal m_opacity = 1.0;
    int m_preferredWidth = 0;
};

} // namespace halvane
