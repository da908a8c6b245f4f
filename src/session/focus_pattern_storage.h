#pragma once

#include "platform/shared_instance.h"

#include "session/completed_session.h"
#include "session/focus_milestone.h"
#include "session/focus_patterns.h"

#include <QObject>

#include <future>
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

    const FocusPatterns &patterns() const { return loaded(); }

    void recordDistraction(const QString &target, const QString &anchor);
    qint64 todayAttempts(const QString &target) const;
    void recordSession(CompletedSession session);
    // Meant for right after recordSession: the milestone that recording reached, if any.
    std::optional<FocusMilestone> checkMilestone() const;

Q_SIGNALS:
    void patternsChanged();

private:
    void load();
    // The statistics, once a decode still running at start has finished.
    FocusPatterns &loaded() const;
    void finishLoading(std::optional<FocusPatterns> decoded, const QByteArray &bytes) const;
    void save();
    void updateStreak();

    UserDefaults &m_defaults;
    const Clock &m_clock;
    // Mutable so that the first read, const or not, can take over a decode started at construction.
    mutable FocusPatterns m_patterns;
    mutable std::future<std::optional<FocusPatterns>> m_decoding;
    mutable QByteArray m_decodingBytes;
    // Only the checkMilestone right after a recording needs it, so it is never stored.
    bool m_lastRecordingDroppedSession = false;
};

} // namespace halvane
