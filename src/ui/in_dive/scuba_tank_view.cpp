#include "ui/in_dive/scuba_tank_view.h"

#include "ui/common/motion.h"
#include "ui/common/motion_loop.h"
#include "ui/common/still_picture.h"
#include "ui/common/text_line.h"
#include "ui/in_dive/in_dive_colors.h"
#include "ui/in_dive/scuba_tank_shapes.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPaintEvent>
#include <QPainter>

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
// The mouthpiece's opening, at the side of the mouthpiece: centred 38 right and 25 up of the tank's centre.
constexpr QRectF mouthOpening{35 + 38 - 4, 50 - 25 - 1.5, 8, 3};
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

// The valve on top: a knob on a neck.
void paintValve(QPainter &p, const QRectF &knob, const QRectF &neck) {
    QLinearGradient knobFill(knob.topLeft(), knob.bottomLeft());
    knobFill.setColorAt(0, gray(0.7));
    knobFill.setColorAt(1, gray(0.5));
    const QPainterPath knobShape = theme::continuousRoundedRect(knob, 3);
    p.fillPath(knobShape, knobFill);
    p.strokePath(knobShape, stroke(white(0.3), 0.5));
    p.fillPath(theme::continuousRoundedRect(neck, 2), gray(0.5));
}

// The mouthpiece at the tube's end, its valve and its opening.
void paintMouthpiece(QPainter &p, const QRectF &mouth) {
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
    p.fillPath(theme::continuousRoundedRect(mouthOpening, 1), black(0.4));
}

} // namespace

namespace {

const QFont &timeFont() {
    static const QFont mono = [] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(12);
        font.setBold(true);
        return font;
    }();
    return mono;
}

// Text with a soft dark halo in place of a blurred shadow.
void haloText(QPainter &p, TextLine &line, const QRectF &rect, const QString &text, const QColor &color,
              const QColor &shadow, qreal radius, const QRegion &visible) {
    QColor ring = shadow;
    ring.setAlphaF(shadow.alphaF() / 2.5);
    p.setPen(ring);
    for (const QPointF d :
         {QPointF(-radius / 2, 0), QPointF(radius / 2, 0), QPointF(0, -radius / 2), QPointF(0, radius / 2)})
        line.draw(p, rect.translated(d), Qt::AlignCenter, text, visible);
    p.setPen(color);
    line.draw(p, rect, Qt::AlignCenter, text, visible);
}

} // namespace

