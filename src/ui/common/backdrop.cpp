#include "ui/common/backdrop.h"

#include "ui/common/floating_window.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace halvane::backdrop {

namespace {

// The nearest ancestor that paints under `widget`: one that fills its background, or the window. None under a
// graphics effect: an opaque widget's own repaint would be drawn past it.
const QWidget *under(const QWidget *widget) {
    const QWidget *found = nullptr;
    for (const QWidget *above = widget->parentWidget(); above; above = above->parentWidget()) {
        if (above->graphicsEffect())
            return nullptr;
        if (!found && (above->autoFillBackground() || above->isWindow()))
            found = above;
    }
    return found;
}

bool drawable(const QWidget *ancestor) {
    if (!ancestor)
        return false;
    if (ancestor->autoFillBackground()) {
        const QBrush brush = ancestor->palette().brush(ancestor->backgroundRole());
        return brush.style() == Qt::SolidPattern && brush.isOpaque();
    }
    return qobject_cast<const FloatingWindow *>(ancestor) != nullptr;
}

void setOpaque(QWidget *widget, bool on) {
    widget->setAttribute(Qt::WA_OpaquePaintEvent, on && drawable(under(widget)));
}

// Looks again whether what lies under the widget can be drawn as it shows (it may lie in another window now), and
// as the palettes above it change (a background may no longer be one opaque colour).
class OpaqueKeeper final : public QObject {
public:
    explicit OpaqueKeeper(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent() && (event->type() == QEvent::Show || event->type() == QEvent::PaletteChange))
            setOpaque(static_cast<QWidget *>(watched), true);
        return false;
    }
};

} // namespace

bool paintUnder(const QWidget *widget, QPainter &painter, const QRegion &area) {
    const QWidget *ancestor = under(widget);
    if (!drawable(ancestor))
        return false;
    if (!ancestor->autoFillBackground())
        return FloatingWindow::paintMaterialUnder(widget, painter, area);
    // A background filled in one opaque colour: as Qt fills it before the ancestor paints.
    painter.fillRect(area.boundingRect() & widget->rect(), ancestor->palette().color(ancestor->backgroundRole()));
    return true;
}

void keepOpaque(QWidget *widget, bool on) {
    OpaqueKeeper *keeper = nullptr;
    for (QObject *child : widget->children())
        if (auto *one = dynamic_cast<OpaqueKeeper *>(child))
            keeper = one;
    if (on && !keeper)
        new OpaqueKeeper(widget);
    else if (!on)
        delete keeper;
    setOpaque(widget, on);
}

} // namespace halvane::backdrop
