#pragma once

#include "platform/shared_instance.h"

#include "session/completed_session.h"
#include "session/focus_milestone.h"
#include "session/focus_patterns.h"

#include <QObject>

#include <optional>

namespace halvane {

class Clock;
class UserDefaults;

// The user's lifetime focus statistics, fed by the dive engine and written through on every change.
class FocusPatternStorage : public QObject, public SharedInstance<FocusPatternStorage> {
    Q_OBJECT
    Q_PROPERTY(halvane::FocusPatterns patterns READ patterns NOTIFY patternsChanged)
public:
    // Loads what is stored; a value that cannot be read is kept aside and the statistics start empty.
    FocusPatternStorage(UserDefaults &defaults, const Clock &clock, QObject *parent = nullptr);

    static QString storageKey() { return QStringLiteral("halvane.focusPatterns"); }

    const FocusPatterns &patterns() const { return m_patterns; }

    void recordDistraction(const QString &target, const QString &anchor);
    qint64 todayAttempts(const QString &target) const;
    void recordSession(CompletedSession session);
    // Meant for right after recordSession: the milestone that recording reached, if any.
    std::optional<FocusMilestone> checkMilestone() const;

Q_SIGNALS:
    void patternsChanged();

private:
    void load();
    void save();
    void updateStreak();

    UserDefaults &m_defaults;
    const Clock &m_clock;
    FocusPatterns m_patterns;
    // Only the checkMilestone right after a recording needs it, so it is never stored.
    bool m_lastRecordingDroppedSession = false;
};

} // namespace halvane
