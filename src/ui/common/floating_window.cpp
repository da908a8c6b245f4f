#include "ui/common/floating_window.h"

#include "platform/linux/x11_window_state.h"
#include "ui/common/still_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace halvane {

FloatingWindow::FloatingWindow(theme::Material material, qreal cornerRadius, Kind kind, QWidget *parent)
    : QWidget(parent), m_material(material), m_radius(cornerRadius), m_kind(kind) {
    if (kind == Kind::popup)
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    else
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    if (theme::isAlwaysDark(material))
        theme::applyAppearance(this, theme::Appearance::dark);
    setTranslucent(compositorRunning());
}

void FloatingWindow::setCornerRadius(qreal radius) {
    m_radius = radius;
    updateMask();
    update();
}

void FloatingWindow::setTranslucent(bool translucent) {
    m_translucent = translucent;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    updateMask();
    update();
}

void FloatingWindow::setAcceptsFocus(bool accepts) {
    setAttribute(Qt::WA_ShowWithoutActivating, !accepts);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void FloatingWindow::setMovableByBackground(bool movable) {
    m_movable = movable;
}

bool FloatingWindow::compositorRunning() {
    return X11WindowState::compositorRunning();
}

void FloatingWindow::updateMask() {
    if (m_translucent || m_radius <= 0) {
        clearMask();
        return;
    }
    const QPainterPath path = theme::continuousRoundedRect(QRectF(rect()), m_radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void FloatingWindow::resizeEvent(QResizeEvent *event) {
    updateMask();
    QWidget::resizeEvent(event);
}

void FloatingWindow::showEvent(QShowEvent *event) {
    // Set before every map (the event comes first), so the window manager puts it on every desktop and keeps it out
    // of the taskbar and the pager from the start.
    if (m_kind == Kind::panel) {
        X11WindowState::setOnAllDesktops(winId());
        X11WindowState::keepOffTaskbarAndPager(winId());
    }
    QWidget::showEvent(event);
}

void FloatingWindow::mousePressEvent(QMouseEvent *event) {
    if (m_movable && event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FloatingWindow::paintEvent(QPaintEvent *) {
    // Opaque, Qt fills the window with its background before painting: the picture holds that fill under the
    // material (outside the mask nothing shows; inside, the material's near-opaque form). Translucent, Qt clears the
    // window first and the picture's corners stay see-through. Either way the picture's pixels are the ones painting
    // the material here would give, and a repaint copies only the area it needs.
    const QPixmap &material = picture();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, material);
}

const QPixmap &FloatingWindow::picture() {
    const PictureKey key{size(),
                         devicePixelRatioF(),
                         theme::appearanceOf(this),
                         m_radius,
                         m_translucent,
                         m_translucent ? QBrush() : palette().brush(QPalette::Window)};
    if (m_picture.isNull() || key != m_pictureKey) {
        m_pictureKey = key;
        m_picture = still_picture::render(key.size, key.ratio, [this, &key](QPainter &painter) {
            if (!key.translucent) {
                painter.save();
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.fillRect(QRectF(QPointF(0, 0), QSizeF(key.size)), key.background);
                painter.restore();
            }
            theme::paintMaterial(painter, QRectF(QPointF(0, 0), QSizeF(key.size)), m_material, key.appearance,
                                 key.radius, key.translucent);
        });
    }
    return m_picture;
}

bool FloatingWindow::paintMaterialUnder(const QWidget *widget, QPainter &painter, const QRegion &area) {
    auto *window = qobject_cast<FloatingWindow *>(widget->window());
    if (!window)
        return false;
    const QPixmap &material = window->picture();
    const QPoint offset = widget->mapTo(window, QPoint(0, 0));
    const QRect part = area.boundingRect() & widget->rect();
    if (part.isEmpty())
        return true;
    // The window's own pixels there, in place of what was under: as the window's paint copies them.
    const qreal ratio = material.devicePixelRatio();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(QPointF(part.topLeft()), material,
                       QRectF(QPointF(part.topLeft() + offset) * ratio, QSizeF(part.size()) * ratio));
    painter.restore();
    return true;
}

} // namespace halvane
