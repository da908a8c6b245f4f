#include "ui/common/symbol_view.h"

#include "ui/common/motion.h"
#include "ui/common/motion_loop.h"
#include "ui/common/symbol_image.h"
#include "ui/common/theme.h"

#include <QEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace halvane {

namespace {

constexpr qreal pi = std::numbers::pi;
constexpr qreal bounceSeconds = 0.55;
constexpr qreal wiggleSeconds = 0.7;
constexpr qreal replaceSeconds = 0.3;
constexpr qreal breatheSeconds = 2.0;
// The rotate effect at speed 0.3: one turn in 1 / 0.3 seconds.
constexpr qreal rotateTurnSeconds = 1.0 / 0.3;
// Frames a second each effect needs: a slow two-second swell of opacity and size at 10 (the rate of the tank's
// bubbles, so the two share their wake-ups on the dive screens), a small glyph turning 108 degrees a second at 30.
constexpr qreal breatheFramesPerSecond = 10;
constexpr qreal rotateFramesPerSecond = 30;

// Scale of a bounce: a short squeeze, then a small overshoot settling back to 1.
qreal bounceScale(qreal p) {
    if (p <= 0 || p >= 1)
        return 1;
    return 1.0 - 0.2 * std::sin(3.0 * pi * p) * (1.0 - p) * (1.0 - p);
}

// Lift of an upward bounce, as a fraction of the glyph box: up and back with a little second hop.
qreal bounceUpLift(qreal p) {
    if (p <= 0 || p >= 1)
        return 0;
    if (p < 0.7)
        return 0.12 * std::sin(pi * p / 0.7);
    return 0.025 * std::sin(pi * (p - 0.7) / 0.3);
}

// Tilt of a wiggle in degrees: a few swings dying away.
qreal wiggleAngle(qreal p) {
    if (p <= 0 || p >= 1)
        return 0;
    return 14.0 * std::sin(4.0 * pi * p) * (1.0 - p);
}

} // namespace

SymbolView::SymbolView(const QString &symbol, const QColor &color, qreal pointSize, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_color(color), m_pointSize(pointSize) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SymbolView::SymbolView(const QString &symbol, theme::SystemColor color, qreal pointSize, QWidget *parent)
    : SymbolView(symbol, QColor(), pointSize, parent) {
    m_named = color;
}

void SymbolView::setSymbol(const QString &symbol) {
    if (symbol == m_symbol)
        return;
    m_previousSymbol = m_symbol;
    m_symbol = symbol;
    if (m_replace && Motion::symbolEffectsEnabled() && !m_previousSymbol.isEmpty()) {
        play(SymbolEffect::replace);
    } else {
        m_replacePhase = 1;
    }
    update();
}

void SymbolView::setColor(const QColor &color) {
    if (color == m_color && !m_named)
        return;
    m_color = color;
    m_named.reset();
    update();
}

void SymbolView::setColor(theme::SystemColor color) {
    if (m_named == color && !m_color.isValid())
        return;
    m_color = QColor();
    m_named = color;
    update();
}

void SymbolView::setHierarchy(theme::Hierarchy level) {
    m_color = QColor();
    m_named.reset();
    m_level = level;
    update();
}

QColor SymbolView::shownColor() const {
    if (m_color.isValid())
        return m_color;
    return m_named ? theme::color(*m_named, this) : theme::label(m_level, this);
}

void SymbolView::setPointSize(qreal pointSize) {
    m_pointSize = pointSize;
    updateGeometry();
    update();
}

void SymbolView::setSymbolOpacity(qreal opacity) {
    m_opacity = opacity;
    update();
}

void SymbolView::setSymbolScale(qreal scale) {
    m_scale = scale;
    update();
}

void SymbolView::setReplaceTransition(bool on) {
    m_replace = on;
}

void SymbolView::setRotating(bool on) {
    if (on == m_rotateWanted)
        return; // screens set it on every refresh
    m_rotateWanted = on;
    updateLoops();
}

void SymbolView::setBreathing(bool active) {
    if (active == m_breatheWanted)
        return; // screens set it on every refresh
    m_breatheWanted = active;
    updateLoops();
}

void SymbolView::setBounceTrigger(bool trigger, bool animate) {
    if (trigger == m_bounceTrigger)
        return;
    m_bounceTrigger = trigger;
    if (animate)
        play(SymbolEffect::bounce);
}

void SymbolView::setBounceUpTrigger(bool trigger, bool animate) {
    if (trigger == m_bounceUpTrigger)
        return;
    m_bounceUpTrigger = trigger;
    if (animate)
        play(SymbolEffect::bounceUp);
}

void SymbolView::setWiggleTrigger(int trigger, bool animate) {
    if (trigger == m_wiggleTrigger)
        return;
    m_wiggleTrigger = trigger;
    if (animate)
        play(SymbolEffect::wiggle);
}

bool SymbolView::isRotating() const {
    return m_rotateWanted && Motion::symbolEffectsEnabled();
}

bool SymbolView::isBreathing() const {
    return m_breatheWanted && Motion::symbolEffectsEnabled();
}

void SymbolView::play(SymbolEffect effect) {
    if (!Motion::symbolEffectsEnabled())
        return;
    ++m_playCounts.at(static_cast<size_t>(effect));
    emit effectPlayed(effect);
    auto phaseOf = [this](SymbolEffect e) -> qreal * {
        switch (e) {
        case SymbolEffect::bounce:
            return &m_bouncePhase;
        case SymbolEffect::bounceUp:
            return &m_bounceUpPhase;
        case SymbolEffect::wiggle:
            return &m_wigglePhase;
        case SymbolEffect::replace:
            return &m_replacePhase;
        default:
            return nullptr;
        }
    };
    qreal *phase = phaseOf(effect);
    if (!phase)
        return;
    const qreal seconds = effect == SymbolEffect::wiggle    ? wiggleSeconds
                          : effect == SymbolEffect::replace ? replaceSeconds
                                                            : bounceSeconds;
    // A new play restarts the effect. Phases run linearly; the effect's shape lives in the functions above.
    QPointer<CurveAnimation> &running = m_running.at(static_cast<size_t>(effect));
    if (running) {
        running->stop();
        running->deleteLater();
    }
    if (effect == SymbolEffect::replace)
        m_replacePhase = 0;
    running = Motion::animateValue(this, 0.0, 1.0, MotionCurve::linear(seconds), [this, phase](qreal value) {
        *phase = value >= 1.0 && phase != &m_replacePhase ? 0.0 : value;
        update();
    });
    if (Motion::immediate())
        *phase = phase == &m_replacePhase ? 1.0 : 0.0;
    update();
}

void SymbolView::updateLoops() {
    // Still under immediate motion: a loop never runs then, and the symbol shows its resting pose.
    const bool rotate = isRotating();
    if (rotate && !m_rotateLoop) {
        m_rotateLoop = new MotionLoop(this, rotateFramesPerSecond, [this](qreal seconds) {
            m_rotation = 360.0 * std::fmod(seconds / rotateTurnSeconds, 1.0);
            m_rotateLoop->update();
        });
    }
    if (m_rotateLoop && rotate != m_rotateLoop->isActive()) {
        if (rotate) {
            m_rotateLoop->start();
        } else {
            m_rotateLoop->stop();
            m_rotation = 0;
        }
    }
    const bool breathe = isBreathing();
    if (breathe && !m_breatheLoop) {
        m_breatheLoop = new MotionLoop(this, breatheFramesPerSecond, [this](qreal seconds) {
            m_breathPhase = std::fmod(seconds / breatheSeconds, 1.0);
            m_breatheLoop->update();
        });
        playBreathFromPictures();
    }
    if (m_breatheLoop && breathe != m_breatheLoop->isActive()) {
        if (breathe) {
            m_breatheLoop->start();
        } else {
            m_breatheLoop->stop();
            m_breathPhase = 0;
        }
    }
    update();
}

void SymbolView::playBreathFromPictures() {
    // A breath's frames come round again every two seconds: the display server can play them from pictures (any
    // other effect painting the symbol has them drawn again).
    const int cycle = static_cast<int>(std::lround(breatheSeconds * breatheFramesPerSecond));
    m_breatheLoop->setRepeatingFrames(
        rect(), 0, cycle, [this, cycle](int frame) { m_breathPhase = static_cast<qreal>(frame % cycle) / cycle; });
}

void SymbolView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_breatheLoop)
        playBreathFromPictures();
}

