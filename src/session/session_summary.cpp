#include "session/session_summary.h"

#include <cmath>
#include <limits>

namespace halvane {

QString formattedDuration(double seconds) {
    // Only a clock set back gives a negative figure; nothing valid is shown as none at all.
    if (!std::isfinite(seconds) || seconds < 1.0)
        return QStringLiteral("0s");
    const double largest = static_cast<double>(std::numeric_limits<qint64>::max() / 2);
    const qint64 s = seconds >= largest ? static_cast<qint64>(largest) : static_cast<qint64>(seconds);
    if (s >= 3600)
        return QStringLiteral("%1h %2m").arg(s / 3600).arg((s / 60) % 60);
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
}

QString SessionSummary::formattedDuration() const {
    return halvane::formattedDuration(duration);
}

} // namespace halvane
