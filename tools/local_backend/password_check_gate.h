#pragma once

#include <QObject>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>

namespace halvane {

// Runs the slow password work (hashing at sign-up, checking at sign-in) on a few threads of its own, so that a
// flood of it cannot take the whole machine or make an ordinary sign-in wait behind it. A bounded number of jobs
// waits for a thread; above that a job is refused at once. Suspect jobs (the caller says which) go after the others
// and take a quarter of the threads at most; when the waiting room is full, an ordinary newcomer takes the place of
// the latest suspect job.
class PasswordCheckGate : public QObject {
    Q_OBJECT
public:
    enum class Lane { Ordinary, Suspect };

    PasswordCheckGate(int threads, int maxWaiting, QObject *parent = nullptr);
    ~PasswordCheckGate() override;

    // `work` runs on a thread of the gate, then `done` on this object's thread; `refused` runs instead when the job
    // finds no room or loses its place. Exactly one of `done` and `refused` runs (none once the gate is gone).
    void submit(Lane lane, std::function<void()> work, std::function<void()> done, std::function<void()> refused);

    int running() const { return m_running; }
    int waiting() const { return static_cast<int>(m_ordinary.size() + m_suspect.size()); }

private:
    struct Job {
        Lane lane = Lane::Ordinary;
        std::function<void()> work;
        std::function<void()> done;
        std::function<void()> refused;
    };

    void pump();

    QThreadPool m_pool;
    int m_threads;
    int m_maxWaiting;
    int m_suspectThreads;
    int m_running = 0;
    int m_runningSuspect = 0;
    std::deque<Job> m_ordinary;
    std::deque<Job> m_suspect;
};

} // namespace halvane
