#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace halvane {

// A surface behind a group of the form's controls (a text field, the picker, the creator and save panels): a
// continuous rounded rectangle filled and outlined in colours asked of the theme at paint time, so the panel follows
// the appearance. Put a layout in it.
class RoundedPanel final : public QWidget {
    Q_OBJECT
public:
    // Colours for this widget's appearance (e.g. the primary colour at 5 %).
    using Paint = std::function<QColor(const QWidget *)>;

    explicit RoundedPanel(Paint fill, qreal radius, QWidget *parent = nullptr);

    void setFill(Paint fill);
    void setStroke(Paint stroke);
    QColor fillColor() const;
    QColor strokeColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Paint m_fill;
    Paint m_stroke;
    qreal m_radius;
};

} // namespace halvane
