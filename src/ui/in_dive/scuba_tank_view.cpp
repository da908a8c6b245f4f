#include "ui/in_dive/scuba_tank_view.h"

#include "ui/common/motion.h"
#include "ui/common/motion_loop.h"
#include "ui/common/still_picture.h"
#include "ui/in_dive/in_dive_colors.h"
#include "ui/in_dive/scuba_tank_shapes.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <utility>

namespace halvane {

using namespace in_dive_colors;

namespace {

constexpr QPointF centre{35, 50};
// Bubbles of 1 to 3 points rising 25 points in 1.5 s, easing out and fading.
constexpr qreal bubbleRiseSeconds = 1.5;
constexpr qreal bubbleDelaySeconds = 0.3;
// The column the bubbles rise in, in the tank's 70 by 100 coordinates (with a point to spare).
constexpr QRectF bubbleColumn{59.5, -12.5, 10, 30};
const MotionCurve bubbleCurve = MotionCurve::easeOut(bubbleRiseSeconds);

int g_bubbleFramesPerSecond = ScubaTankView::defaultBubbleFramesPerSecond;

// Frames fall on a grid from the start of the rise. From the frame after the last bubble leaves the mouthpiece the
// pictures repeat, after a whole number of rises.
int framesPerCycle(int framesPerSecond) {
    for (int rises = 1;; ++rises)
        if ((3 * framesPerSecond * rises) % 2 == 0)
            return 3 * framesPerSecond * rises / 2;
}
int firstRepeatingFrame(int framesPerSecond) {
    return static_cast<int>(bubbleDelaySeconds * 2 * framesPerSecond) + 1;
}

// A frame of `size` centred on the tank's centre moved by `offset`, in the tank's 70 by 100 coordinates.
QRectF framed(QSizeF size, QPointF offset = {}) {
    return {centre + offset - QPointF(size.width() / 2, size.height() / 2), size};
}

// The gauge the needle turns in, and the time with "BREAK" under it.
QRectF needleArea() {
    return framed({9, 9}, {-20, -18});
}
QRectF timeArea() {
    return framed({70, 24}, {0, 8});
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

} // namespace

// One line of text centred in a rectangle, drawn with the very pixels of QPainter::drawText(rect, Qt::AlignCenter,
// text), but shaped only when its text or font changes, not at every drawing: the halo draws it five times a tick.
class CentredLine {
public:
    void draw(QPainter &p, const QRectF &rect, const QString &text) {
        const QFont font(p.font(), p.device());
        if (!m_layout || text != m_text || font != m_font || p.layoutDirection() != m_direction)
            layOut(text, font, p.layoutDirection());
        // As drawText places a single line: centred on its advance and on its ascent and descent, and clipped to the
        // rectangle only when it reaches past it.
        const qreal top = rect.y() + (rect.height() - m_height) / 2;
        const QRectF bounds(rect.x() + (rect.width() - m_width) / 2, top, m_width, m_height);
        const bool clip = !rect.contains(bounds);
        if (clip) {
            p.save();
            p.setClipRect(rect, Qt::IntersectClip);
        }
        m_layout->lineAt(0).draw(&p, QPointF(rect.x() + (rect.width() - m_advance) / 2, top));
        if (clip)
            p.restore();
    }

private:
    void layOut(const QString &text, const QFont &font, Qt::LayoutDirection direction) {
        m_text = text;
        m_font = font;
        m_direction = direction;
        m_layout = std::make_unique<QTextLayout>(text, font);
        m_layout->setCacheEnabled(true);
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        option.setTextDirection(direction);
        m_layout->setTextOption(option);
        m_layout->beginLayout();
        QTextLine line = m_layout->createLine();
        if (line.isValid()) {
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
        }
        m_layout->endLayout();
        m_height = line.isValid() ? line.ascent() + line.descent() : 0;
        m_width = line.isValid() ? line.naturalTextWidth() : 0;
        m_advance = line.isValid() ? line.horizontalAdvance() : 0;
    }

