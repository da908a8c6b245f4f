#pragma once

#include <QList>
#include <QString>

namespace halvane {

// The length of a quick dive, as the panel's duration menu offers it. Never stored: turned into minutes only when a
// dive starts.
enum class SessionDuration {
    fifteenMinutes,
    thirtyMinutes,
    fortyFiveMinutes,
    oneHour,
    ninetyMinutes,
    twoHours,
    threeHours,
    fourHours
};

// Every case in menu order.
const QList<SessionDuration> &allSessionDurations();
// "15 minutes" … "1 hour", "1.5 hours" … "4 hours".
QString label(SessionDuration duration);
int minutes(SessionDuration duration);

} // namespace halvane
