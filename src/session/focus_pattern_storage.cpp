#include "session/focus_pattern_storage.h"

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/stored_json.h"
#include "platform/user_defaults.h"

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {

constexpr qsizetype kMaxStoredSessions = 100;
// Stored numbers are read back through doubles, so counts stop where doubles still hold every integer (2^53);
// a count that wrapped or rounded past 64 bits would make the whole stored value unreadable.
constexpr qint64 kMaxCount = qint64(1) << 53;

qint64 addCount(qint64 count, qint64 increment) {
    qint64 sum = 0;
    if (__builtin_add_overflow(count, increment, &sum) || sum > kMaxCount)
        return std::max(count, kMaxCount);
    return sum;
}

// Whole minutes of a duration; nothing for a duration that is not a finite, positive number.
qint64 wholeMinutes(double seconds) {
    if (!std::isfinite(seconds) || !(seconds > 0))
        return 0;
    const double minutes = std::trunc(seconds / 60.0);
    return minutes >= static_cast<double>(kMaxCount) ? kMaxCount : static_cast<qint64>(minutes);
}

} // namespace

FocusPatternStorage::FocusPatternStorage(UserDefaults &defaults, const Clock &clock, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_clock(clock) {
    load();
}

void FocusPatternStorage::recordDistraction(const QString &target, const QString &anchor) {
    const QString key = target.toLower();
    const QDateTime now = m_clock.now();

    m_patterns.distractionAttempts[key] = addCount(m_patterns.distractionAttempts.value(key), 1);

    QMap<QDateTime, qint64> &days = m_patterns.dailyAttempts[key];
    const QDateTime today = m_clock.startOfDay(now);
    days[today] = addCount(days.value(today), 1);

    const qint64 hour = m_clock.hour(now);
    m_patterns.hourlyAttempts[hour] = addCount(m_patterns.hourlyAttempts.value(hour), 1);

    QStringList &anchors = m_patterns.avoidedTasks[key];
    if (!anchors.contains(anchor, Qt::CaseSensitive))
        anchors.append(anchor);

    save();
    Q_EMIT patternsChanged();
}

qint64 FocusPatternStorage::todayAttempts(const QString &target) const {
    const auto days = m_patterns.dailyAttempts.constFind(target.toLower());
    if (days == m_patterns.dailyAttempts.cend())
        return 0;
    return days->value(m_clock.startOfToday());
}

void FocusPatternStorage::recordSession(CompletedSession session) {
    // JSON has no NaN or infinity: such a duration would make every later save unreadable.
    if (!std::isfinite(session.duration)) {
        Log::line(QStringLiteral("⚠️ Dive duration is not a finite number; recorded as 0 seconds"));
        session.duration = 0;
    }
    const qint64 minutes = wholeMinutes(session.duration);

    m_patterns.completedSessions.append(std::move(session));
    const qsizetype excess = m_patterns.completedSessions.size() - kMaxStoredSessions;
    m_lastRecordingDroppedSession = excess > 0;
    if (excess > 0)
        m_patterns.completedSessions.remove(0, excess);

    updateStreak();
    m_patterns.totalFocusMinutes = addCount(m_patterns.totalFocusMinutes, minutes);

    save();
    Q_EMIT patternsChanged();
}

void FocusPatternStorage::updateStreak() {
    const QDateTime now = m_clock.now();
    const QDateTime today = m_clock.startOfDay(now);
    const QDateTime yesterday = m_clock.addDays(today, -1);

    if (!m_patterns.lastSessionDate) {
        m_patterns.currentStreak = 1;
    } else {
        const QDateTime lastDay = m_clock.startOfDay(*m_patterns.lastSessionDate);
        if (lastDay == yesterday)
            m_patterns.currentStreak = addCount(m_patterns.currentStreak, 1);
        else if (lastDay != today)
            m_patterns.currentStreak = 1;
    }
    m_patterns.lastSessionDate = now;
    m_patterns.longestStreak = std::max(m_patterns.longestStreak, m_patterns.currentStreak);
}

std::optional<FocusMilestone> FocusPatternStorage::checkMilestone() const {
    const qsizetype sessions = m_patterns.completedSessions.size();
    const qint64 streak = m_patterns.currentStreak;
    const double hours = static_cast<double>(m_patterns.totalFocusMinutes) / 60.0;

    if (sessions == 1)
        return FocusMilestone::firstDive;
    if (sessions == 10)
        return FocusMilestone::tenSessions;
    if (sessions == 50)
        return FocusMilestone::fiftySessions;
    if (sessions == kMaxStoredSessions && !m_lastRecordingDroppedSession)
        return FocusMilestone::hundredSessions;
    if (streak == 7)
        return FocusMilestone::weekStreak;
    if (streak == 30)
        return FocusMilestone::monthStreak;
    if (hours >= 10 && hours < 11)
        return FocusMilestone::tenHours;
    if (hours >= 100 && hours < 101)
        return FocusMilestone::hundredHours;
    return std::nullopt;
}

void FocusPatternStorage::load() {
    std::optional<FocusPatterns> loaded =
        stored::load<FocusPatterns>(m_defaults, storageKey(), &FocusPatterns::fromJson);
    if (loaded)
        m_patterns = std::move(*loaded);
}

void FocusPatternStorage::save() {
    stored::save(m_defaults, storageKey(), m_patterns.toJson());
}

} // namespace halvane
