#include "password_check_gate.h"

namespace halvane {

PasswordCheckGate::PasswordCheckGate(int threads, int maxWaiting, QObject *parent)
    : QObject(parent), m_threads(std::max(1, threads)), m_maxWaiting(std::max(0, maxWaiting)),
      // Most threads stay free for ordinary jobs, so a flood of suspect ones leaves them the machine's time.
      m_suspectThreads(std::max(1, m_threads / 4)) {
    m_pool.setMaxThreadCount(m_threads);
}

PasswordCheckGate::~PasswordCheckGate() {
    m_ordinary.clear();
    m_suspect.clear();
    // Finishing jobs post their answers to this object, which Qt drops once it is gone.
    m_pool.waitForDone();
}

void PasswordCheckGate::submit(Lane lane, std::function<void()> work, std::function<void()> done,
                               std::function<void()> refused) {
    Job job{lane, std::move(work), std::move(done), std::move(refused)};
    const bool startsNow = m_running < m_threads && (lane == Lane::Ordinary ? m_ordinary.empty()
                                                                            : m_ordinary.empty() && m_suspect.empty() &&
                                                                                  m_runningSuspect < m_suspectThreads);
    if (startsNow) {
        (lane == Lane::Ordinary ? m_ordinary : m_suspect).push_back(std::move(job));
        pump();
        return;
    }
    if (waiting() >= m_maxWaiting) {
        if (lane == Lane::Suspect || m_suspect.empty()) {
            job.refused();
            return;
        }
        Job displaced = std::move(m_suspect.back());
        m_suspect.pop_back();
        displaced.refused();
    }
    (lane == Lane::Ordinary ? m_ordinary : m_suspect).push_back(std::move(job));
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
        const bool suspect = job.lane == Lane::Suspect;
        ++m_running;
        m_runningSuspect += suspect ? 1 : 0;
        auto done = std::make_shared<std::function<void()>>(std::move(job.done));
        m_pool.start([this, work = std::move(job.work), done, suspect] {
            work();
            QMetaObject::invokeMethod(
                this,
                [this, done, suspect] {
                    --m_running;
                    m_runningSuspect -= suspect ? 1 : 0;
                    (*done)();
                    pump();
                },
                Qt::QueuedConnection);
        });
    }
}

} // namespace halvane
