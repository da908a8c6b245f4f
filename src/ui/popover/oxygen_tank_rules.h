#pragma once

#include "ui/popover/popover_tone.h"

#include <QString>

namespace halvane {

// What the oxygen tank gauge shows for an air level: colour, outline, bubbles, fill height and caption.
class OxygenTankRules {
public:
    static constexpr double tankWidth = 24;
    static constexpr double tankHeight = 50;
    static constexpr double lowLevel = 0.2;
    static constexpr double warningLevel = 0.4;
    static constexpr double bubbleLevel = 0.1;
    static constexpr double minimumFill = 0.05;

    OxygenTankRules(double progress, bool isOnBreak) : m_progress(progress), m_isOnBreak(isOnBreak) {}

    bool isLow() const { return m_progress < lowLevel && !m_isOnBreak; }
    // Thresholds are strict: exactly 0.2 is orange, exactly 0.4 the accent.
    PopoverTone statusTone() const;
    bool showsBubbles() const { return !m_isOnBreak && m_progress > bubbleLevel; }
    // Height of the fill in points: never below a sliver of 2.5.
    double fillHeight() const;
    double outlineWidth() const { return isLow() ? 2.0 : 1.0; }
    // While low the outline swings with the pulse; when low from the start it stays at 0.5.
    double outlineOpacity(bool pulsing) const;
    QString caption() const;

private:
    double m_progress;
    bool m_isOnBreak;
};

// Follows the low flag of one gauge for as long as it is shown: only a change starts or stops the pulse, not the
// value the flag has when the gauge first appears.
class TankPulse {
public:
    explicit TankPulse(bool initiallyLow) : m_low(initiallyLow) {}
    // Feeds the flag of the latest build; true when the pulsing state changed.
    bool update(bool low);
    bool isPulsing() const { return m_pulsing; }

private:
    bool m_low;
    bool m_pulsing = false;
};

} // namespace halvane
