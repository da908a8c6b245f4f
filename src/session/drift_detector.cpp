/*
 * Keeps a sliding window of blocked attempts and turns repeated attempts on one target into a
 * drifting state. recordAttempt appends an attempt, drops anything older than timeWindow and calls
 * checkForDrift, which raises or clears the state and emits the property signals. While drifting,
 * a repeating scheduler task refreshes driftDuration once a second from the stored start time.
 * clearDrift and the destructor cancel that task.
 */
#include "session/drift_detector.h"

#include "platform/log.h"

#include <QHash>
#include <QPointer>

namespace halvane {

DriftDetector::DriftDetector(const Clock &clock, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_clock(clock), m_scheduler(scheduler) {}

DriftDetector::~DriftDetector() {
    // Cancels the repeating task so that the scheduler holds no task for a detector that is gone.
    stopDriftTimer();
}

void DriftDetector::recordAttempt(const QString &target) {
    const QDateTime now = m_clock.now();
    m_recentAttempts.append({target, now});
    // Example: at 12:05:00 the cutoff is 12:00:00. An attempt stamped exactly 12:00:00 stays,
    // because only strictly earlier ones are removed.
    const QDateTime cutoff = now.addMSecs(-static_cast<qint64>(timeWindow * 1000.0));
    m_recentAttempts.removeIf([&](const Attempt &a) { return a.timestamp < cutoff; });
    // Pruning comes first, so attempts outside the window never count toward the threshold.
    checkForDrift();
    Log::line(QStringLiteral("📊 DriftDetector: Recorded attempt to '%1' (%2 recent attempts)")
                  .arg(target, QString::number(m_recentAttempts.size())));
}

void DriftDetector::checkForDrift() {
    // Counted in order of first appearance so that a tie names the earliest target.
    QHash<QString, qint64> counts;
    QString topTarget;
    qint64 topCount = 0;
    for (const Attempt &a : std::as_const(m_recentAttempts)) {
        const qint64 count = ++counts[a.target];
        // Only a strictly greater count replaces the leader. With a, b, a, b, target a reaches 2
        // first, and b's later 2 does not take its place.
        if (count > topCount) {
            topCount = count;
            topTarget = a.target;
        }
    }

    if (topCount >= driftThreshold) {
        // While already drifting, the target, start time and driftCount stay as the first crossing
        // set them, even if another target now leads.
        if (m_isDrifting)
            return;
        m_isDrifting = true;
        emit isDriftingChanged(true);
        m_driftTarget = topTarget;
        emit driftTargetChanged(topTarget);
        m_driftStartTime = m_clock.now();
        // driftCount counts drift episodes entered, not attempts.
        setDriftCount(m_driftCount + 1);
        startDriftTimer();
        Log::line(QStringLiteral("🌊 DriftDetector: User is DRIFTING (tried '%1' %2 times)")
                      .arg(topTarget, QString::number(topCount)));
    } else if (m_isDrifting) {
        // Attempts are only ever added here, so this branch is reached only when pruning has
        // dropped every target below the threshold.
        clearDrift();
    }
}

void DriftDetector::clearDrift() {
    if (!m_isDrifting)
        return;
    m_isDrifting = false;
    emit isDriftingChanged(false);
    m_driftTarget.reset();
    emit driftTargetChanged(QString());
    setDriftDuration(0);
    m_driftStartTime.reset();
    stopDriftTimer();
    // Emptying the window means a new episode needs three fresh attempts. Otherwise, after an
    // outside call, one more attempt would drift again at once.
    m_recentAttempts.clear();
    Log::line(QStringLiteral("✅ DriftDetector: Drift cleared"));
}

void DriftDetector::setDriftCount(qint64 count) {
    if (m_driftCount == count)
        return;
    m_driftCount = count;
    emit driftCountChanged(count);
}

void DriftDetector::resetForNextDive() {
    // clearDrift returns early when not drifting, which is why the attempts are also emptied
    // below.
    clearDrift();
    setDriftCount(0);
    m_recentAttempts.clear();
}

void DriftDetector::startDriftTimer() {
    stopDriftTimer();
    // The scheduler may outlive the detector; a firing after that finds nothing to update.
    QPointer<DriftDetector> self(this);
    m_driftTimer = m_scheduler.every(1.0, [self] {
        if (!self || !self->m_driftStartTime)
            return;
        // Milliseconds become seconds, so 2500 ms reads as 2.5.
        self->setDriftDuration(static_cast<double>(self->m_driftStartTime->msecsTo(self->m_clock.now())) / 1000.0);
    });
}

void DriftDetector::stopDriftTimer() {
    if (m_driftTimer) {
        m_scheduler.cancel(*m_driftTimer);
        m_driftTimer.reset();
    }
}

void DriftDetector::setDriftDuration(double seconds) {
    if (m_driftDuration == seconds)
        return;
    m_driftDuration = seconds;
    emit driftDurationChanged(seconds);
}

} // namespace halvane
