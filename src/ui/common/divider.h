#pragma once

#include <QColor>
#include <QWidget>

namespace halvane {

// A hairline between rows or columns, in the primary colour at 10 % unless a colour is given.
class Divider final : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    QColor m_color;
};

} // namespace halvane
