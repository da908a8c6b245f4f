#include "ui/common/seen_tick.h"

#include <QEvent>
#include <QWidget>

namespace halvane {

SeenTick::SeenTick(QWidget *widget, std::function<void()> refresh)
    : QObject(widget), m_widget(widget), m_refresh(std::move(refresh)) {
    m_widget->installEventFilter(this);
    watchWindow();
}

SeenTick::~SeenTick() {
    if (m_window && m_window != m_widget)
        m_window->removeEventFilter(this);
}

void SeenTick::tick() {
    if (!seen(m_widget)) {
        m_missed = true;
        return;
    }
    m_missed = false;
    if (m_refresh)
        m_refresh();
}

bool SeenTick::seen(const QWidget *widget) {
    return widget && widget->isVisible() && !widget->window()->isMinimized();
}

void SeenTick::watchWindow() {
    // A restore from minimised reaches the window, not the view; the window changes when the view moves to another.
    QWidget *window = m_widget->window();
    if (window == m_window)
        return;
    if (m_window && m_window != m_widget)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window != m_widget)
        window->installEventFilter(this);
}

bool SeenTick::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == m_widget)
            watchWindow();
        break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
        if (watched == m_widget)
            watchWindow();
        // Before the view's own show handling, so it paints the fresh state at once.
        if (m_missed && seen(m_widget)) {
            m_missed = false;
            if (m_refresh)
                m_refresh();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvane
