#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QTimer;

namespace halvane {

// Deferred and repeating work on the main thread. Ids are never reused, so cancelling a stale id is harmless.
class Scheduler {
public:
    using TaskId = quint64;
    virtual ~Scheduler() = default;

    virtual TaskId after(double seconds, std::function<void()> work) = 0;
    // Repeating work may come a little early or late, so that ticks share wake-ups: work every whole number of
    // seconds lands on whole seconds (its first run up to a second early or late), other periods move by up to 5 %.
    virtual TaskId every(double seconds, std::function<void()> work) = 0;
    virtual void cancel(TaskId id) = 0;
};

// Runs work from the Qt event loop of the thread that created it.
class QtScheduler final : public QObject, public Scheduler {
    Q_OBJECT
public:
    explicit QtScheduler(QObject *parent = nullptr);
    ~QtScheduler() override;

    TaskId after(double seconds, std::function<void()> work) override;
    TaskId every(double seconds, std::function<void()> work) override;
    void cancel(TaskId id) override;

    // How precisely Qt keeps a task's time: the kind of timer that lets it share its wake-ups.
    static Qt::TimerType timerTypeFor(double seconds, bool repeat);

private:
    TaskId start(double seconds, bool repeat, std::function<void()> work);

    TaskId m_nextId = 1;
    QHash<TaskId, QTimer *> m_timers;
};

} // namespace halvane
