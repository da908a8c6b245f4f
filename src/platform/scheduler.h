#pragma once

#include "platform/second_beat.h"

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
    // Once, after about `seconds`: work that does not mind coming up to a second early or late (the end of a window,
    // a clean-up) shares a wake-up with the repeating work. By default exactly as after().
    virtual TaskId afterAbout(double seconds, std::function<void()> work) { return after(seconds, std::move(work)); }
    virtual void cancel(TaskId id) = 0;

    // While the repeating work of whole-second periods runs from one shared beat: that beat's number (never 0), else
    // 0. Work of one beat runs at one moment, so what one job looked at, the next may take as it is.
    virtual quint64 beatUnderWay() const { return 0; }
};

// Runs work from the Qt event loop of the thread that created it.
class QtScheduler final : public QObject, public Scheduler {
    Q_OBJECT
public:
    explicit QtScheduler(QObject *parent = nullptr);
    ~QtScheduler() override;

    TaskId after(double seconds, std::function<void()> work) override;
    TaskId every(double seconds, std::function<void()> work) override;
    TaskId afterAbout(double seconds, std::function<void()> work) override;
    void cancel(TaskId id) override;
    quint64 beatUnderWay() const override { return m_beat.beatUnderWay(); }

    // How precisely Qt keeps a task's time: the kind of timer that lets it share its wake-ups.
    static Qt::TimerType timerTypeFor(double seconds, bool repeat);
    // The beats between runs of repeating work that goes on the shared once-a-second beat; 0: it keeps a timer of its
    // own.
    static int beatsFor(double seconds, bool repeat);
    // Qt timers running now (the beat's one included): what the scheduler costs the event loop.
    int timerCount() const;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    TaskId start(double seconds, bool repeat, std::function<void()> work);
    TaskId onBeat(int beats, bool once, std::function<void()> work);
    void startBeat();
    void stopBeat();
    void runBeat();

    TaskId m_nextId = 1;
    QHash<TaskId, QTimer *> m_timers;
    SecondBeat m_beat;
    int m_beatTimer = 0; // Qt's timer id; 0: none runs
};

} // namespace halvane
