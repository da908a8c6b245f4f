/*
 * Runs ManualScheduler's tasks against the ManualClock: add stamps each task with a due time in
 * epoch milliseconds, and advance repeatedly picks the earliest task due by the end, moves the
 * clock to it and runs it.
 */
#include "support/manual_clock.h"

#include <cmath>

namespace halvane::test {

Scheduler::TaskId ManualScheduler::add(double seconds, bool repeat, std::function<void()> work) {
    // Seconds round to whole milliseconds and negatives become 0: 0.0004 is due now, 0.0015 in 2
    // ms.
    const qint64 interval = std::max<qint64>(0, std::llround(seconds * 1000.0));
    const TaskId id = m_nextId++;
    const qint64 nowMs = m_clock.now().toMSecsSinceEpoch();
    // A repeating task of period 0 would spin for ever; treat it as one millisecond.
    m_tasks.insert(id,
                   Task{nowMs + interval, repeat ? std::max<qint64>(interval, 1) : interval, repeat, std::move(work)});
    return id;
}

void ManualScheduler::advance(double seconds) {
    const qint64 endMs = m_clock.now().toMSecsSinceEpoch() + std::max<qint64>(0, std::llround(seconds * 1000.0));
    for (;;) {
        // Earliest due task; ids grow, so a lower id wins a tie.
        TaskId next = 0;
        qint64 nextDue = 0;
        for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it) {
            if (it->dueMs <= endMs && (next == 0 || it->dueMs < nextDue)) {
                next = it.key();
                nextDue = it->dueMs;
            }
        }
        if (next == 0)
            break;
        if (nextDue > m_clock.now().toMSecsSinceEpoch())
            m_clock.setNow(QDateTime::fromMSecsSinceEpoch(nextDue, Qt::UTC));
        // The work is copied and its task rescheduled or removed before it runs, so it may cancel
        // or add tasks; tasks it adds that fall due by endMs run in this same call.
        std::function<void()> work = m_tasks[next].work;
        if (m_tasks[next].repeat)
            m_tasks[next].dueMs += m_tasks[next].intervalMs;
        else
            m_tasks.remove(next);
        work();
    }
    if (endMs > m_clock.now().toMSecsSinceEpoch())
        m_clock.setNow(QDateTime::fromMSecsSinceEpoch(endMs, Qt::UTC));
}

} // namespace halvane::test
