#pragma once

#include "ui/common/focus_ring.h"
#include "ui/common/theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

namespace halvane {

class HoverFeedback;

enum class ButtonStyle {
    plain,             // text (and symbol) only, in the tint or the primary colour
    bordered,          // a soft fill: the tint at low opacity, or the primary colour at 8 %
    borderedProminent, // a solid fill in the tint, light or dark text by contrast
};
enum class ControlSize { small, regular, large };

// The push button of every screen: a text and/or a symbol in one of the presets, painted by the kit. The tint
// defaults to the palette's highlight (cyan).
class KitButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit KitButton(const QString &text = QString(), ButtonStyle style = ButtonStyle::bordered,
                       QWidget *parent = nullptr);

    ButtonStyle buttonStyle() const { return m_style; }
    void setButtonStyle(ButtonStyle style);
    ControlSize controlSize() const { return m_size; }
    void setControlSize(ControlSize size);
    // An invalid colour goes back to the default tint.
    QColor tint() const;
    void setTint(const QColor &tint);
    // A named colour in the variant of the button's appearance whenever it draws.
    void setTint(theme::SystemColor tint);
    // A plain button's text colour when it should not be the tint: a level of the text colour of the button's
    // appearance whenever it draws, or a colour as given.
    void setContentColor(const QColor &color);
    void setContentColor(theme::Hierarchy level);
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    // Symbol after the text instead of before it.
    void setSymbolTrailing(bool trailing);
    // Pill shape instead of the rounded rectangle.
    void setCapsule(bool capsule);
    void setTextWeight(QFont::Weight weight);
    // Stretch to the width the layout offers.
    void setFullWidth(bool full);

    bool isHovered() const;
    QColor fillColor() const;
    QColor contentColor() const;
    bool showsFocusRing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Return and Enter press a focused button, as Space does (see FocusRing).
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshFont();
    // The tint set on the button, resolved; invalid when none is.
    QColor ownTint() const;
    int controlHeight() const;
    int horizontalPadding() const;
    qreal symbolSize() const;

    ButtonStyle m_style;
    ControlSize m_size = ControlSize::regular;
    QColor m_tint;
    std::optional<theme::SystemColor> m_namedTint;
    QColor m_content;
    std::optional<theme::Hierarchy> m_contentLevel;
    QString m_symbol;
    bool m_trailing = false;
    bool m_capsule = false;
    bool m_fullWidth = false;
    QFont::Weight m_weight = QFont::Normal;
    HoverFeedback *m_hover;
    FocusRing m_ring;
};

} // namespace halvane
