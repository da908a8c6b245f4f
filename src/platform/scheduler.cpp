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
    // Repeating work (polls, ticks, sweeps) needs no precision: coarse timers let Qt move each firing by up to 5 %
    // onto a shared grid of round instants (quarter, half and whole seconds), so ticks of different periods come due
    // together and cost one wake-up between them; those of two seconds or more keep to whole seconds. One-shot delays
    // keep their exact time: some are short looks that must not slip.
    const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 2.0e9) : 0.0;
    timer->setTimerType(!repeat ? Qt::PreciseTimer : ms >= 2000 ? Qt::VeryCoarseTimer : Qt::CoarseTimer);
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
