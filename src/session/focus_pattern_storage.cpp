#include "session/focus_pattern_storage.h"

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/stored_json.h"
#include "platform/user_defaults.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvane {

namespace {

constexpr qsizetype kMaxStoredSessions = 100;
// Stored statistics from this size on are decoded on a helper thread while the application starts.
constexpr qsizetype kDecodeAheadBytes = 256 * 1024;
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
    FocusPatterns &p = loaded();
    const QString key = target.toLower();
    const QDateTime now = m_clock.now();

    p.distractionAttempts[key] = addCount(p.distractionAttempts.value(key), 1);

    QMap<QDateTime, qint64> &days = p.dailyAttempts[key];
    const QDateTime today = m_clock.startOfDay(now);
    days[today] = addCount(days.value(today), 1);

    const qint64 hour = m_clock.hour(now);
    p.hourlyAttempts[hour] = addCount(p.hourlyAttempts.value(hour), 1);

    QStringList &anchors = p.avoidedTasks[key];
    if (!anchors.contains(anchor, Qt::CaseSensitive))
        anchors.append(anchor);

    save();
    Q_EMIT patternsChanged();
}

qint64 FocusPatternStorage::todayAttempts(const QString &target) const {
    const FocusPatterns &p = loaded();
    const auto days = p.dailyAttempts.constFind(target.toLower());
    if (days == p.dailyAttempts.cend())
        return 0;
    return days->value(m_clock.startOfToday());
}

void FocusPatternStorage::recordSession(CompletedSession session) {
    FocusPatterns &p = loaded();
    // JSON has no NaN or infinity: such a duration would make every later save unreadable.
    if (!std::isfinite(session.duration)) {
        Log::line(QStringLiteral("⚠️ Dive duration is not a finite number; recorded as 0 seconds"));
        session.duration = 0;
    }
    const qint64 minutes = wholeMinutes(session.duration);

    p.completedSessions.append(std::move(session));
    const qsizetype excess = p.completedSessions.size() - kMaxStoredSessions;
    m_lastRecordingDroppedSession = excess > 0;
    if (excess > 0)
        p.completedSessions.remove(0, excess);

    updateStreak();
    p.totalFocusMinutes = addCount(p.totalFocusMinutes, minutes);

    save();
    Q_EMIT patternsChanged();
}

void FocusPatternStorage::updateStreak() {
    FocusPatterns &p = loaded();
    const QDateTime now = m_clock.now();
    const QDateTime today = m_clock.startOfDay(now);
    const QDateTime yesterday = m_clock.addDays(today, -1);

    if (!p.lastSessionDate) {
        p.currentStreak = 1;
    } else {
        const QDateTime lastDay = m_clock.startOfDay(*p.lastSessionDate);
        if (lastDay == yesterday)
            p.currentStreak = addCount(p.currentStreak, 1);
        else if (lastDay != today)
            p.currentStreak = 1;
    }
    p.lastSessionDate = now;
    p.longestStreak = std::max(p.longestStreak, p.currentStreak);
}

std::optional<FocusMilestone> FocusPatternStorage::checkMilestone() const {
    const FocusPatterns &p = loaded();
    const qsizetype sessions = p.completedSessions.size();
    const qint64 streak = p.currentStreak;
    const double hours = static_cast<double>(p.totalFocusMinutes) / 60.0;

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
    const std::optional<QByteArray> bytes = stored::loadBytes(m_defaults, storageKey());
    if (!bytes)
        return;
    if (bytes->size() < kDecodeAheadBytes) {
        finishLoading(FocusPatterns::fromBytes(*bytes), *bytes);
        return;
    }
    // A long history takes milliseconds to decode; it happens beside the rest of the start-up, and the first use
    // waits for whatever is left of it.
    m_decodingBytes = *bytes;
    m_decoding = std::async(std::launch::async, [bytes = *bytes] { return FocusPatterns::fromBytes(bytes); });
}

FocusPatterns &FocusPatternStorage::loaded() const {
    if (m_decoding.valid())
        finishLoading(m_decoding.get(), std::exchange(m_decodingBytes, {}));
    return m_patterns;
}

void FocusPatternStorage::finishLoading(std::optional<FocusPatterns> decoded, const QByteArray &bytes) const {
    if (decoded)
        m_patterns = std::move(*decoded);
    else
        stored::keepAside(m_defaults, storageKey(), bytes);
}

void FocusPatternStorage::save() {
    // Encoding a long history costs milliseconds, so it happens when the value is written out, off the main thread,
    // from a copy (implicitly shared, so copying is cheap). A value that cannot be encoded leaves the stored one.
    m_defaults.setDataLater(storageKey(), [patterns = loaded()] { return patterns.toBytes(); });
}

} // namespace halvane
