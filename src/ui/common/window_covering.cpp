#include "ui/common/window_covering.h"

#include "platform/linux/x11_window_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

namespace halvane {

WindowCovering &WindowCovering::instance() {
    static auto *covering = new WindowCovering;
    return *covering;
}

void WindowCovering::follow(quintptr windowId) {
    if (windowId == 0 || m_followed.contains(windowId))
        return;
    m_followed.insert(windowId);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (!m_filtering) {
        m_filtering = true;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    X11WindowState::reportCovering(windowId);
}

void WindowCovering::forget(quintptr windowId) {
    setCovered(windowId, false); // a window made anew paints
    m_followed.remove(windowId);
}

void WindowCovering::setCovered(quintptr windowId, bool covered) {
    if (covered == m_covered.contains(windowId))
        return;
    if (covered)
        m_covered.insert(windowId);
    else
        m_covered.remove(windowId);
    // A covered window paints nothing either: its once-a-second changes would reach no one. Updates come back on
    // with a repaint of the whole window as soon as any of it shows again.
    if (QWidget *window = QWidget::find(static_cast<WId>(windowId)); window && window->isWindow())
        window->setUpdatesEnabled(!covered);
    emit changed();
}

bool WindowCovering::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    if (const auto change = X11WindowState::coveringChange(message); change && m_followed.contains(change->windowId))
        setCovered(change->windowId, change->fullyCovered);
    return false; // Qt has no use for them, but others may
}

} // namespace halvane
