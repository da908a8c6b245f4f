/*
 * Swaps in both log sinks for its lifetime: construction installs lambdas that append plain lines
 * and system records to its own lists, keeping the sinks set before, and destruction puts those
 * back. Nested captures restore correctly when destroyed in reverse order.
 */
#pragma once

#include "platform/log.h"

#include <QStringList>

namespace halvane::test {

// Collects every log line written while it exists.
class LogCapture {
public:
    struct SystemRecord {
        QString subsystem;
        QString category;
        Log::Level level;
        QString text;
    };

    LogCapture() {
        m_previous = Log::setSink([this](const QString &line) { m_lines.append(line); });
        m_previousSystem =
            Log::setSystemSink([this](const QString &s, const QString &c, Log::Level l, const QString &t) {
                m_system.append({s, c, l, t});
            });
    }
    // The lambdas capture `this`, so they are replaced here before the lists go away.
    ~LogCapture() {
        Log::setSink(std::move(m_previous));
        Log::setSystemSink(std::move(m_previousSystem));
    }
    // A copy would restore the same earlier sinks a second time.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    const QList<SystemRecord> &systemRecords() const { return m_system; }
    bool contains(const QString &line) const { return m_lines.contains(line); }
    bool anyContains(const QString &fragment) const {
        return std::any_of(m_lines.cbegin(), m_lines.cend(), [&](const QString &l) { return l.contains(fragment); });
    }
    void clear() {
        m_lines.clear();
        m_system.clear();
    }

private:
    QStringList m_lines;
    QList<SystemRecord> m_system;
    Log::Sink m_previous;
    Log::SystemSink m_previousSystem;
};

} // namespace halvane::test
