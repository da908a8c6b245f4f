#pragma once

#include <QScrollArea>

namespace halvane {

// A frameless, see-through scroll area for the screens: a slim painted scroll bar that shows only when the content
// is taller than the view; a horizontal one shows no bar at all and turns the wheel into sideways scrolling.
class MainWindowScrollArea final : public QScrollArea {
    Q_OBJECT
public:
    explicit MainWindowScrollArea(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    // setWidget() that keeps the content see-through (QScrollArea would make it fill its background).
    void setContent(QWidget *content);

    Qt::Orientation orientation() const { return m_orientation; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    Qt::Orientation m_orientation;
};

} // namespace halvane
