#include "app/first_frame_watch.h"

#include <QEvent>

namespace halvane {

FirstFrameWatch::FirstFrameWatch(QWidget &window, Scheduler &scheduler, double latestSeconds, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_window(&window) {
    window.installEventFilter(this);
    m_latest = m_scheduler.after(latestSeconds, [this] {
        m_latest = 0;
        tell();
    });
}

FirstFrameWatch::~FirstFrameWatch() {
    m_scheduler.cancel(m_latest);
    m_scheduler.cancel(m_next);
    if (m_window)
        m_window->removeEventFilter(this);
}

bool FirstFrameWatch::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::Paint && !m_next && !m_shown) {
        m_window->removeEventFilter(this);
        m_next = m_scheduler.after(0, [this] {
            m_next = 0;
            tell();
        });
    }
    return QObject::eventFilter(watched, event);
}

void FirstFrameWatch::tell() {
    if (m_shown)
        return;
    m_shown = true;
    m_scheduler.cancel(m_latest);
    m_scheduler.cancel(m_next);
    m_latest = m_next = 0;
    if (m_window)
        m_window->removeEventFilter(this);
    Q_EMIT firstFrameShown();
}

} // namespace halvane
