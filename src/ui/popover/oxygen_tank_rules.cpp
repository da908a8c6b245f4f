/*
 * Derives the oxygen gauge's tone, fill height, outline opacity and caption from one air level and
 * a break flag, and tracks changes of the low flag that start or stop the pulse.
 */
#include "ui/popover/oxygen_tank_rules.h"

#include <algorithm>

namespace halvane {

PopoverTone OxygenTankRules::statusTone() const {
    // A break is green at any level, before the low checks.
    if (m_isOnBreak)
        return PopoverTone::green;
    if (m_progress < lowLevel)
        return PopoverTone::red;
    if (m_progress < warningLevel)
        return PopoverTone::orange;
    return PopoverTone::modeAccent;
}

double OxygenTankRules::fillHeight() const {
    // NaN counts as empty rather than drawing nothing or everything.
    const double level = m_progress == m_progress ? m_progress : 0.0;
    // The floor comes first: 0.03 rises to 0.05, giving 2.5 of the 50-point height, and 1.2 falls
    // to 1.0, giving 50.
    return std::clamp(std::max(level, minimumFill), minimumFill, 1.0) * tankHeight;
}

double OxygenTankRules::outlineOpacity(bool pulsing) const {
    if (!isLow())
        return 1.0;
    return pulsing ? 1.0 : 0.5;
}

QString OxygenTankRules::caption() const {
    return m_isOnBreak ? QStringLiteral("break") : QStringLiteral("remaining");
}

bool TankPulse::update(bool low) {
    // The same flag again leaves the pulse as it was.
    if (low == m_low)
        return false;
    m_low = low;
    m_pulsing = low;
    return true;
}

} // namespace halvane
