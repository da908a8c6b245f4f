#include "platform/clock.h"

namespace halvane {

QDateTime Clock::startOfDay(const QDateTime &instant) const {
    const QDateTime local = instant.toTimeZone(timeZone());
    return local.date().startOfDay(timeZone()).toUTC();
}

QDateTime Clock::addDays(const QDateTime &dayStart, int days) const {
    const QDateTime local = dayStart.toTimeZone(timeZone());
    return local.date().addDays(days).startOfDay(timeZone()).toUTC();
}

int Clock::hour(const QDateTime &instant) const {
    return instant.toTimeZone(timeZone()).time().hour();
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

QTimeZone SystemClock::timeZone() const {
    return QTimeZone::systemTimeZone();
}

} // namespace halvane
