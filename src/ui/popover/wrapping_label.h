#pragma once

#include "ui/common/theme.h"

#include <QWidget>

namespace halvane {

// Plain text (never rich text) wrapped over several lines at word boundaries, optionally cut after a number of lines
// with an ellipsis: for outside texts that may wrap (anchors, tasks, reasoning) and the screens' own sentences.
class WrappingLabel final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal textOpacity READ textOpacity WRITE setTextOpacity)
public:
    explicit WrappingLabel(const QString &text = QString(), theme::TextStyle style = theme::TextStyle::body,
                           QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);
    void setTextStyle(theme::TextStyle style, QFont::Weight weight = QFont::Normal);
    void setHierarchy(theme::Hierarchy level);
    void setColor(const QColor &color);
    QColor shownColor() const;
    // 0: as many lines as the text needs.
    void setMaximumLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    qreal textOpacity() const { return m_opacity; }
    void setTextOpacity(qreal opacity);
    // The lines as drawn at `width`, the last one elided when the text was cut.
    QStringList linesFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    theme::Hierarchy m_level = theme::Hierarchy::primary;
    QColor m_color;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    qreal m_opacity = 1.0;
};

} // namespace halvane
