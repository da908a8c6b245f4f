#pragma once

#include <QColor>
#include <QWidget>

namespace halvane {

// A thin determinate progress bar: the track in a faint fill, the done part in a tint.
class LinearProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit LinearProgressBar(QWidget *parent = nullptr);
    double value() const { return m_value; }
    // 0 to 1; values outside are clamped.
    void setValue(double value);
    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);
    QSize sizeHint() const override { return {100, 4}; }
    QSize minimumSizeHint() const override { return {10, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value = 0;
    QColor m_tint;
};

} // namespace halvane
