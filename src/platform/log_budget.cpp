#include "platform/log_budget.h"

#include "platform/log.h"

namespace halvane {

LogBudget::LogBudget(Scheduler &scheduler, QString what, int perWindow, double windowSeconds)
    : m_scheduler(scheduler), m_what(std::move(what)), m_perWindow(perWindow), m_windowSeconds(windowSeconds) {}

LogBudget::~LogBudget() {
    if (m_windowTask)
        m_scheduler.cancel(m_windowTask);
}

bool LogBudget::spend() {
    if (!m_windowTask) {
        m_spent = 0;
        m_ignored = 0;
        // The window's end only reports what was dropped: it shares a wake-up with the once-a-second work.
        m_windowTask = m_scheduler.afterAbout(m_windowSeconds, [this] { endWindow(); });
    }
    if (m_spent < m_perWindow) {
        ++m_spent;
        return true;
    }
    if (m_ignored++ == 0)
        Log::line(QStringLiteral("⚠️ Too many %1; ignoring more for %2 s").arg(m_what).arg(m_windowSeconds));
    return false;
}

bool LogBudget::log(const QString &line) {
    if (!spend())
        return false;
    Log::line(line);
    return true;
}

void LogBudget::endWindow() {
    m_windowTask = 0;
    if (m_ignored > 0)
        Log::line(QStringLiteral("⚠️ Ignored %1 %2").arg(m_ignored).arg(m_what));
    m_ignored = 0;
}

} // namespace halvane
