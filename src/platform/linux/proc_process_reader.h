#pragma once

#include "platform/linux/proc_workspace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace halvane::proc {

// Reading one process from /proc, relative to an open /proc dir fd: its stat line, its program and the files that
// tell which app it is; and the names of programs that matter when judging one. Every read fails soft: gone or
// unreadable gives empty or false.

// Executables of the desktop session itself: quitting one would end or break the user's session.
bool isSessionExecutable(const QString &name);
// The last path component, without the cost of a QFileInfo.
QString fileNameOf(const QString &path);
bool isInterpreter(const QString &name);
// Programs that start another program by exec'ing it, after a while or at once: shells running a wrapper script or
// an "sh -c" desktop entry, and the usual launchers.
bool mayExecAnApp(const QString &name);

// Reads a small /proc file relative to the /proc dir fd; empty on any failure.
QByteArray readProcFile(int procFd, qint32 pid, const char *leaf, qsizetype limit = 4096);
// The program a process runs, as its path was when it started (an upgrade that replaced the file since leaves it
// " (deleted)" in /proc, which is not part of the path); empty when it cannot be read.
QString readExe(int procFd, qint32 pid);
// The program a process runs now where it differs from `known` (it exec'd); empty when the same or unreadable.
QString changedExe(int procFd, qint32 pid, const QString &known);

struct Stat {
    char state = 0;
    qint32 ppid = 0;
    quint64 startTime = 0;
    // Where the environment starts and ends: zero until an exec sets up the new program's, then equal until it is
    // written (and zero for a process we may not inspect). Meanwhile /proc shows the new program with no environment.
    quint64 envStart = 0;
    quint64 envEnd = 0;
    bool hasEnv = false; // kernels before 3.5 do not show them
};

// Fields of a /proc/<pid>/stat line; false when it cannot be read.
bool parseStat(const QByteArray &raw, Stat &out);
// Whether the exec of the process has finished.
bool execDone(const Stat &st);
bool readStat(int procFd, qint32 pid, Stat &out);
enum class StatRead { gone, foreign, read };
// The stat of a new process, read only when the process is this user's.
StatRead readOwnStat(int procFd, qint32 pid, uint uid, Stat &out, const ProcWorkspace::StatLineFilter &filter);
// Whether the pid is a process: threads take pids too, but only a thread group leader is a process. False when the
// pid is gone.
bool isProcessLeader(int procFd, qint32 pid);
// The desktop id candidates a systemd scope or service of /proc/<pid>/cgroup names, most specific first.
QStringList cgroupAppIds(const QByteArray &cgroup);

} // namespace halvane::proc
