#include "platform/scheduler.h"

#include <QTimer>

#include <cmath>

namespace halvane {

QtScheduler::QtScheduler(QObject *parent) : QObject(parent) {}

QtScheduler::~QtScheduler() {
    qDeleteAll(m_timers);
}

Scheduler::TaskId QtScheduler::after(double seconds, std::function<void()> work) {
    return start(seconds, false, std::move(work));
}

Scheduler::TaskId QtScheduler::every(double seconds, std::function<void()> work) {
    return start(seconds, true, std::move(work));
}

void QtScheduler::cancel(TaskId id) {
    if (QTimer *timer = m_timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

Scheduler::TaskId QtScheduler::start(double seconds, bool repeat, std::function<void()> work) {
    const TaskId id = m_nextId++;
    auto *timer = new QTimer;
    timer->setSingleShot(!repeat);
    timer->setTimerType(Qt::PreciseTimer);
    const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 2.0e9) : 0.0;
    timer->setInterval(static_cast<int>(std::llround(ms)));
    connect(timer, &QTimer::timeout, this, [this, id, repeat, work = std::move(work)]() {
        if (!repeat)
            cancel(id);
        work();
    });
    m_timers.insert(id, timer);
    timer->start();
    return id;
}

} // namespace halvane
