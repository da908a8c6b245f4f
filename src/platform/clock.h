#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace halvane {

// Wall clock and the user's calendar. Every time-dependent rule reads time through this, so tests can move it.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    virtual QTimeZone timeZone() const = 0;

    // Local midnight of the day that contains `instant`, as a UTC instant.
    QDateTime startOfDay(const QDateTime &instant) const;
    QDateTime startOfToday() const { return startOfDay(now()); }
    // Calendar arithmetic on local days (a daylight-saving day is still one day).
    QDateTime addDays(const QDateTime &dayStart, int days) const;
    // Hour of the day (0 to 23) in local time.
    int hour(const QDateTime &instant) const;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    QTimeZone timeZone() const override;
};

} // namespace halvane
