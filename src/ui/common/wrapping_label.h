#pragma once

#include "ui/common/theme.h"

#include <QWidget>

#include <array>

#include <optional>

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
    // A named colour in the variant of the label's appearance whenever it draws.
    void setColor(theme::SystemColor color);
    QColor shownColor() const;
    // 0: as many lines as the text needs.
    void setMaximumLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    // The widest the ideal size gets from the text's own width: a popover's row, or the main window's.
    static constexpr int popoverRowWidth = 268;
    static constexpr int windowRowWidth = 360;
    void setNaturalWidthLimit(int width);
    // The width the ideal size is measured at (a card of known width); 0: the text's own width, up to the limit.
    void setPreferredWidth(int width);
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
    // The text, font or line limit changed: what was measured no longer holds.
    void remeasure();

    QString m_text;
    QFont m_font;
    theme::Hierarchy m_level = theme::Hierarchy::primary;
    QColor m_color;
    std::optional<theme::SystemColor> m_named;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    qreal m_opacity = 1.0;
    int m_preferredWidth = 0;
    int m_naturalLimit = popoverRowWidth;
    // Layouts ask the same widths again whenever anything in the window moves (a clock's text each second): the
    // last few answers, and the text's own width, are kept until the text changes.
    struct Measured {
        int width = -1;
        int lines = 0;
    };
    mutable std::array<Measured, 4> m_measured;
    mutable int m_nextMeasured = 0;
    mutable qreal m_naturalWidth = -1;
};

} // namespace halvane
