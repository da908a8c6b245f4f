#include "password_check_gate.h"

#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace halvane {

namespace {

// A lane's timings older than this no longer stand for what its jobs take.
constexpr qint64 timingFreshMs = 60000;

int laneIndex(PasswordCheckGate::Lane lane) {
    return lane == PasswordCheckGate::Lane::Ordinary ? 0 : 1;
}

} // namespace

PasswordCheckGate::PasswordCheckGate(int threads, int maxWaiting, int keptBelowRank, QObject *parent)
    : QObject(parent), m_threads(std::max(1, threads)), m_maxWaiting(std::max(0, maxWaiting)),
      m_keptBelowRank(keptBelowRank),
      // Most threads stay free for ordinary jobs, so a flood of suspect ones leaves them the machine's time.
      m_suspectThreads(std::max(1, m_threads / 4)) {
    m_pool.setMaxThreadCount(m_threads);
    m_suspectPool.setMaxThreadCount(m_suspectThreads);
    m_suspectPool.setThreadPriority(QThread::IdlePriority);
    m_age.start();
}

PasswordCheckGate::~PasswordCheckGate() {
    m_ordinary.clear();
    m_suspect.clear();
    // Finishing jobs post their answers to this object, which Qt drops once it is gone.
    m_pool.waitForDone();
    m_suspectPool.waitForDone();
}

bool PasswordCheckGate::startsNow(Lane lane) const {
    if (m_running >= m_threads)
        return false;
    return lane == Lane::Ordinary ? m_ordinary.empty()
                                  : m_ordinary.empty() && m_suspect.empty() && m_runningSuspect < m_suspectThreads;
}

bool PasswordCheckGate::isFull(Lane lane, int rank) const {
    if (startsNow(lane) || waiting() < m_maxWaiting)
        return false;
    if (lane == Lane::Suspect)
        return true;
    return !makesWayFor(rank) && rank >= m_keptBelowRank;
}

bool PasswordCheckGate::makesWayFor(int rank) const {
    // A kept job gives way to nobody.
    return !m_suspect.empty() ||
           (!m_ordinary.empty() && m_ordinary.back().rank > rank && m_ordinary.back().rank >= m_keptBelowRank);
}

void PasswordCheckGate::submit(Lane lane, int rank, std::function<void()> work, std::function<void()> done,
                               std::function<void()> refused) {
    Job job{lane, rank, std::move(work), std::move(done), std::move(refused), m_age.elapsed()};
    if (isFull(lane, rank)) {
        job.refused();
        return;
    }
    const bool now = startsNow(lane);
    if (!now && waiting() >= m_maxWaiting && makesWayFor(rank)) {
        // Room is made from the back: the latest suspect job, else the latest ordinary one of the highest rank. A
        // kept rank that nobody gives way to waits beyond the room instead.
        std::deque<Job> &from = m_suspect.empty() ? m_ordinary : m_suspect;
        Job displaced = std::move(from.back());
        from.pop_back();
        displaced.refused();
    }
    if (lane == Lane::Suspect) {
        m_suspect.push_back(std::move(job));
    } else {
        // Kept jobs go in order of arrival among themselves: a stream of newcomers with fewer failures must not hold
        // one with a typo back for as long as it lasts.
        const auto order = [this](int r) { return r < m_keptBelowRank ? 0 : r; };
        const auto at = std::upper_bound(m_ordinary.begin(), m_ordinary.end(), order(rank),
                                         [&order](int r, const Job &waiting) { return r < order(waiting.rank); });
        m_ordinary.insert(at, std::move(job));
    }
    if (now)
        pump();
}

void PasswordCheckGate::submitTimedOnly(Lane lane, int rank, std::function<void()> work, std::function<void()> done,
                                        std::function<void()> refused) {
    const qint64 ms = drawTiming(lane);
    if (ms < 0)
        return submit(lane, rank, std::move(work), std::move(done), std::move(refused));
    if (isFull(lane, rank))
        return refused();
    QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, this, std::move(done));
}

void PasswordCheckGate::noteTiming(Lane lane, qint64 tookMs) {
    Timings &t = m_timings[laneIndex(lane)];
    t.recent[t.next] = {tookMs, m_age.elapsed()};
    t.next = (t.next + 1) % timingsKept;
    t.count = std::min(t.count + 1, timingsKept);
}

qint64 PasswordCheckGate::drawTiming(Lane lane) {
    const Timings &t = m_timings[laneIndex(lane)];
    const qint64 now = m_age.elapsed();
    Timing fresh[timingsKept];
    int count = 0;
    for (int i = 0; i < t.count; ++i)
        if (now - t.recent[i].atMs < timingFreshMs)
            fresh[count++] = t.recent[i];
    if (count == 0)
        return -1;
    return fresh[QRandomGenerator::global()->bounded(count)].tookMs;
}

void PasswordCheckGate::pump() {
    while (m_running < m_threads) {
        std::deque<Job> *queue = !m_ordinary.empty()                                         ? &m_ordinary
                                 : !m_suspect.empty() && m_runningSuspect < m_suspectThreads ? &m_suspect
                                                                                             : nullptr;
        if (!queue)
            return;
        Job job = std::move(queue->front());
        queue->pop_front();
        const Lane lane = job.lane;
        const bool suspect = lane == Lane::Suspect;
        const qint64 submitted = job.submittedMs;
        ++m_running;
        m_runningSuspect += suspect ? 1 : 0;
        auto done = std::make_shared<std::function<void()>>(std::move(job.done));
        (suspect ? m_suspectPool : m_pool).start([this, work = std::move(job.work), done, suspect, lane, submitted] {
            work();
            QMetaObject::invokeMethod(
                this,
                [this, done, suspect, lane, submitted] {
                    --m_running;
                    m_runningSuspect -= suspect ? 1 : 0;
                    noteTiming(lane, m_age.elapsed() - submitted);
                    (*done)();
                    pump();
                },
                Qt::QueuedConnection);
        });
    }
}

} // namespace halvane
