#include "password_check_gate.h"

namespace halvane {

PasswordCheckGate::PasswordCheckGate(int threads, int maxWaiting, QObject *parent)
    : QObject(parent), m_threads(std::max(1, threads)), m_maxWaiting(std::max(0, maxWaiting)) {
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
    Job job{std::move(work), std::move(done), std::move(refused)};
    if (m_running < m_threads && waiting() == 0) {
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
    while (m_running < m_threads && waiting() > 0) {
        std::deque<Job> &queue = m_ordinary.empty() ? m_suspect : m_ordinary;
        Job job = std::move(queue.front());
        queue.pop_front();
        ++m_running;
        auto done = std::make_shared<std::function<void()>>(std::move(job.done));
        m_pool.start([this, work = std::move(job.work), done] {
            work();
            QMetaObject::invokeMethod(
                this,
                [this, done] {
                    --m_running;
                    (*done)();
                    pump();
                },
                Qt::QueuedConnection);
        });
    }
}

} // namespace halvane
