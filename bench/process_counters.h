#pragma once

// What a process costs, read from the outside: CPU time to the nanosecond and wake-ups per thread. Shared by the
// whole-process measurements of bench/.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>

#include <algorithm>
#include <ctime>
#include <vector>

#include <sys/types.h>

namespace halvane::bench {

inline QByteArray readProcFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// CPU time of a whole process (every thread, those that ended included) in nanoseconds: the kernel's precise
// figure, where /proc/<pid>/stat rounds to 10 ms ticks, too coarse for a 0.1 % target over 10 s. -1 once it is gone.
inline double processCpuNs(qint64 pid) {
    clockid_t clock{};
    if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0)
        return -1;
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0)
        return -1;
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// Per thread: nanoseconds on a CPU, voluntary switches (each one a sleep that something ended: a wake-up), its name
// and whether it is one of Qt's pooled threads.
struct ThreadCounters {
    double cpuNs = 0;
    double wakeups = 0;
    QString name;
    bool pooled = false;
};
using Counters = QHash<QString, ThreadCounters>;

inline Counters countersOf(qint64 pid) {
    Counters counters;
    const QString dir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString base = dir + QLatin1Char('/') + task;
        ThreadCounters &c = counters[task];
        c.cpuNs = readProcFile(base + QStringLiteral("/schedstat")).split(' ').value(0).toDouble();
        // The main thread bears the program's name, as threads started without one of their own do too.
        c.name = task == QString::number(pid)
                     ? QStringLiteral("main thread")
                     : QString::fromUtf8(readProcFile(base + QStringLiteral("/comm")).trimmed());
        c.pooled = c.name.startsWith(QStringLiteral("Thread (pooled)"));
        for (const QByteArray &line : readProcFile(base + QStringLiteral("/status")).split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                c.wakeups = line.mid(24).trimmed().toDouble();
    }
    return counters;
}

// What the threads alive at the end did since `before` (a thread that ended meanwhile takes its last moments along;
// Qt's pooled threads end after half a minute without work), in total and per thread name.
struct Delta {
    double cpuNs = 0;
    double wakeups = 0;
    double pooledWakeups = 0;
    QHash<QString, double> wakeupsByName;
    QHash<QString, double> cpuNsByName;
};

inline Delta since(const Counters &before, const Counters &after) {
    Delta d;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const ThreadCounters start = before.value(it.key());
        const double woke = it->wakeups - start.wakeups;
        d.cpuNs += it->cpuNs - start.cpuNs;
        d.wakeups += woke;
        const QString name = it->pooled ? QStringLiteral("Thread (pooled)") : it->name;
        d.wakeupsByName[name] += woke;
        d.cpuNsByName[name] += it->cpuNs - start.cpuNs;
        if (it->pooled)
            d.pooledWakeups += woke;
    }
    return d;
}

// The process serving `display`: an X server whose arguments name it. 0 when none is found.
inline qint64 findXServer(const QByteArray &display) {
    if (display.isEmpty())
        return 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        const QList<QByteArray> args = readProcFile(QStringLiteral("/proc/%1/cmdline").arg(entry)).split('\0');
        if (args.isEmpty())
            continue;
        const QByteArray program = args.first().mid(args.first().lastIndexOf('/') + 1);
        if ((program == "Xvfb" || program == "Xorg" || program == "X") && args.contains(display))
            return entry.toLongLong();
    }
    return 0;
}

// Resident memory of a process (VmRSS) in MB; -1 once it is gone.
inline double residentMegabytes(qint64 pid) {
    for (const QByteArray &line : readProcFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The whole address space of `pid` as the kernel accounts it, for reading afterwards what each library costs:
// `path`.smaps_rollup and `path`.smaps.
inline void keepMemoryMaps(qint64 pid, const QString &path) {
    for (const QString &name : {QStringLiteral("smaps_rollup"), QStringLiteral("smaps")}) {
        QFile out(path + QLatin1Char('.') + name);
        if (out.open(QIODevice::WriteOnly))
            out.write(readProcFile(QStringLiteral("/proc/%1/%2").arg(pid).arg(name)));
    }
}

inline QString loadAverage() {
    return QString::fromLatin1(readProcFile(QStringLiteral("/proc/loadavg"))).section(QLatin1Char(' '), 0, 2);
}

// Lowest, median and highest of a row's samples.
struct Range {
    double low = 0, median = 0, high = 0;
};

inline Range rangeOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

inline QString shown(const Range &r, int decimals) {
    if (QString::number(r.low, 'f', decimals) == QString::number(r.high, 'f', decimals))
        return QString::number(r.median, 'f', decimals);
    return QStringLiteral("%1 (%2–%3)")
        .arg(r.median, 0, 'f', decimals)
        .arg(r.low, 0, 'f', decimals)
        .arg(r.high, 0, 'f', decimals);
}

} // namespace halvane::bench
