#pragma once

#include <QColor>
#include <QWidget>

namespace halvane {

// A thin determinate progress bar: the track in a faint fill, the done part in a tint. A ticking value repaints only
// the strip the done part's end swept, once it moved a quarter of a pixel (the value drawn lags by less).
class LinearProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit LinearProgressBar(QWidget *parent = nullptr);
    double value() const { return m_value; }
    // The value drawn now.
    double shownValue() const { return m_shown; }
    // 0 to 1; values outside are clamped.
    void setValue(double value);
    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);
    // The bar lies straight on its ancestors' plain backgrounds: it draws what lies under it itself, so a tick
    // repaints the bar alone (see backdrop::paintUnder).
    void setDrawsBackdrop(bool on);
    QSize sizeHint() const override { return {100, 4}; }
    QSize minimumSizeHint() const override { return {10, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the done part ends for a value, in the widget.
    qreal endOf(double value) const;

    double m_value = 0;
    double m_shown = 0;
    QColor m_tint;
};

} // namespace halvane
