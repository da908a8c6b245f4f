#pragma once

#include "ui/common/theme.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

namespace halvane {

class CurveAnimation;
class MotionLoop;

enum class SymbolEffect { bounce, bounceUp, wiggle, breathe, rotate, replace };

// One system symbol (by its name, through SymbolImage) in a colour and a size, with the symbol effects:
// - triggers: bounce and bounce-up play once for every change of their Bool, wiggle for every change of its Int
//   (whichever direction); a fresh view has seen false and 0;
// - indefinite: breathe while active, rotate (speed 0.3) while on, each a MotionLoop (so only while on screen);
// - replace: a changed symbol morphs (shrinks and fades out, the new one grows in) while the transition is on.
// Effects play only while Motion::symbolEffectsEnabled(); otherwise the view is a still symbol. Under
// Motion::immediate() triggered effects count as played but land at once and indefinite ones stay still.
class SymbolView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal symbolOpacity READ symbolOpacity WRITE setSymbolOpacity)
    Q_PROPERTY(qreal symbolScale READ symbolScale WRITE setSymbolScale)
public:
    // `pointSize` is the size of the system font the symbol is given in (as drawn; it grows with theme::textScale());
    // the glyph is drawn a tenth larger (the icon font's glyphs carry their own margin) in a box 1.3 times the size,
    // which leaves room for the effects.
    explicit SymbolView(const QString &symbol = QString(), const QColor &color = QColor(), qreal pointSize = 13,
                        QWidget *parent = nullptr);
    // In a named colour, the variant of the view's appearance whenever it draws.
    SymbolView(const QString &symbol, theme::SystemColor color, qreal pointSize = 13, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    // An invalid colour draws in a hierarchical level of the palette's text colour (primary unless set).
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void setColor(theme::SystemColor color);
    void setHierarchy(theme::Hierarchy level);
    QColor shownColor() const;
    qreal pointSize() const { return m_pointSize; }
    void setPointSize(qreal pointSize);

    // Entrance fades and growths of the screens (animate them with Motion::animate).
    qreal symbolOpacity() const { return m_opacity; }
    void setSymbolOpacity(qreal opacity);
    qreal symbolScale() const { return m_scale; }
    void setSymbolScale(qreal scale);

    // The effects. `animate` false records a trigger's value without playing (a view's first value).
    void setReplaceTransition(bool on);
    void setRotating(bool on);
    void setBreathing(bool active);
    void setBounceTrigger(bool trigger, bool animate = true);
    void setBounceUpTrigger(bool trigger, bool animate = true);
    void setWiggleTrigger(int trigger, bool animate = true);

    bool replaceTransition() const { return m_replace; }
    // Whether the indefinite effect is running now (asked for and effects enabled).
    bool isRotating() const;
    bool isBreathing() const;
    // How often an effect has played in this view's life.
    int playCount(SymbolEffect effect) const { return m_playCounts.at(static_cast<size_t>(effect)); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The side of the square box a symbol of `pointSize` takes (its size hint), for measuring without building one.
    static int sideFor(qreal pointSize);

signals:
    void effectPlayed(SymbolEffect effect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void play(SymbolEffect effect);
    void updateLoops();
    void playBreathFromPictures();
    qreal glyphBox() const;
    qreal glyphSize() const;

    QString m_symbol;
    QString m_previousSymbol;
    QColor m_color;
    theme::Hierarchy m_level = theme::Hierarchy::primary;
    std::optional<theme::SystemColor> m_named;
    qreal m_pointSize;
    qreal m_opacity = 1.0;
    qreal m_scale = 1.0;

    bool m_replace = false;
    bool m_rotateWanted = false;
    bool m_breatheWanted = false;
    bool m_bounceTrigger = false;
    bool m_bounceUpTrigger = false;
    int m_wiggleTrigger = 0;
    std::array<int, 6> m_playCounts{};

    // Phases of the running effects, 0..1 (0 = at rest).
    qreal m_bouncePhase = 0;
    qreal m_bounceUpPhase = 0;
    qreal m_wigglePhase = 0;
    qreal m_replacePhase = 1; // 1 = the new symbol fully in
    qreal m_rotation = 0;     // degrees
    qreal m_breathPhase = 0;
    std::array<QPointer<CurveAnimation>, 6> m_running;
    MotionLoop *m_rotateLoop = nullptr;
    MotionLoop *m_breatheLoop = nullptr;
};

} // namespace halvane