    std::unique_ptr<QTextLayout> m_layout;
    QString m_text;
    QFont m_font;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    qreal m_height = 0;
    qreal m_width = 0;
    qreal m_advance = 0;
};

namespace {

// Text with a soft dark halo in place of a blurred shadow.
void haloText(QPainter &p, CentredLine &line, const QRectF &rect, const QString &text, const QColor &color,
              const QColor &shadow, qreal radius) {
    QColor ring = shadow;
    ring.setAlphaF(shadow.alphaF() / 2.5);
    p.setPen(ring);
    for (const QPointF d :
         {QPointF(-radius / 2, 0), QPointF(radius / 2, 0), QPointF(0, -radius / 2), QPointF(0, radius / 2)})
        line.draw(p, rect.translated(d), text);
    p.setPen(color);
    line.draw(p, rect, text);
}

} // namespace

ScubaTankView::ScubaTankView(QWidget *parent)
    : QWidget(parent), m_accent(theme::cyan(this)), m_framesPerSecond(g_bubbleFramesPerSecond),
      m_firstRepeatingFrame(firstRepeatingFrame(m_framesPerSecond)),
      m_framesPerCycle(framesPerCycle(m_framesPerSecond)),
      m_bubbleLoop(Motion::loop(this, m_framesPerSecond, [this](qreal seconds) { moveBubbles(seconds); })),
      m_timeLine(std::make_unique<CentredLine>()), m_breakLine(std::make_unique<CentredLine>()) {
    setAttribute(Qt::WA_TranslucentBackground);
    m_bubbleTable.reserve(static_cast<size_t>(m_firstRepeatingFrame + m_framesPerCycle));
    for (int frame = 0; frame < m_firstRepeatingFrame + m_framesPerCycle; ++frame)
        m_bubbleTable.push_back(bubblesAtFrame(frame));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ScubaTankView::~ScubaTankView() = default;

void ScubaTankView::setValues(double progress, const QString &timeText, bool isOnBreak, const QColor &accentColor) {
    if (progress == m_progress && timeText == m_timeText && isOnBreak == m_isOnBreak && accentColor == m_accent)
        return;
    const double needleBefore = tank::needleDegrees(m_progress);
    const bool breakBefore = m_isOnBreak;
    const bool bubblesBefore = bubblesShown();
    m_progress = progress;
    m_timeText = timeText;
    m_isOnBreak = isOnBreak;
    m_accent = accentColor;
    updateBubbles();
    // A tick repaints what moved: the time, and the needle and liquid only when they visibly changed.
    if (stillKey() != m_stillKey || isOnBreak != breakBefore) {
        m_pendingRepaint = QRegion();
        update();
        return;
    }
    QRegion changed = mapped(timeArea());
    if (tank::needleDegrees(progress) != needleBefore)
        changed += mapped(needleArea());
    if (bubblesShown() != bubblesBefore)
        changed += bubblesArea();
    if (m_bubbleLoop->isRunning()) {
        m_pendingRepaint += changed;
        return;
    }
    update(changed + std::exchange(m_pendingRepaint, QRegion()));
}

QColor ScubaTankView::levelColor() const {
    return level(tank::levelColor(m_progress, m_isOnBreak), m_accent);
}

bool ScubaTankView::bubblesShown() const {
    return tank::showsBubbles(m_progress, m_isOnBreak);
}

bool ScubaTankView::bubblesAnimating() const {
    return m_bubbleLoop->isActive();
}

QRect ScubaTankView::bubblesArea() const {
    return mapped(bubbleColumn);
}

void ScubaTankView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateBubbles();
}

void ScubaTankView::hideEvent(QHideEvent *event) {
    m_bubbleLoop->stop();
    m_bubbleFrame = 0;
    m_bubble.fill(0);
    QWidget::hideEvent(event);
}

void ScubaTankView::resizeEvent(QResizeEvent *event) {
    m_still = QPixmap();
    m_under = QPixmap();
    m_bubbleFrames.clear();
    QWidget::resizeEvent(event);
}

void ScubaTankView::updateBubbles() {
    // The bubbles start from the bottom each time they come on screen; an immediate world keeps them still.
    const bool wanted = bubblesShown() && isVisible() && !Motion::immediate();
    if (wanted == m_bubbleLoop->isActive())
        return;
    m_bubbleFrame = 0;
    m_bubble.fill(0);
    if (wanted)
        m_bubbleLoop->start();
    else
        m_bubbleLoop->stop();
    if (!m_pendingRepaint.isEmpty())
        update(std::exchange(m_pendingRepaint, QRegion()));
}

void ScubaTankView::setBubbleFramesPerSecond(int framesPerSecond) {
    g_bubbleFramesPerSecond = std::clamp(framesPerSecond, 1, 60);
}

int ScubaTankView::bubbleFramesPerSecond() {
    return g_bubbleFramesPerSecond;
}

std::array<qreal, 3> ScubaTankView::bubblesAtFrame(int frame) const {
    // Bubble i waits 0.3 × i seconds at the mouthpiece, then rises again and again, each rise starting from below.
    const qreal seconds = frame / static_cast<qreal>(m_framesPerSecond);
    std::array<qreal, 3> rise{};
    for (int i = 0; i < 3; ++i) {
        const qreal t = seconds - bubbleDelaySeconds * i;
        rise[i] = t <= 0 ? 0 : bubbleCurve.valueAt(std::fmod(t, bubbleRiseSeconds) / bubbleRiseSeconds);
    }
    return rise;
}

void ScubaTankView::moveBubbles(qreal seconds) {
    // Frames fall on a grid from the start: once every bubble rises, the same few pictures come round again.
    int frame = static_cast<int>(std::lround(std::max<qreal>(seconds, 0) * m_framesPerSecond));
    if (frame >= m_firstRepeatingFrame + m_framesPerCycle)
        frame = m_firstRepeatingFrame + (frame - m_firstRepeatingFrame) % m_framesPerCycle;
    if (frame == m_bubbleFrame)
        return;
    m_bubbleFrame = frame;
    m_bubble = m_bubbleTable[static_cast<size_t>(frame)];
    m_bubbleLoop->update(bubblesArea());
    for (const QRect &changed : std::exchange(m_pendingRepaint, QRegion()))
        m_bubbleLoop->update(changed);
}

qreal ScubaTankView::scale() const {
    return std::min(width() / qreal(naturalSize.width()), height() / qreal(naturalSize.height()));
}

void ScubaTankView::applyTransform(QPainter &p) const {
    const qreal s = scale();
    p.translate((width() - naturalSize.width() * s) / 2, (height() - naturalSize.height() * s) / 2);
    p.scale(s, s);
    // The tank's own 70 by 100 box, with room for the tube above and the mouthpiece to the right.
    p.translate((naturalSize.width() - tankSize.width()) / 2.0, naturalSize.height() - tankSize.height());
}

QRect ScubaTankView::mapped(const QRectF &tankRect) const {
    const qreal s = scale();
    const QPointF origin((width() - naturalSize.width() * s) / 2 + (naturalSize.width() - tankSize.width()) / 2.0 * s,
                         (height() - naturalSize.height() * s) / 2 + (naturalSize.height() - tankSize.height()) * s);
    const QRectF r(origin + tankRect.topLeft() * s, tankRect.size() * s);
    return r.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
}

ScubaTankView::StillKey ScubaTankView::stillKey() const {
    const qreal ratio = devicePixelRatioF();
    const qreal liquid = tank::liquidFraction(m_progress) * 70.0 * scale() * ratio;
    return {static_cast<int>(std::lround(liquid * 2)), levelColor().rgba(), size(), ratio};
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
    p.setClipPath(scuba_tank_shapes::tank(body).translated(body.topLeft()), Qt::IntersectClip);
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

void ScubaTankView::paintNeedle(QPainter &p) const {
    // Full points right, half up, empty left.
    const QRectF gauge = framed({9, 9}, {-20, -18});
    p.save();
    p.translate(gauge.center());
    p.rotate(tank::needleDegrees(m_progress));
    p.fillRect(QRectF(-0.5, -2.5, 1, 3), levelColor());
    p.restore();
}

void ScubaTankView::paintTime(QPainter &p) {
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
    haloText(p, *m_timeLine, QRectF(stack.left(), stack.top(), 70, timeHeight), m_timeText, white(1), black(0.8), 2);
    if (m_isOnBreak) {
        p.setFont(theme::systemFont(6, QFont::Bold));
        haloText(p, *m_breakLine, QRectF(stack.left(), stack.top() + timeHeight + 1, 70, breakHeight),
                 QStringLiteral("BREAK"), white(0.9), black(0.5), 1);
    }
}

void ScubaTankView::paintBubbles(QPainter &p) const {
    // Above the mouthpiece: each rises 25 points while it fades out.
    for (int i = 0; i < 3; ++i) {
        const qreal d = 3 - i;
        const qreal rise = m_bubble[i];
        QPainterPath circle;
        circle.addEllipse(framed({d, d}, {30 + (i - 1) * 3.0, -35 - 25 * rise}));
        p.fillPath(circle, white(0.4 * (1 - rise)));
    }
}

const QPixmap &ScubaTankView::bubbleFramePicture() {
    if (m_bubbleFrames.empty())
        m_bubbleFrames.resize(static_cast<size_t>(m_firstRepeatingFrame + m_framesPerCycle));
    QPixmap &picture = m_bubbleFrames[static_cast<size_t>(m_bubbleFrame)];
    if (picture.isNull()) {
        // The bubbles alone on clear pixels, placed on the same pixel grid as the widget: laid over the still picture
        // they give the very pixels that painting them there gives (one solid colour each, none overlapping).
        const QRect area = bubblesArea();
        const qreal ratio = devicePixelRatioF();
        picture = QPixmap(area.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-area.topLeft());
        applyTransform(p);
        paintBubbles(p);
    }
    return picture;
}

void ScubaTankView::paintEvent(QPaintEvent *event) {
    // What stands still between ticks is one picture, drawn again only when the liquid visibly moves; a frame of the
    // bubbles copies their column's picture for that frame, drawn once, and a tick repaints the time (and the needle
    // when it turns).
    const StillKey key = stillKey();
    if (m_still.isNull() || key != m_stillKey) {
        if (key.size != m_stillKey.size || key.ratio != m_stillKey.ratio) {
            m_bubbleFrames.clear();
            m_under = QPixmap();
        }
        m_stillKey = key;
        // The layers under the liquid never change: drawn once, the liquid and what lies over it go on a copy.
        if (m_under.isNull())
            m_under = still_picture::render(size(), key.ratio, [this](QPainter &under) {
                applyTransform(under);
                paintUnder(under);
            });
        m_still = still_picture::render(
            size(), key.ratio,
            [this](QPainter &still) {
                applyTransform(still);
                paintLiquid(still);
                paintOver(still);
            },
            m_under);
    }
    const QRect dirty = event->rect();
    QPainter p(this);
    const QRect bubbles = bubblesArea();
    p.drawPixmap(QRectF(dirty), m_still, QRectF(QRectF(dirty).topLeft() * key.ratio, QRectF(dirty).size() * key.ratio));
    if (bubblesShown() && bubbles.contains(dirty)) {
        p.drawPixmap(bubbles.topLeft(), bubbleFramePicture());
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    applyTransform(p);
    if (dirty.intersects(mapped(needleArea())))
        paintNeedle(p);
    if (dirty.intersects(mapped(timeArea())))
        paintTime(p);
    if (bubblesShown() && dirty.intersects(bubbles))
        paintBubbles(p);
}

} // namespace halvane
