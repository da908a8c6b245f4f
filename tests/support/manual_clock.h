#pragma once

#include "platform/clock.h"
#include "platform/scheduler.h"

#include <QMap>

#include <functional>

namespace halvane::test {

// A clock that only moves when a test moves it; the zone can be set to test calendar rules.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC),
                         QTimeZone zone = QTimeZone::utc())
        : m_now(start.toUTC()), m_zone(std::move(zone)) {}

    QDateTime now() const override { return m_now; }
    QTimeZone timeZone() const override { return m_zone; }

    void setNow(const QDateTime &now) { m_now = now.toUTC(); }
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }
    void advance(double seconds) { m_now = m_now.addMSecs(static_cast<qint64>(seconds * 1000.0)); }

private:
    QDateTime m_now;
    QTimeZone m_zone;
};

// Runs scheduled work only when the test advances time, in due-time order (ties in the order scheduled), moving the
// clock to each task's due time before running it.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(ManualClock &clock) : m_clock(clock) {}

    TaskId after(double seconds, std::function<void()> work) override { return add(seconds, false, std::move(work)); }
    TaskId every(double seconds, std::function<void()> work) override { return add(seconds, true, std::move(work)); }
    void cancel(TaskId id) override { m_tasks.remove(id); }

    // Moves time forward by `seconds`, running everything that falls due on the way.
    void advance(double seconds);
    // Runs what is due now without moving the clock.
    void runDue() { advance(0); }

    int pendingCount() const { return static_cast<int>(m_tasks.size()); }
    bool isPending(TaskId id) const { return m_tasks.contains(id); }

private:
    struct Task {
        qint64 dueMs;
        qint64 intervalMs;
        bool repeat;
        std::function<void()> work;
    };

    TaskId add(double seconds, bool repeat, std::function<void()> work);

    ManualClock &m_clock;
    TaskId m_nextId = 1;
    QMap<TaskId, Task> m_tasks;
};

} // namespace halvane::test
