#pragma once

#include <QColor>
#include <QWidget>

namespace halvane {

class MotionLoop;

// The circular indeterminate progress indicator: twelve spokes whose brightness runs round once a second. Still
// (a fixed frame) while motion is immediate, so tests and the gallery see a steady picture; turns only while it can be
// seen.
class ProgressSpinner final : public QWidget {
    Q_OBJECT
public:
    // `diameter` in device-independent pixels; an invalid colour draws in the secondary text colour.
    explicit ProgressSpinner(int diameter = 20, const QColor &color = QColor(), QWidget *parent = nullptr);

    bool isSpinning() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    QColor m_color;
    qreal m_phase = 0; // 0..1 round the circle
    MotionLoop *m_loop;
};

} // namespace halvane
