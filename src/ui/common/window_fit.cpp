/*
 * Each top-level widget gets at most one WindowFit, a direct child that of() finds or makes. It
 * filters the window's Show, Move and Resize events and follows its QWindow's screen and that
 * screen's available geometry. Where the room may have changed it emits areaChanged, and it queues
 * a single keepInside on the event loop, so a burst of moves ends in one check after the window
 * has settled. keepInside grows the client rectangle by the measured frame and lets ScreenFit say
 * where that framed box fits in the area. An area set for tests overrides the screen's.
 */
#include "ui/common/window_fit.h"

#include "ui/common/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace halvane {

WindowFit *WindowFit::of(QWidget *window) {
    // Any widget inside the window reaches the same object.
    window = window->window();
    if (auto *existing = window->findChild<WindowFit *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WindowFit(window);
}

WindowFit::WindowFit(QWidget *window) : QObject(window), m_window(window) {
    window->installEventFilter(this);
    // Until the native window exists there is no screen to follow; the first Show event hooks it.
    if (window->windowHandle())
        followScreen();
}

QRect WindowFit::availableArea() const {
    if (m_area)
        return *m_area;
    const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    // Used only when there is no screen at all.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

// nullopt goes back to the screen's own area.
void WindowFit::setAvailableArea(std::optional<QRect> area) {
    m_area = area;
    Q_EMIT areaChanged();
    queueKeepInside();
}

QMargins WindowFit::frame() const {
    const QRect client = m_window->geometry();
    const QRect framed = m_window->frameGeometry();
    // Only a shown window whose frame differs from its client has measured margins: a client at
    // (100, 131) inside a frame at (99, 100) gives a left margin of 1 and a top margin of 31.
    if (m_window->isVisible() && framed != client)
        return {client.left() - framed.left(), client.top() - framed.top(), framed.right() - client.right(),
                framed.bottom() - client.bottom()};
    const Qt::WindowFlags flags = m_window->windowFlags();
    // Popups and tooltips get no frame, as with the frameless hint.
    const bool frameless = flags.testFlag(Qt::FramelessWindowHint) || (flags & Qt::WindowType_Mask) == Qt::Popup ||
                           (flags & Qt::WindowType_Mask) == Qt::ToolTip;
    return frameless ? QMargins() : assumedFrame;
}

QSize WindowFit::room() const {
    return ScreenFit::room(availableArea(), frame());
}

void WindowFit::setKeepsInside(bool keeps) {
    m_keepsInside = keeps;
    if (keeps)
        queueKeepInside();
}

void WindowFit::keepInside() {
    if (!m_keepsInside || !m_window->isVisible())
        return;
    const QMargins margins = frame();
    const QRect client = m_window->geometry();
    // With assumedFrame, a client at (10, 40) sized 400×300 gives a frame at (9, 9) sized 402×332.
    const QPoint frameTopLeft = client.topLeft() - QPoint(margins.left(), margins.top());
    const QSize frameSize = client.size().grownBy(margins);
    const QPoint inside = ScreenFit::keptInside(frameTopLeft, frameSize, availableArea());
    // move() places a top-level window's frame.
    if (inside != frameTopLeft)
        m_window->move(inside);
}

void WindowFit::queueKeepInside() {
    // Many requests collapse into one queued call while one is pending.
    if (m_queued || !m_keepsInside)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before the check, so a move that keepInside makes can queue
            // again.
            m_queued = false;
            keepInside();
        },
        Qt::QueuedConnection);
}

void WindowFit::followScreen() {
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    // The handle's screenChanged is connected only once.
    if (!m_screenHooked) {
        m_screenHooked = true;
        connect(handle, &QWindow::screenChanged, this, [this] {
            followScreen();
            Q_EMIT areaChanged();
            queueKeepInside();
        });
    }
    QScreen *screen = handle->screen();
    if (screen == m_screen)
        return;
    // The connections to the screen the window left are dropped, so its area changes no longer
    // reach this window.
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (screen)
        connect(screen, &QScreen::availableGeometryChanged, this, [this] {
            Q_EMIT areaChanged();
            queueKeepInside();
        });
}

bool WindowFit::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            followScreen();
            queueKeepInside();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // A hidden window's moves and resizes are ignored; Show queues the check instead.
            if (m_window->isVisible()) {
                // The window manager's frame shows in the first move after mapping: the room is measured again.
                if (const QMargins now = frame(); now != m_lastFrame) {
                    m_lastFrame = now;
                    Q_EMIT areaChanged();
                }
                queueKeepInside();
            }
            break;
        default:
            break;
        }
    }
    // The window's events always go on to it.
    return QObject::eventFilter(watched, event);
}

} // namespace halvane
