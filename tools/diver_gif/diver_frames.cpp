// Draws the frames of "diver-loading.gif": a diver swimming through a lit sea while bubbles rise. Every motion is
// periodic in the loop's length, so the picture loops without a seam. Usage: halvane_diver_frames OUT_DIR

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Every motion passes frame / frames to wave, so a whole number of cycles brings each one back to
// frame 0's value after 40 frames.
constexpr int frames = 40;
constexpr int width = 300;
constexpr int height = 170;
constexpr double pi = std::numbers::pi;

// A wave of the loop: `cycles` full turns over the loop, shifted by `phase` turns.
double wave(int frame, double cycles, double phase = 0) {
    // For example, with cycles 2, frame 10 and phase 0 this gives sin(2π·0.5) = 0, moving
    // downward.
    return std::sin(2 * pi * (cycles * frame / static_cast<double>(frames) + phase));
}

// This is painted first and fills the whole image, so the RGB32 frame needs no clear.
void drawSea(QPainter &p, int frame) {
    QLinearGradient water(0, 0, 0, height);
    water.setColorAt(0.0, QColor(38, 132, 172));
    water.setColorAt(0.55, QColor(16, 70, 112));
    water.setColorAt(1.0, QColor(8, 30, 62));
    p.fillRect(QRect(0, 0, width, height), water);

    // Light from the surface, swaying a little.
    for (int i = 0; i < 4; ++i) {
        // The four rays sit a quarter turn apart, so they never sway together.
        const double sway = 8 * wave(frame, 1, i * 0.25);
        const double x = 30 + i * 80 + sway;
        QPainterPath ray;
        ray.moveTo(x - 10, 0);
        ray.lineTo(x + 16, 0);
        // The bottom corners add sway on top of x, so the foot of a ray moves twice as far as its
        // top.
        ray.lineTo(x + 60 + sway, height);
        ray.lineTo(x + 20 + sway, height);
        ray.closeSubpath();
        QLinearGradient fade(0, 0, 0, height);
        fade.setColorAt(0, QColor(255, 255, 255, 46));
        fade.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillPath(ray, fade);
    }

    // Drifting specks, each rising over the loop and back in at the bottom.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        // Multiples of 37 modulo the width scatter the specks' start columns.
        const double start = std::fmod(i * 37.0, width);
        // Each frame rises by height / frames (4.25 px), so after 40 frames a speck has climbed
        // exactly one height and wraps to the bottom.
        const double rise = std::fmod(i * 53.0 + frame * (height / static_cast<double>(frames)), height);
        const double x = start + 4 * wave(frame, 1, i * 0.13);
        p.setBrush(QColor(210, 240, 255, 40 + (i % 3) * 20));
        p.drawEllipse(QPointF(x, height - rise), 1.1, 1.1);
    }

    // Sea floor with swaying weed.
    QPainterPath floor;
    floor.moveTo(0, height);
    floor.lineTo(0, height - 16);
    floor.cubicTo(60, height - 30, 110, height - 8, 170, height - 18);
    floor.cubicTo(220, height - 26, 260, height - 12, width, height - 22);
    floor.lineTo(width, height);
    floor.closeSubpath();
    p.fillPath(floor, QColor(6, 26, 48));
    for (int i = 0; i < 5; ++i) {
        const double baseX = 24 + i * 62;
        // Even weeds reach to height - 40 and odd ones to height - 54.
        const double top = height - 40 - (i % 2) * 14;
        QPainterPath weed;
        weed.moveTo(baseX, height - 14);
        // Each control point sways with its own phase, so a weed bends rather than tilts.
        weed.cubicTo(baseX + 8 * wave(frame, 1, i * 0.2), height - 26, baseX - 6 * wave(frame, 1, i * 0.2 + 0.3),
                     top + 10, baseX + 5 * wave(frame, 1, i * 0.2 + 0.15), top);
        p.setPen(QPen(QColor(40, 150, 130, 170), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(weed);
    }
}

// A few small fish far behind, holding their place against the current with a flick of the tail.
void drawFish(QPainter &p, int frame) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF spots[] = {{52, 40}, {70, 30}, {64, 52}, {246, 48}, {262, 40}};
    for (int i = 0; i < 5; ++i) {
        // The drift takes one cycle across and two cycles up and down per loop.
        const QPointF at = spots[i] + QPointF(3 * wave(frame, 1, i * 0.2), 2 * wave(frame, 2, i * 0.3));
        p.save();
        p.translate(at);
        if (i >= 3)
            p.scale(-1, 1); // the pair on the right swims the other way
        const QColor body(150, 215, 235, 150);
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawEllipse(QPointF(0, 0), 6, 2.6);
        QPainterPath tail;
        // The tail flicks four times per loop, faster than the drift.
        const double flick = 1.6 * wave(frame, 4, i * 0.25);
        tail.moveTo(-5, 0);
        tail.lineTo(-10, -3 + flick);
        tail.lineTo(-10, 3 + flick);
        tail.closeSubpath();
        p.drawPath(tail);
        p.restore();
    }
}

