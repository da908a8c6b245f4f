#pragma once

#include "ui/common/theme.h"

#include <QColor>
#include <QLineEdit>

namespace halvane {

// The single-line text field of the screens: the palette's text on a rounded fill with a hairline that turns to the
// tint while the field has focus, an optional leading symbol, the placeholder in the tertiary colour. `plain` draws
// no background (rows that edit in place). Colours follow the widget's appearance unless set.
class TextField final : public QLineEdit {
    Q_OBJECT
public:
    enum class Look { rounded, plain };

    explicit TextField(const QString &placeholder = QString(), QWidget *parent = nullptr);

    void setLook(Look look);
    Look look() const { return m_look; }
    void setTextStyle(theme::TextStyle style, QFont::Weight weight = QFont::Normal);
    void setLeadingSymbol(const QString &name);
    void setTint(const QColor &tint);
    // Explicit fill and hairline (e.g. white 8 % on the dark panels); invalid colours go back to the defaults.
    void setColors(const QColor &fill, const QColor &stroke);
    void setCornerRadius(qreal radius);
    // Space before and after the text, and the leading symbol's side and its gap to the text (8, 14 and 6).
    void setInsets(int padding, int symbolSide, int symbolGap);
    // Height of a regular control (28) or a large one (34).
    void setLarge(bool large);

    // The hairline of a focused field: the field's tint (a TextField's own, else the brand cyan), and its width. A
    // card under a field without an outline draws it (card.h).
    static QColor focusedStroke(const QWidget &field);
    static constexpr qreal focusedStrokeWidth = 1.5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    Look m_look = Look::rounded;
    QString m_symbol;
    QColor m_tint;
    QColor m_fill;
    QColor m_stroke;
    qreal m_radius = 7;
    int m_padding = 8;
    int m_symbolSide = 14;
    int m_symbolGap = 6;
    bool m_large = false;
};

} // namespace halvane
