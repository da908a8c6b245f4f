#pragma once

#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace halvane::test {

// What the widgets it watches repaint (the union of their paint events' areas), how often, and how often they are
// laid out again. Watching a window and all of its widgets, the areas are in the window's coordinates.
class Repaints final : public QObject {
public:
    Repaints() = default;
    explicit Repaints(QWidget *window) : m_window(window) {
        window->installEventFilter(this);
        for (QWidget *child : window->findChildren<QWidget *>())
            child->installEventFilter(this);
    }

    QRegion area;
    int paints = 0;
    int layouts = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            const QRegion region = static_cast<QPaintEvent *>(event)->region();
            area += m_window ? region.translated(static_cast<QWidget *>(watched)->mapTo(m_window, QPoint())) : region;
        }
        if (event->type() == QEvent::LayoutRequest)
            ++layouts;
        return false;
    }

private:
    QWidget *m_window = nullptr;
};

} // namespace halvane::test
