/*
 * Works out the running-dive screen's values from a copy of the session and one fixed instant, so
 * all values from one build agree on the same time. With pomodoro on, the title, tank, bar and
 * dots follow the current cycle; otherwise they follow the whole session.
 */
#include "ui/popover/active_dive_rules.h"

namespace halvane {

ActiveDiveRules::ActiveDiveRules(const SessionState &session, const QDateTime &now) : m_session(session), m_now(now) {}

QString ActiveDiveRules::headerIcon() const {
    return onBreak() ? QStringLiteral("cup.and.saucer.fill") : m_session.mode.icon;
}

QString ActiveDiveRules::title() const {
    return pomodoroOn() ? m_session.cycleLabel() : m_session.mode.name;
}

QString ActiveDiveRules::subtitle(const QString &depthName) const {
    if (!pomodoroOn())
        return depthName;
    // A break takes priority over the mode name, but only when pomodoro is on.
    return onBreak() ? QStringLiteral("Take a breather") : m_session.mode.name;
}

ActiveDiveRules::Tank ActiveDiveRules::tank() const {
    if (pomodoroOn()) {
        const std::optional<double> cycle = m_session.cycleProgress(m_now);
        // The tank shows air left, which is one minus elapsed progress. A cycle at 0.25 gives
        // 0.75. An absent fraction shows a full tank.
        return {cycle ? 1.0 - *cycle : 1.0, m_session.cycleTimeRemainingFormatted(m_now), m_session.isOnBreak};
    }
    const std::optional<double> overall = m_session.progress(m_now);
    // Without pomodoro, the tank never reports a break, even if the session's flag is set.
    return {overall ? 1.0 - *overall : 1.0, m_session.timeRemainingFormatted(m_now), false};
}

std::optional<double> ActiveDiveRules::progressBar() const {
    return pomodoroOn() ? m_session.cycleProgress(m_now) : m_session.progress(m_now);
}

QList<ActiveDiveRules::Dot> ActiveDiveRules::cycleDots() const {
    QList<Dot> dots;
    if (!pomodoroOn())
        return dots;
    // With totalCycles 4 and currentCycle 2, this gives done, current, ahead, ahead. A totalCycles
    // of zero or less gives no dots.
    for (qint64 cycle = 1; cycle <= m_session.pomodoroConfig.totalCycles; ++cycle) {
        if (cycle < m_session.currentCycle)
            dots.append(Dot::done);
        else if (cycle == m_session.currentCycle)
            dots.append(Dot::current);
        else
            dots.append(Dot::ahead);
    }
    return dots;
}

} // namespace halvane