void drawDiver(QPainter &p, int frame) {
    p.save();
    // Glides a little forward and back and bobs, tilted slightly nose-down.
    p.translate(154 + 6 * wave(frame, 1, 0.25), 80 + 4 * wave(frame, 2));
    p.rotate(-4 + 2 * wave(frame, 1));
    p.scale(1.25, 1.25);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor suit(22, 34, 52);
    const QColor suitEdge(70, 212, 211);
    const QColor fin(70, 212, 211);

    // Legs with fins, kicking in turn from the hip, the knee bending with the kick.
    for (int leg = 0; leg < 2; ++leg) {
        // A half-turn phase offset makes the legs kick alternately, two kicks per loop.
        const double kick = 12 * wave(frame, 2, leg * 0.5);
        const double knee = 10 + 8 * wave(frame, 2, leg * 0.5 + 0.15);
        const QColor shade = leg == 0 ? suit.lighter(135) : suit;
        p.save();
        p.translate(-34, 2 + leg * 3);
        // The 180-degree turn points the thigh backward along negative x.
        p.rotate(180 + kick);
        p.setPen(QPen(shade, 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, 0), QPointF(18, 0));
        // Moving to the knee makes the shin rotate about the knee, not the hip.
        p.translate(18, 0);
        p.rotate(-knee);
        p.setPen(QPen(shade, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, 0), QPointF(16, 0));
        QPainterPath blade;
        blade.moveTo(14, -3.5);
        blade.lineTo(36, -8);
        blade.quadTo(39, 0, 37, 8);
        blade.lineTo(14, 3.5);
        blade.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(leg == 0 ? fin : fin.darker(135));
        p.drawPath(blade);
        p.restore();
    }

    // Tank on the back.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 184, 64));
    p.drawRoundedRect(QRectF(-32, -19, 40, 11), 5, 5);
    p.setBrush(QColor(200, 130, 40));
    p.drawRect(QRectF(6, -17, 5, 7));

    // Body.
    QPainterPath torso;
    torso.addRoundedRect(QRectF(-40, -10, 62, 20), 10, 10);
    p.setBrush(suit);
    p.drawPath(torso);
    p.setBrush(suitEdge);
    p.drawRect(QRectF(-30, -1.5, 44, 3));

    // Arm reaching forward.
    p.setPen(QPen(suit.lighter(140), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 4), QPointF(44, 8 + 2 * wave(frame, 2, 0.1)));

    // Head with the mask.
    p.setPen(Qt::NoPen);
    p.setBrush(suit);
    p.drawEllipse(QPointF(31, -4), 11, 11);
    QPainterPath mask;
    mask.addRoundedRect(QRectF(31, -11, 12, 10), 3, 3);
    p.setBrush(QColor(150, 230, 240));
    p.drawPath(mask);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(35, -8), 1.8, 1.2);
    p.setPen(QPen(QColor(240, 240, 240), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(31, -11, 12, 10), 3, 3);
    p.restore();
}

void drawBubbles(QPainter &p, int frame) {
    p.setRenderHint(QPainter::Antialiasing);
    // This repeats drawDiver's translate without its tilt or scale, so the two formulas must
    // change together to keep the bubbles at the mask.
    const double mouthX = 154 + 6 * wave(frame, 1, 0.25) + 46;
    const double mouthY = 80 + 4 * wave(frame, 2) - 8;
    for (int i = 0; i < 6; ++i) {
        // t runs from 0 to 1 twice per loop. Each of the six bubbles is offset by a sixth, so one
        // leaves every 1/12 of the loop.
        const double t = std::fmod(frame / static_cast<double>(frames) * 2 + i / 6.0, 1.0);
        const double y = mouthY - t * 95;
        const double x = mouthX + 3 + 10 * t + 3 * std::sin(2 * pi * (t * 2 + i * 0.3));
        // The radius grows from 1.8 at the mouth to 5.0 at the top.
        const double r = 1.8 + 3.2 * t;
        QRadialGradient shine(QPointF(x - r / 3, y - r / 3), r);
        shine.setColorAt(0, QColor(255, 255, 255, 220));
        shine.setColorAt(1, QColor(200, 240, 255, 60));
        p.setBrush(shine);
        // The outline alpha fades from 200 to 80 as the bubble rises.
        p.setPen(QPen(QColor(230, 250, 255, static_cast<int>(200 * (1 - t * 0.6))), 1));
        p.drawEllipse(QPointF(x, y), r, r);
    }
}

} // namespace

int main(int argc, char **argv) {
    // This must be set before QGuiApplication is created, so the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: halvane_diver_frames OUT_DIR\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.absolutePath());
    for (int frame = 0; frame < frames; ++frame) {
        // RGB32 has no alpha channel. drawSea covers every pixel.
        QImage image(width, height, QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawSea(p, frame);
        drawFish(p, frame);
        drawDiver(p, frame);
        drawBubbles(p, frame);
        // The painter must end before the image is saved.
        p.end();
        // Zero-padding to three digits (frame-007.png) makes name order match frame order. Any
        // failed write stops the run with exit code 1.
        if (!image.save(out.filePath(QStringLiteral("frame-%1.png").arg(frame, 3, 10, QLatin1Char('0'))))) {
            std::fputs("cannot write a frame\n", stderr);
            return 1;
        }
    }
    return 0;
}