ScubaTankView::ScubaTankView(QWidget *parent)
    : QWidget(parent), m_accent(theme::cyan(this)), m_framesPerSecond(g_bubbleFramesPerSecond),
      m_firstRepeatingFrame(firstRepeatingFrame(m_framesPerSecond)),
      m_framesPerCycle(framesPerCycle(m_framesPerSecond)),
      m_bubbleLoop(Motion::loop(this, m_framesPerSecond, [this](qreal seconds) { moveBubbles(seconds); })),
      m_timeLine(std::make_unique<TextLine>()), m_breakLine(std::make_unique<TextLine>()),
      m_timeCells(std::make_unique<CharacterCells>()) {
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
    const QString before = m_timeText;
    const double needleBefore = tank::needleDegrees(m_progress);
    const bool breakBefore = m_isOnBreak;
    const bool bubblesBefore = bubblesShown();
    m_progress = progress;
    m_timeText = timeText;
    m_isOnBreak = isOnBreak;
    m_accent = accentColor;
    updateBubbles();
    // A tick repaints what moved: the time, and the needle and liquid only when they visibly changed.
    const StillKey key = stillKey();
    if ((key != m_stillKey && !onlyLiquidMoved(key)) || isOnBreak != breakBefore) {
        m_pendingRepaint = QRegion();
        update();
        return;
    }
    QRegion changed = timeChange(before, timeText);
    if (key != m_stillKey)
        changed += liquidChange(m_stillProgress, progress);
    if (tank::needleDegrees(progress) != needleBefore)
        changed += mapped(needleArea());
    if (bubblesShown() != bubblesBefore)
        changed += bubblesArea();
    if (m_bubbleLoop->isRunning() && !m_bubbleLoop->isReplaying()) {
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
    // The bubbles' frames come round again after the lead-in: the display server can play them.
    m_bubbleLoop->setRepeatingFrames(bubblesArea(), m_firstRepeatingFrame, m_framesPerCycle, [this](int frame) {
        m_bubbleFrame = frame;
        m_bubble = m_bubbleTable[static_cast<size_t>(frame)];
    });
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

QRect ScubaTankView::timeChange(const QString &from, const QString &to) {
    // The time stands centred in a fixed-width font: a text as long as the last keeps every character where it was,
    // and only the characters that differ are drawn again (their ink, its halo and antialiased edge around it).
    if (from == to)
        return {};
    static const bool fixedPitch = QFontInfo(timeFont()).fixedPitch(); // the font does not change in a run
    if (from.size() != to.size() || layoutDirection() != Qt::LeftToRight || !fixedPitch)
        return mapped(timeArea());
    m_timeCells->setFont(timeFont(), this);
    const std::optional<std::pair<qreal, qreal>> ink = m_timeCells->changedInk(from, to);
    const QRectF area = timeArea();
    if (!ink)
        return mapped(area);
    const qreal advance = m_timeCells->advance(to);
    const qreal left = area.left() + (area.width() - advance) / 2;
    return mapped(QRectF(left + ink->first - 2, area.top(), ink->second - ink->first + 4, area.height()) & area);
}

bool ScubaTankView::onlyLiquidMoved(const StillKey &key) const {
    return !m_still.isNull() && key.color == m_stillKey.color && key.size == m_stillKey.size &&
           key.ratio == m_stillKey.ratio;
}

QRect ScubaTankView::liquidChange(double from, double to) const {
    // The liquid is the bottle squeezed to its height, standing on the bottle's floor: its rounded bottom and
    // shoulders keep their height (0.4 of the width), so a level that moves changes the rows from the higher
    // surface down to the lower one's shoulders. Lower than both roundings, the curves reach past the liquid's own
    // height (up to a rounding above the floor, and below it): then all of it changes.
    const QRectF body = framed({32, 70});
    const qreal rounding = 0.4 * body.width();
    const qreal low = tank::liquidFraction(std::min(from, to)) * 70.0;
    const qreal high = tank::liquidFraction(std::max(from, to)) * 70.0;
    const qreal top = body.bottom() - std::max(high, rounding);
    const qreal bottom = low >= 2 * rounding ? body.bottom() - low + rounding : body.bottom() + rounding;
    return mapped(QRectF(body.left(), top, body.width(), bottom - top));
}

ScubaTankView::StillKey ScubaTankView::stillKey() const {
    const qreal ratio = devicePixelRatioF();
    const qreal liquid = tank::liquidFraction(m_progress) * 70.0 * scale() * ratio;
    return {static_cast<int>(std::lround(liquid * 2)), levelColor().rgba(), size(), ratio};
}

void ScubaTankView::paintUnder(QPainter &p) const {
    // Layers 1 to 4: tube shadow, tube, tank body, outline.
    const QRectF tubeFrame = framed({50, 40}, {18, -35});
    if (still_picture::reaches(p, tubeFrame)) {
        const QPainterPath tube = scuba_tank_shapes::breathingTube(tubeFrame);
        strokeShape(p, tubeFrame, tube, stroke(black(0.6), 3));
        strokeShape(p, tubeFrame, tube, stroke(gray(0.4), 1.5));
    }
    const QRectF body = framed({32, 70});
    if (!still_picture::reaches(p, body))
        return;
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
    const QPainterPath shape = scuba_tank_shapes::tank(liquid);
    // Lower than its rounded corners, the squeezed bottle's curves reach past the liquid's own height.
    if (!still_picture::reaches(p, shape.boundingRect().translated(liquid.topLeft())))
        return;
    QLinearGradient fill = leadingToTrailing(liquid);
    fill.setColorAt(0, theme::withAlpha(levelTint, levelTint.alphaF() * 0.95));
    fill.setColorAt(1, theme::withAlpha(levelTint, levelTint.alphaF() * 0.75));
    p.save();
    p.setClipPath(scuba_tank_shapes::tank(body).translated(body.topLeft()), Qt::IntersectClip);
    fillShape(p, liquid, shape, fill);
    p.restore();
}

void ScubaTankView::paintOver(QPainter &p) const {
    // Layers 6 to 9 without the needle: highlight, valve, mouthpiece, gauge dial.
    const QRectF body = framed({32, 70});
    if (still_picture::reaches(p, body)) {
        QLinearGradient highlight = leadingToTrailing(body);
        highlight.setColorAt(0, white(0.3));
        highlight.setColorAt(0.5, white(0));
        fillShape(p, body, scuba_tank_shapes::tank(body), highlight);
    }

    const QRectF knob = framed({16, 10}, {0, -42 - 2.5});
    const QRectF neck(knob.center().x() - 4, knob.bottom(), 8, 5);
    if (still_picture::reaches(p, knob.united(neck)))
        paintValve(p, knob, neck);

    const QRectF mouth = framed({14, 10}, {30, -25});
    if (still_picture::reaches(p, mouth.united(mouthOpening)))
        paintMouthpiece(p, mouth);

    const QRectF gauge = framed({9, 9}, {-20, -18});
    if (still_picture::reaches(p, gauge)) {
        QPainterPath dial;
        dial.addEllipse(gauge);
        p.fillPath(dial, black(0.7));
        p.strokePath(dial, stroke(gray(0.6), 1));
    }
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

void ScubaTankView::paintTime(QPainter &p, const QRegion &visible) {
    // Time, and "BREAK" under it through a break.
    const QFont &mono = timeFont();
    const qreal timeHeight = 14;
    const qreal breakHeight = m_isOnBreak ? 8 : 0;
    const qreal stackHeight = timeHeight + (m_isOnBreak ? 1 + breakHeight : 0);
    const QRectF stack = framed({70, stackHeight}, {0, 8});
    p.setFont(mono);
    haloText(p, *m_timeLine, QRectF(stack.left(), stack.top(), 70, timeHeight), m_timeText, white(1), black(0.8), 2,
             visible);
    if (m_isOnBreak) {
        p.setFont(theme::systemFont(6, QFont::Bold));
        haloText(p, *m_breakLine, QRectF(stack.left(), stack.top() + timeHeight + 1, 70, breakHeight),
                 QStringLiteral("BREAK"), white(0.9), black(0.5), 1, visible);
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
        const auto liquidAndOver = [this](QPainter &still) {
            applyTransform(still);
            paintLiquid(still);
            paintOver(still);
        };
        if (onlyLiquidMoved(key)) {
            // Only the rows the surface crossed are drawn again.
            still_picture::redrawRows(m_still, key.ratio, liquidChange(m_stillProgress, m_progress), liquidAndOver,
                                      m_under);
        } else {
            if (key.size != m_stillKey.size || key.ratio != m_stillKey.ratio) {
                m_bubbleFrames.clear();
                m_under = QPixmap();
            }
            // The layers under the liquid never change: drawn once, the liquid and what lies over it go on a copy.
            if (m_under.isNull())
                m_under = still_picture::render(size(), key.ratio, [this](QPainter &under) {
                    applyTransform(under);
                    paintUnder(under);
                });
            m_still = still_picture::render(size(), key.ratio, liquidAndOver, m_under);
        }
        m_stillKey = key;
        m_stillProgress = m_progress;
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
        paintTime(p, event->region());
    if (bubblesShown() && dirty.intersects(bubbles))
        paintBubbles(p);
}

} // namespace halvane