qreal SymbolView::glyphBox() const {
    return sideFor(m_pointSize);
}

int SymbolView::sideFor(qreal pointSize) {
    // Room around the glyph for the bounce's overshoot and the upward hop.
    return static_cast<int>(std::ceil(theme::scaled(pointSize) * 1.3));
}

qreal SymbolView::glyphSize() const {
    // Symbols stand beside text and grow with it.
    return theme::scaled(m_pointSize) * 1.1;
}

QSize SymbolView::sizeHint() const {
    const int side = sideFor(m_pointSize);
    return {side, side};
}

void SymbolView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void SymbolView::paintEvent(QPaintEvent *) {
    if (m_opacity <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor ink = shownColor();
    const qreal box = glyphBox();
    const qreal glyph = glyphSize();
    const QPointF centre = QRectF(rect()).center();

    // Breathing: a slow pulse of opacity and size.
    const qreal breath = m_breathPhase > 0 ? (1.0 - std::cos(2.0 * pi * m_breathPhase)) / 2.0 : 0.0;
    const qreal scale = m_scale * bounceScale(m_bouncePhase) * (1.0 - 0.06 * breath);
    const qreal lift = bounceUpLift(m_bounceUpPhase) * box;
    const qreal angle = m_rotation + wiggleAngle(m_wigglePhase);
    const qreal opacity = m_opacity * (1.0 - 0.55 * breath);

    auto draw = [&](const QString &name, qreal extraScale, qreal alpha) {
        if (name.isEmpty() || alpha <= 0.0)
            return;
        painter.save();
        painter.translate(centre.x(), centre.y() - lift);
        painter.rotate(angle);
        painter.scale(scale * extraScale, scale * extraScale);
        painter.setOpacity(opacity * alpha);
        SymbolImage::paint(painter, QRectF(-glyph / 2, -glyph / 2, glyph, glyph), name, ink);
        painter.restore();
    };
    if (m_replacePhase < 1.0) {
        const qreal p = m_replacePhase;
        draw(m_previousSymbol, 1.0 - 0.5 * p, 1.0 - p);
        draw(m_symbol, 0.5 + 0.5 * p, p);
    } else {
        draw(m_symbol, 1.0, 1.0);
    }
}

} // namespace halvane
