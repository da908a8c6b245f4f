#pragma once

#include "platform/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace halvane {

// Tells once that a window's first frame is on the screen: one turn of the event loop after the window's first
// paint, so the frame is flushed before whatever waits for it runs; or, at the latest, `latestSeconds` after the
// watch began (a window that is never painted, such as one started minimised or gone), so nothing waits for ever.
class FirstFrameWatch final : public QObject {
    Q_OBJECT
public:
    FirstFrameWatch(QWidget &window, Scheduler &scheduler, double latestSeconds, QObject *parent = nullptr);
    ~FirstFrameWatch() override;

    bool hasShown() const { return m_shown; }

Q_SIGNALS:
    void firstFrameShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tell();

    Scheduler &m_scheduler;
    QPointer<QWidget> m_window;
    Scheduler::TaskId m_latest = 0;
    Scheduler::TaskId m_next = 0;
    bool m_shown = false;
};

} // namespace halvane
