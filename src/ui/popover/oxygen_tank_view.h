#pragma once

#include "ui/popover/oxygen_tank_rules.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <optional>

class QLabel;

namespace halvane {

class BubblesOverlay;
class ElidedLabel;
class MotionLoop;
class TickingLabel;

// The oxygen tank gauge: a drawn tank filled to the air left, its colour and outline warning as the air runs low,
// bubbles rising while there is air, green on a break; the remaining time beside it. Updated in place each second:
// the pulse and the bubbles carry on across updates.
class OxygenTankView final : public QWidget {
    Q_OBJECT
public:
    OxygenTankView(double progress, const QString &timeText, bool isOnBreak, const QColor &accentColor,
                   QWidget *parent = nullptr);

    void setValues(double progress, const QString &timeText, bool isOnBreak, const QColor &accentColor);
    // The tank lies straight on its ancestors' plain backgrounds: its time and caption repaint alone.
    void setDrawsBackdrop(bool on);

    double progress() const { return m_progress; }
    bool isOnBreak() const { return m_onBreak; }
    bool isPulsing() const { return m_pulse.isPulsing(); }
    QString timeText() const;
    QString caption() const;
    QColor statusColor() const;
    bool showsBubbles() const;
    // The status outline's opacity now (swinging while pulsing).
    double outlineOpacity() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the drawn tank depends on: it is drawn again only when one of these changes, not for every frame of the
    // bubbles above it nor for every tick.
    struct PictureKey {
        long fillHalfPixels = -1;
        QRgb status = 0;
        QRgb secondary = 0;
        double outlineWidth = 0;
        long outlineOpacity = 0;
        qreal ratio = 0;
        bool operator==(const PictureKey &) const = default;
    };
    PictureKey pictureKey() const;
    // The picture differs from the one drawn last only in the fill's height.
    bool onlyFillMoved(const PictureKey &key) const;
    // Where the picture changes as the fill goes from one height to another, in the canvas.
    QRect fillChange(double from, double to) const;
    void paintTank(QWidget *canvas);
    // The back outline alone (`under`), which no fill changes, or all that lies over it.
    void drawTank(QPainter &painter, bool under) const;
    void applyPulse();

    double m_progress;
    bool m_onBreak;
    QColor m_accent;
    TankPulse m_pulse;
    double m_pulsePhase = 1.0; // outline opacity factor while pulsing, 0.5 .. 1
    QWidget *m_canvas;
    BubblesOverlay *m_bubbles;
    TickingLabel *m_time;
    ElidedLabel *m_caption;
    MotionLoop *m_pulseLoop;
    QPixmap m_picture;
    QPixmap m_under; // the back outline, under every picture
    PictureKey m_pictureKey;
    double m_pictureFill = 0; // the fill's height the picture shows
};

} // namespace halvane
