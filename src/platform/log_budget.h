#pragma once

#include "platform/scheduler.h"

#include <QString>

namespace halvane {

// Log lines that outside peers can cause (refused connections, ignored messages) spend a small budget per window;
// past it they are dropped, the first drop says so, and the window's end tells how many were dropped, so no local
// process can flood the log.
class LogBudget {
public:
    // `what` names the dropped events in the two lines of its own, e.g. "messages on the single-instance socket".
    LogBudget(Scheduler &scheduler, QString what, int perWindow = 10, double windowSeconds = 10.0);
    ~LogBudget();
    LogBudget(const LogBudget &) = delete;
    LogBudget &operator=(const LogBudget &) = delete;

    // True while the window's budget lasts (the caller then handles and logs the event); false past it.
    bool spend();
    // `line` logged while the budget lasts; true when it was.
    bool log(const QString &line);

private:
    void endWindow();

    Scheduler &m_scheduler;
    QString m_what;
    int m_perWindow;
    double m_windowSeconds;
    Scheduler::TaskId m_windowTask = 0;
    int m_spent = 0;
    int m_ignored = 0;
};

} // namespace halvane
