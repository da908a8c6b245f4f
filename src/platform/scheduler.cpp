#include "platform/scheduler.h"

#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {

double scheduledMilliseconds(double seconds) {
    return std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 2.0e9) : 0.0;
}

// Whole seconds on the beat, rounded as Qt rounds a very coarse timer's interval.
int beatsIn(double ms) {
    return std::max(1, static_cast<int>(std::llround(ms / 1000.0)));
}

} // namespace

QtScheduler::QtScheduler(QObject *parent) : QObject(parent) {}

QtScheduler::~QtScheduler() {
    qDeleteAll(m_timers);
    stopBeat();
}

Scheduler::TaskId QtScheduler::after(double seconds, std::function<void()> work) {
    return start(seconds, false, std::move(work));
}

Scheduler::TaskId QtScheduler::every(double seconds, std::function<void()> work) {
    return start(seconds, true, std::move(work));
}

Scheduler::TaskId QtScheduler::afterAbout(double seconds, std::function<void()> work) {
    // A second or more: on the beat, as whole-second repeats go (rounded the same way).
    const double ms = scheduledMilliseconds(seconds);
    if (ms < 1000)
        return after(seconds, std::move(work));
    return onBeat(beatsIn(ms), true, std::move(work));
}

void QtScheduler::cancel(TaskId id) {
    if (QTimer *timer = m_timers.take(id)) {
        timer->stop();
        timer->deleteLater();
        return;
    }
    // The beat stops with its last task: no wake-ups while nothing repeats.
    if (m_beat.remove(id) && m_beat.isEmpty())
        stopBeat();
}

void QtScheduler::startBeat() {
    if (!m_beatTimer)
        m_beatTimer = startTimer(1000, Qt::VeryCoarseTimer);
}

void QtScheduler::stopBeat() {
    if (m_beatTimer)
        killTimer(m_beatTimer);
    m_beatTimer = 0;
}

void QtScheduler::runBeat() {
    m_beat.beat();
    if (m_beat.isEmpty())
        stopBeat();
}

void QtScheduler::timerEvent(QTimerEvent *event) {
    if (event->timerId() != m_beatTimer) {
        QObject::timerEvent(event);
        return;
    }
    runBeat();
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

int QtScheduler::beatsFor(double seconds, bool repeat) {
    if (timerTypeFor(seconds, repeat) != Qt::VeryCoarseTimer)
        return 0;
    return beatsIn(scheduledMilliseconds(seconds));
}

Scheduler::TaskId QtScheduler::onBeat(int beats, bool once, std::function<void()> work) {
    // Whole-second work shares one timer of this object's own: one timer event a second, however much of it runs,
    // delivered straight to the beat.
    const TaskId id = m_nextId++;
    m_beat.add(id, beats, std::move(work), once);
    startBeat();
    return id;
}

int QtScheduler::timerCount() const {
    int count = static_cast<int>(m_timers.size());
    if (m_beatTimer)
        ++count;
    return count;
}

Scheduler::TaskId QtScheduler::start(double seconds, bool repeat, std::function<void()> work) {
    if (const int beats = beatsFor(seconds, repeat); beats > 0)
        return onBeat(beats, false, std::move(work));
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
