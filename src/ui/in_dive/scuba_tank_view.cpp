#include "ui/in_dive/scuba_tank_view.h"

#include "ui/common/motion.h"
#include "ui/in_dive/in_dive_colors.h"
#include "ui/in_dive/scuba_tank_shapes.h"

#include <QFontDatabase>
#include <QPainter>

namespace halvane {

using namespace in_dive_colors;

namespace {

constexpr QPointF centre{35, 50};

// A frame of `size` centred on the tank's centre moved by `offset`, in the tank's 70 by 100 coordinates.
QRectF framed(QSizeF size, QPointF offset = {}) {
    return {centre + offset - QPointF(size.width() / 2, size.height() / 2), size};
}

QPen stroke(const QColor &color, qreal width) {
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QColor gray(qreal opacity) {
    return named(theme::SystemColor::gray, opacity);
}

// A shape drawn inside `frame`: its outline is computed from (0, 0), so the painter moves to the frame first.
void fillShape(QPainter &p, const QRectF &frame, const QPainterPath &shape, const QBrush &brush) {
    p.save();
    p.translate(frame.topLeft());
    p.fillPath(shape, brush);
    p.restore();
}

void strokeShape(QPainter &p, const QRectF &frame, const QPainterPath &shape, const QPen &pen) {
    p.save();
    p.translate(frame.topLeft());
    p.strokePath(shape, pen);
    p.restore();
}

QLinearGradient leadingToTrailing(const QRectF &frame) {
    return QLinearGradient(QPointF(0, 0), QPointF(frame.width(), 0));
}

// Text with a soft dark halo in place of a blurred shadow.
void haloText(QPainter &p, const QRectF &rect, const QString &text, const QColor &color, const QColor &shadow,
              qreal radius) {
    QColor ring = shadow;
    ring.setAlphaF(shadow.alphaF() / 2.5);
    p.setPen(ring);
    for (const QPointF d :
         {QPointF(-radius / 2, 0), QPointF(radius / 2, 0), QPointF(0, -radius / 2), QPointF(0, radius / 2)})
        p.drawText(rect.translated(d), Qt::AlignCenter, text);
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, text);
}

} // namespace

ScubaTankView::ScubaTankView(QWidget *parent) : QWidget(parent), m_accent(theme::cyan(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ScubaTankView::setValues(double progress, const QString &timeText, bool isOnBreak, const QColor &accentColor) {
    if (progress == m_progress && timeText == m_timeText && isOnBreak == m_isOnBreak && accentColor == m_accent)
        return;
    m_progress = progress;
    m_timeText = timeText;
    m_isOnBreak = isOnBreak;
    m_accent = accentColor;
    updateBubbles();
    update();
}

QColor ScubaTankView::levelColor() const {
    return level(tank::levelColor(m_progress, m_isOnBreak), m_accent);
}

bool ScubaTankView::bubblesShown() const {
    return tank::showsBubbles(m_progress, m_isOnBreak);
}

bool ScubaTankView::bubblesAnimating() const {
    return m_bubblesRunning;
}

void ScubaTankView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateBubbles();
}

void ScubaTankView::hideEvent(QHideEvent *event) {
    stopBubbles();
    QWidget::hideEvent(event);
}

void ScubaTankView::updateBubbles() {
    // The bubbles start from the bottom each time they come on screen; an immediate world keeps them still.
    const bool wanted = bubblesShown() && isVisible() && !Motion::immediate();
    if (wanted == m_bubblesRunning)
        return;
    if (!wanted) {
        stopBubbles();
        return;
    }
    m_bubblesRunning = true;
    for (int i = 0; i < 3; ++i)
        startBubble(i, 0.3 * i);
}

void ScubaTankView::startBubble(int index, qreal delay) {
    m_bubbleAnimations[index] = Motion::animateValue(
        this, 0.0, 1.0, MotionCurve::easeOut(1.5),
        [this, index](qreal value) {
            m_bubble[index] = value;
            update();
        },
        delay,
        [this, index] {
            if (m_bubblesRunning)
                startBubble(index, 0); // forever, without reversing
        });
}

void ScubaTankView::stopBubbles() {
    m_bubblesRunning = false;
    for (QPointer<CurveAnimation> &animation : m_bubbleAnimations) {
        delete animation.data();
        animation = nullptr;
    }
    m_bubble.fill(0);
}

void ScubaTankView::applyTransform(QPainter &p) const {
    const qreal scale = std::min(width() / qreal(naturalSize.width()), height() / qreal(naturalSize.height()));
    p.translate((width() - naturalSize.width() * scale) / 2, (height() - naturalSize.height() * scale) / 2);
    p.scale(scale, scale);
    // The tank's own 70 by 100 box, with room for the tube above and the mouthpiece to the right.
    p.translate((naturalSize.width() - tankSize.width()) / 2.0, naturalSize.height() - tankSize.height());
}

void ScubaTankView::paintUnder(QPainter &p) const {
    // Layers 1 to 4: tube shadow, tube, tank body, outline.
    const QRectF tubeFrame = framed({50, 40}, {18, -35});
    const QPainterPath tube = scuba_tank_shapes::breathingTube(tubeFrame);
    strokeShape(p, tubeFrame, tube, stroke(black(0.6), 3));
    strokeShape(p, tubeFrame, tube, stroke(gray(0.4), 1.5));
    const QRectF body = framed({32, 70});
    const QPainterPath bottle = scuba_tank_shapes::tank(body);
    QLinearGradient metal = leadingToTrailing(body);
    metal.setColorAt(0, gray(0.5));
    metal.setColorAt(0.5, gray(0.25));
    metal.setColorAt(1, gray(0.4));
    fillShape(p, body, bottle, metal);
    strokeShape(p, body, bottle, stroke(white(0.35), 1.5));
}

void ScubaTankView::paintLiquid(QPainter &p) const {
    // Layer 5: the bottle squeezed to the fill height, standing on the floor, clipped to the bottle.
    const QColor levelTint = levelColor();
    const QRectF body = framed({32, 70});
    const qreal liquidHeight = tank::liquidFraction(m_progress) * 70.0;
    const QRectF liquid(body.left(), body.bottom() - liquidHeight, body.width(), liquidHeight);
    QLinearGradient fill = leadingToTrailing(liquid);
    fill.setColorAt(0, theme::withAlpha(levelTint, levelTint.alphaF() * 0.95));
    fill.setColorAt(1, theme::withAlpha(levelTint, levelTint.alphaF() * 0.75));
    p.save();
    p.setClipPath(scuba_tank_shapes::tank(body).translated(body.topLeft()));
    fillShape(p, liquid, scuba_tank_shapes::tank(liquid), fill);
    p.restore();
}

void ScubaTankView::paintOver(QPainter &p) const {
    // Layers 6 to 9 without the needle: highlight, valve, mouthpiece, gauge dial.
    const QRectF body = framed({32, 70});
    QLinearGradient highlight = leadingToTrailing(body);
    highlight.setColorAt(0, white(0.3));
    highlight.setColorAt(0.5, white(0));
    fillShape(p, body, scuba_tank_shapes::tank(body), highlight);

    const QRectF knob = framed({16, 10}, {0, -42 - 2.5});
    QLinearGradient knobFill(knob.topLeft(), knob.bottomLeft());
    knobFill.setColorAt(0, gray(0.7));
    knobFill.setColorAt(1, gray(0.5));
    const QPainterPath knobShape = theme::continuousRoundedRect(knob, 3);
    p.fillPath(knobShape, knobFill);
    p.strokePath(knobShape, stroke(white(0.3), 0.5));
    const QRectF neck(knob.center().x() - 4, knob.bottom(), 8, 5);
    p.fillPath(theme::continuousRoundedRect(neck, 2), gray(0.5));

    const QRectF mouth = framed({14, 10}, {30, -25});
    QLinearGradient mouthFill(mouth.topLeft(), mouth.bottomLeft());
    mouthFill.setColorAt(0, gray(0.6));
    mouthFill.setColorAt(1, gray(0.4));
    QPainterPath ellipse;
    ellipse.addEllipse(mouth);
    p.fillPath(ellipse, mouthFill);
    p.strokePath(ellipse, stroke(white(0.3), 0.5));
    QPainterPath valve;
    valve.addEllipse(framed({4, 4}, {30, -26}));
    p.fillPath(valve, named(theme::SystemColor::cyan, 0.5));
    p.fillPath(theme::continuousRoundedRect(framed({8, 3}, {38, -25}), 1), black(0.4));

    const QRectF gauge = framed({9, 9}, {-20, -18});
    QPainterPath dial;
    dial.addEllipse(gauge);
    p.fillPath(dial, black(0.7));
    p.strokePath(dial, stroke(gray(0.6), 1));
}

void ScubaTankView::paintMoving(QPainter &p) const {
    // The needle: full points right, half up, empty left.
    const QRectF gauge = framed({9, 9}, {-20, -18});
    p.save();
    p.translate(gauge.center());
    p.rotate(tank::needleDegrees(m_progress));
    p.fillRect(QRectF(-0.5, -2.5, 1, 3), levelColor());
    p.restore();

    // Time, and "BREAK" under it through a break.
    static const QFont mono = [] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(12);
        font.setBold(true);
        return font;
    }();
    const qreal timeHeight = 14;
    const qreal breakHeight = m_isOnBreak ? 8 : 0;
    const qreal stackHeight = timeHeight + (m_isOnBreak ? 1 + breakHeight : 0);
    const QRectF stack = framed({70, stackHeight}, {0, 8});
    p.setFont(mono);
    haloText(p, QRectF(stack.left(), stack.top(), 70, timeHeight), m_timeText, white(1), black(0.8), 2);
    if (m_isOnBreak) {
        p.setFont(theme::systemFont(6, QFont::Bold));
        haloText(p, QRectF(stack.left(), stack.top() + timeHeight + 1, 70, breakHeight), QStringLiteral("BREAK"),
                 white(0.9), black(0.5), 1);
    }

    // Bubbles above the mouthpiece: each rises 25 points while it fades out.
    if (bubblesShown()) {
        for (int i = 0; i < 3; ++i) {
            const qreal d = 3 - i;
            const qreal rise = m_bubble[i];
            QPainterPath circle;
            circle.addEllipse(framed({d, d}, {30 + (i - 1) * 3.0, -35 - 25 * rise}));
            p.fillPath(circle, white(0.4 * (1 - rise)));
        }
    }
}

QPixmap ScubaTankView::layer(void (ScubaTankView::*paint)(QPainter &) const) const {
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    applyTransform(p);
    (this->*paint)(p);
    return pixmap;
}

void ScubaTankView::paintEvent(QPaintEvent *) {
    // What never moves is drawn once per size into two pictures, under and over the liquid; a tick paints only the
    // liquid, the needle, the time and the bubbles.
    if (m_under.isNull() || m_under.deviceIndependentSize().toSize() != size()) {
        m_under = layer(&ScubaTankView::paintUnder);
        m_over = layer(&ScubaTankView::paintOver);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, 0, m_under);
    applyTransform(p);
    paintLiquid(p);
    p.resetTransform();
    p.drawPixmap(0, 0, m_over);
    applyTransform(p);
    paintMoving(p);
}

} // namespace halvane
