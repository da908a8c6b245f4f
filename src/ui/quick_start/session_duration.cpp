/*
 * Maps each SessionDuration to its place in the menu, its display label and its length in minutes.
 * Each switch lists every case, so a new case must be added to all three functions and to the menu
 * list.
 */
#include "ui/quick_start/session_duration.h"

namespace halvane {

const QList<SessionDuration> &allSessionDurations() {
    // A function-local static, built on the first call and then returned by reference. Its order,
    // shortest first, is the order the menu shows.
    static const QList<SessionDuration> all{SessionDuration::fifteenMinutes,   SessionDuration::thirtyMinutes,
                                            SessionDuration::fortyFiveMinutes, SessionDuration::oneHour,
                                            SessionDuration::ninetyMinutes,    SessionDuration::twoHours,
                                            SessionDuration::threeHours,       SessionDuration::fourHours};
    return all;
}

QString label(SessionDuration duration) {
    switch (duration) {
    case SessionDuration::fifteenMinutes:
        return QStringLiteral("15 minutes");
    case SessionDuration::thirtyMinutes:
        return QStringLiteral("30 minutes");
    case SessionDuration::fortyFiveMinutes:
        return QStringLiteral("45 minutes");
    case SessionDuration::oneHour:
        return QStringLiteral("1 hour");
    case SessionDuration::ninetyMinutes:
        // Ninety minutes is written as a decimal hour rather than in minutes.
        return QStringLiteral("1.5 hours");
    case SessionDuration::twoHours:
        return QStringLiteral("2 hours");
    case SessionDuration::threeHours:
        return QStringLiteral("3 hours");
    case SessionDuration::fourHours:
        return QStringLiteral("4 hours");
    }
    // Reached only for a value outside the enum's cases, such as a cast integer, and gives an
    // empty label.
    return QString();
}

int minutes(SessionDuration duration) {
    switch (duration) {
    case SessionDuration::fifteenMinutes:
        return 15;
    case SessionDuration::thirtyMinutes:
        return 30;
    case SessionDuration::fortyFiveMinutes:
        return 45;
    case SessionDuration::oneHour:
        return 60;
    case SessionDuration::ninetyMinutes:
        return 90;
    case SessionDuration::twoHours:
        return 120;
    case SessionDuration::threeHours:
        return 180;
    case SessionDuration::fourHours:
        return 240;
    }
    // The same fallback applies here: static_cast<SessionDuration>(8) falls through every case and
    // returns 0 minutes.
    return 0;
}

} // namespace halvane
