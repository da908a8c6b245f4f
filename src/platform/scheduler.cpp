#include "platform/scheduler.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {

double scheduledMilliseconds(double seconds) {
    return std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 2.0e9) : 0.0;
}

} // namespace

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

Qt::TimerType QtScheduler::timerTypeFor(double seconds, bool repeat) {
    // Repeating work (polls, ticks, sweeps) needs no precision, and an idle app pays mostly for waking up, not for the
    // work: periods of whole seconds (and any of two seconds or more) keep to the whole seconds of the monotonic
    // clock, so the dive's tick, the polls and the launch watch all come due together and cost one wake-up a second
    // between them, whenever each was started. Shorter periods move by up to 5 % onto Qt's coarse grid. One-shot
    // delays keep their exact time: some are short looks that must not slip.
    if (!repeat)
        return Qt::PreciseTimer;
    const double ms = scheduledMilliseconds(seconds);
    const bool wholeSeconds = ms >= 2000 || (ms >= 1000 && std::fmod(ms, 1000.0) == 0);
    return wholeSeconds ? Qt::VeryCoarseTimer : Qt::CoarseTimer;
}

Scheduler::TaskId QtScheduler::start(double seconds, bool repeat, std::function<void()> work) {
    const TaskId id = m_nextId++;
    auto *timer = new QTimer;
    timer->setSingleShot(!repeat);
    timer->setTimerType(timerTypeFor(seconds, repeat));
    timer->setInterval(static_cast<int>(std::llround(scheduledMilliseconds(seconds))));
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
