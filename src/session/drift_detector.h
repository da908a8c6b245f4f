#pragma once

#include "platform/clock.h"
#include "platform/scheduler.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

// Notices when the user keeps reaching for the same distraction: three blocked attempts on one target within five
// minutes mean the user is drifting, until an attempt leaves no target at three.
class DriftDetector final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDrifting READ isDrifting NOTIFY isDriftingChanged)
    // Empty while not drifting; see driftTarget() for the optional form.
    Q_PROPERTY(QString driftTarget READ driftTargetText NOTIFY driftTargetChanged)
    Q_PROPERTY(double driftDuration READ driftDuration NOTIFY driftDurationChanged)
    Q_PROPERTY(qint64 driftCount READ driftCount WRITE setDriftCount NOTIFY driftCountChanged)

public:
    struct Attempt {
        QString target;
        QDateTime timestamp;
        bool operator==(const Attempt &) const = default;
    };

    static constexpr qint64 driftThreshold = 3;
    static constexpr double timeWindow = 300.0; // seconds

    DriftDetector(const Clock &clock, Scheduler &scheduler, QObject *parent = nullptr);
    ~DriftDetector() override;

    bool isDrifting() const { return m_isDrifting; }
    std::optional<QString> driftTarget() const { return m_driftTarget; }
    QString driftTargetText() const { return m_driftTarget.value_or(QString()); }
    double driftDuration() const { return m_driftDuration; }
    qint64 driftCount() const { return m_driftCount; }
    const QList<Attempt> &recentAttempts() const { return m_recentAttempts; }
    std::optional<QDateTime> driftStartTime() const { return m_driftStartTime; }

    // Records one blocked attempt (an application name or a site, exactly as the blocker reports it).
    void recordAttempt(const QString &target);
    void clearDrift();

    // Written by the dive engine when a dive ends, after it has read driftCount.
    void setDriftCount(qint64 count);
    void clearRecentAttempts() { m_recentAttempts.clear(); }
    // The whole end-of-dive reset: clearDrift, then driftCount 0 and no recent attempts.
    void resetForNextDive();

signals:
    void isDriftingChanged(bool isDrifting);
    void driftTargetChanged(const QString &driftTarget);
    void driftDurationChanged(double driftDuration);
    void driftCountChanged(qint64 driftCount);

private:
    void checkForDrift();
    void startDriftTimer();
    void stopDriftTimer();
    void setDriftDuration(double seconds);

    const Clock &m_clock;
    Scheduler &m_scheduler;
    bool m_isDrifting = false;
    std::optional<QString> m_driftTarget;
    double m_driftDuration = 0;
    qint64 m_driftCount = 0;
    QList<Attempt> m_recentAttempts;
    std::optional<QDateTime> m_driftStartTime;
    std::optional<Scheduler::TaskId> m_driftTimer;
};

} // namespace halvane
