#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>

#include <array>
#include <deque>
#include <functional>
#include <memory>

namespace halvane {

// Runs the slow password work (hashing at sign-up, checking at sign-in) on a few threads of its own, so that a
// flood of it cannot take the whole machine or make an ordinary sign-in wait behind it. A bounded number of jobs
// waits for a thread; above that a job is refused at once. Suspect jobs (the caller says which) go after the others
// and take a quarter of the threads at most, at the machine's idle priority, so their hashing never slows an ordinary
// check. Among ordinary jobs a lower rank goes first, and equal ranks in order of arrival. When the waiting room is
// full, an ordinary newcomer takes the place of the latest suspect job, else of the latest ordinary one of a higher
// rank than its own. An ordinary job of a rank below `keptBelowRank` is kept: it is never refused nor gives way, where
// nobody gives way to it it waits beyond the room, and kept jobs go before the others, in order of arrival whatever
// their rank, so a stream of better-ranked newcomers cannot hold one back (the caller keeps such jobs few: one per
// account at a time, for accounts with few failures).
class PasswordCheckGate : public QObject {
    Q_OBJECT
public:
    enum class Lane { Ordinary, Suspect };

    PasswordCheckGate(int threads, int maxWaiting, int keptBelowRank = 0, QObject *parent = nullptr);
    ~PasswordCheckGate() override;

    // `work` runs on a thread of the gate, then `done` on this object's thread; `refused` runs instead when the job
    // finds no room or loses its place. Exactly one of `done` and `refused` runs (none once the gate is gone).
    void submit(Lane lane, int rank, std::function<void()> work, std::function<void()> done,
                std::function<void()> refused);
    // For a job whose outcome is known without its work, where the time of the answer must not tell so: `done`
    // comes after a time drawn from what the lane's recent jobs took from submission to answer, and the job takes
    // neither a thread nor a place in the room. It is refused when a job of its lane and rank would be. With no
    // recent timing of the lane, it runs as an ordinary `submit`, which gives one.
    void submitTimedOnly(Lane lane, int rank, std::function<void()> work, std::function<void()> done,
                         std::function<void()> refused);

    int running() const { return m_running; }
    int waiting() const { return static_cast<int>(m_ordinary.size() + m_suspect.size()); }

private:
    struct Job {
        Lane lane = Lane::Ordinary;
        int rank = 0;
        std::function<void()> work;
        std::function<void()> done;
        std::function<void()> refused;
        qint64 submittedMs = 0;
    };
    struct Timing {
        qint64 tookMs = 0;
        qint64 atMs = 0;
    };
    static constexpr int timingsKept = 16;
    struct Timings {
        std::array<Timing, timingsKept> recent{};
        int count = 0;
        int next = 0;
    };

    bool startsNow(Lane lane) const;
    // True when a newcomer of this lane and rank would be refused now.
    bool isFull(Lane lane, int rank) const;
    // A waiting job would give its place to an ordinary newcomer of this rank.
    bool makesWayFor(int rank) const;
    void pump();
    void noteTiming(Lane lane, qint64 tookMs);
    // A recent time of the lane, or -1 when none is recent.
    qint64 drawTiming(Lane lane);

    QThreadPool m_pool;
    QThreadPool m_suspectPool;
    int m_threads;
    int m_maxWaiting;
    int m_keptBelowRank;
    int m_suspectThreads;
    int m_running = 0;
    int m_runningSuspect = 0;
    std::deque<Job> m_ordinary; // by rank, then in order of arrival
    std::deque<Job> m_suspect;
    QElapsedTimer m_age;
    std::array<Timings, 2> m_timings;
};

} // namespace halvane
