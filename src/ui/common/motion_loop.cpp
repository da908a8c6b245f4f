#include "ui/common/motion_loop.h"

#include "ui/common/motion.h"
#include "ui/common/window_covering.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QPlatformSurfaceEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvane {

// The one clock of every loop. Time is cut into 60 slots a second; a loop at 30 frames a second takes every second
// slot, one at 15 every fourth, so loops at related rates share their wake-ups. Between frames the clock sleeps in a
// single-shot timer set to the next slot that any running loop needs; with no loop running it does not wake at all.
class MotionClock final : public QObject {
public:
    static constexpr int slotsPerSecond = 60;

    static MotionClock &instance() {
        static auto *clock = new MotionClock;
        return *clock;
    }

    qint64 nowMs() const { return m_epoch.elapsed(); }

    void enlist(MotionLoop *loop) {
        if (!m_active.contains(loop))
            m_active.append(loop);
    }
    void dismiss(MotionLoop *loop) {
        m_active.removeAll(loop);
        stopRunning(loop);
    }
    void startRunning(MotionLoop *loop) {
        loop->m_nextSlot = slotAfter(slotAt(nowMs()), loop->m_stride);
        if (!m_running.contains(loop))
            m_running.append(loop);
        schedule();
    }
    void stopRunning(MotionLoop *loop) {
        if (m_running.removeAll(loop) > 0)
            schedule();
    }
    int runningCount() const { return static_cast<int>(m_running.size()); }

    // Whether frames are being delivered now: their repaints are gathered until all of them have run.
    bool isFiring() const { return m_firing; }
    void gather(QWidget *window) {
        if (!m_dirty.contains(window))
            m_dirty.append(window);
    }

private:
    MotionClock() {
        m_epoch.start();
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { fire(); });
        // A window that comes out from under others starts its loops again; one that gets covered stops them.
        connect(&WindowCovering::instance(), &WindowCovering::changed, this, [this] {
            const QList<MotionLoop *> loops = m_active;
            for (MotionLoop *loop : loops)
                if (m_active.contains(loop))
                    loop->reconsider();
        });
    }

    static qint64 slotAt(qint64 ms) { return ms * slotsPerSecond / 1000; }
    static qint64 slotAfter(qint64 slot, int stride) { return (slot / stride + 1) * stride; }
    static double msOf(qint64 slot) { return static_cast<double>(slot) * 1000.0 / slotsPerSecond; }

    void schedule() {
        if (m_running.isEmpty()) {
            m_timer.stop();
            return;
        }
        qint64 next = m_running.first()->m_nextSlot;
        for (const MotionLoop *loop : std::as_const(m_running))
            next = std::min(next, loop->m_nextSlot);
        const auto wait = static_cast<int>(std::ceil(msOf(next) - static_cast<double>(nowMs())));
        m_timer.start(std::max(0, wait));
    }

public:
    // Every running loop's frame at once when `all`, else those whose slot has come.
    void fire(bool all = false) {
        // A timer that fires a little early still serves its slot.
        const qint64 slot = slotAt(nowMs() + 2);
        const QList<MotionLoop *> due = m_running;
        m_firing = true;
        for (MotionLoop *loop : due) {
            if (!m_running.contains(loop) || (!all && loop->m_nextSlot > slot))
                continue; // stopped by an earlier frame, or not its slot
            loop->m_nextSlot = slotAfter(slot, loop->m_stride);
            const double seconds = std::max(0.0, (msOf(slot) - static_cast<double>(loop->m_startedMs)) / 1000.0);
            loop->m_frame(seconds);
        }
        m_firing = false;
        // Painted and sent to the display within this wake-up: the window's own pass over what its widgets marked,
        // delivered now rather than left to the queue. (A repaint of the window's region would paint nothing where
        // an opaque child covers it: Qt leaves such areas to the child.)
        const QList<QPointer<QWidget>> dirty = std::exchange(m_dirty, {});
        for (const QPointer<QWidget> &window : dirty)
            if (window)
                QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
        schedule();
    }

private:
    QElapsedTimer m_epoch;
    QTimer m_timer;
    QList<MotionLoop *> m_active;
    QList<MotionLoop *> m_running;
    bool m_firing = false;
    QList<QPointer<QWidget>> m_dirty;
};

MotionLoop::MotionLoop(QWidget *owner, qreal framesPerSecond, std::function<void(qreal)> frame)
    : QObject(owner), m_owner(owner),
      m_stride(std::max(
          1, static_cast<int>(std::lround(MotionClock::slotsPerSecond / std::max<qreal>(framesPerSecond, 0.5))))),
      m_frame(std::move(frame)) {
    owner->installEventFilter(this);
}

MotionLoop::~MotionLoop() {
    MotionClock::instance().dismiss(this);
}

void MotionLoop::update(const QRect &area) {
    m_owner->update(area.isEmpty() ? m_owner->rect() : area & m_owner->rect());
    if (MotionClock::instance().isFiring() && m_owner->isVisible())
        MotionClock::instance().gather(m_owner->window());
}

qreal MotionLoop::framesPerSecond() const {
    return static_cast<qreal>(MotionClock::slotsPerSecond) / m_stride;
}

void MotionLoop::start() {
    MotionClock &clock = MotionClock::instance();
    m_active = true;
    m_startedMs = clock.nowMs();
    clock.enlist(this);
    reconsider();
}

void MotionLoop::stop() {
    m_active = false;
    m_running = false;
    MotionClock::instance().dismiss(this);
}

void MotionLoop::reconsider() {
    watchWindow();
    const bool run = m_active && m_frame && !Motion::immediate() && onScreen(m_owner);
    if (run == m_running)
        return;
    m_running = run;
    if (run)
        MotionClock::instance().startRunning(this);
    else
        MotionClock::instance().stopRunning(this);
}

void MotionLoop::watchWindow() {
    QWidget *window = m_owner->window();
    if (window != m_window) {
        if (m_window && m_window != m_owner)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window != m_owner)
            window->installEventFilter(this);
    }
    QWindow *handle = window->windowHandle();
    if (handle != m_handle) {
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        if (handle)
            handle->installEventFilter(this);
    }
    if (handle && handle->handle() && !window->testAttribute(Qt::WA_DontShowOnScreen))
        WindowCovering::instance().follow(handle->winId());
}

bool MotionLoop::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Hide:
        // Whether an unmapped window is covered is unknown; the server tells again when it maps it.
        if (watched == m_window && m_handle && m_handle->handle())
            WindowCovering::instance().setCovered(m_handle->winId(), false);
        if (m_active)
            reconsider();
        break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::ParentChange:
        if (m_active)
            reconsider();
        break;
    case QEvent::PlatformSurface:
        if (watched == m_handle && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                                       QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            WindowCovering::instance().forget(m_handle->winId());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool MotionLoop::onScreen(const QWidget *widget) {
    if (!widget || !widget->isVisible())
        return false;
    const QWidget *window = widget->window();
    if (window->testAttribute(Qt::WA_DontShowOnScreen))
        return true;
    if (window->isMinimized())
        return false;
    const QWindow *handle = window->windowHandle();
    if (!handle || !handle->isExposed())
        return false;
    return !(handle->handle() && WindowCovering::instance().isCovered(handle->winId()));
}

int MotionLoop::runningCount() {
    return MotionClock::instance().runningCount();
}

void MotionLoop::deliverFrames() {
    MotionClock::instance().fire(true);
}

} // namespace halvane
