// Main-thread cost of the stored settings with a long history: what a recorded distraction costs, and what loading
// every store at start costs, at today's data and at ten times that (200 targets, 1,000 sessions).
#include "platform/linux/json_file_user_defaults.h"
#include "platform/log.h"
#include "session/always_allowed_apps_storage.h"
#include "session/focus_pattern_storage.h"
#include "session/saved_sessions_store.h"
#include "session/session_task_storage.h"
#include "session/task_history_manager.h"
#include "session/website_grouping_store.h"
#include "support/manual_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace halvane;

namespace {

// A heavy user: a year of daily counts per target, every hour used, a long list of dives.
FocusPatterns statistics(const Clock &clock, int targets, int sessions) {
    FocusPatterns p;
    const QDateTime today = clock.startOfToday();
    // Keys alternate by parity of t: t=3 gives "site3.example.com" and t=4 gives "app 4", so half
    // the targets are sites and half are apps.
    for (int t = 0; t < targets; ++t) {
        const QString key = t % 2 ? QStringLiteral("site%1.example.com").arg(t) : QStringLiteral("app %1").arg(t);
        QMap<QDateTime, qint64> &days = p.dailyAttempts[key];
        // A year of days back from today, each count between 1 and 13: for d=2 and t=3, 1 + (14 +
        // 3) % 13 = 5.
        for (int d = 0; d < 365; ++d)
            days.insert(clock.addDays(today, -d), 1 + (d * 7 + t) % 13);
        p.distractionAttempts.insert(key, 2400 + t);
        for (int a = 0; a < 5; ++a)
            p.avoidedTasks[key].append(QStringLiteral("Task number %1 for the quarterly report").arg(a));
    }
    for (qint64 h = 0; h < 24; ++h)
        p.hourlyAttempts.insert(h, 100 + h);
    // Session dates run from `sessions` days before now up to one day before now. With 100
    // sessions, i=0 lands 100 days back and i=99 one day back.
    for (int i = 0; i < sessions; ++i) {
        CompletedSession s;
        s.id = QUuid::createUuid();
        s.anchor = QStringLiteral("Finish chapter %1 of the thesis").arg(i);
        s.duration = 1500.25 + i;
        s.distractionAttempts = i % 9;
        s.blockedApps = {QStringLiteral("Slack"), QStringLiteral("Discord"), QStringLiteral("Messages")};
        s.blockedSites = {QStringLiteral("reddit.com"), QStringLiteral("youtube.com")};
        s.date = clock.now().addDays(i - sessions);
        s.modeId = QUuid::createUuid();
        s.modeName = QStringLiteral("Deep Dive");
        p.completedSessions.append(s);
    }
    p.currentStreak = 12;
    p.longestStreak = 40;
    p.lastSessionDate = clock.now().addDays(-1);
    p.totalFocusMinutes = 150000;
    return p;
}

// Every other store, full.
void fillOtherStores(UserDefaults &defaults, const Clock &clock) {
    TaskHistoryManager history(defaults);
    // Fills the history to its own limit, so the load below reads the largest list that manager
    // keeps.
    for (int i = 0; i < TaskHistoryManager::maxHistoryItems; ++i) {
        TaskHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.task = QStringLiteral("Write section %1 of the report").arg(i);
        entry.allowedBundleIDs = {QStringLiteral("com.example.editor"), QStringLiteral("org.example.notes")};
        entry.blockedBundleIDs = {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.hnc.Discord")};
        entry.blockedDomains = {QStringLiteral("reddit.com"), QStringLiteral("youtube.com"), QStringLiteral("x.com")};
        entry.duration = 50;
        entry.timestamp = clock.now().addSecs(-3600 * i);
        history.addEntry(entry);
    }
    SessionTaskStorage tasks(defaults, clock);
    // Archives as many sessions as the storage keeps, each with twelve checklist items.
    for (int s = 0; s < SessionTaskStorage::maxArchivedSessions; ++s) {
        tasks.startSession(QUuid::createUuid(), QStringLiteral("Dive %1").arg(s));
        QList<TaskItem> items;
        for (int t = 0; t < 12; ++t) {
            TaskItem item;
            item.title = QStringLiteral("Checklist item %1").arg(t);
            // Every third item is completed: t = 0, 3, 6 and 9, so 4 of 12.
            item.isCompleted = t % 3 == 0;
            items.append(item);
        }
        tasks.setTasks(items);
        tasks.archiveCurrentSession();
    }
    AlwaysAllowedAppsStorage allowed(defaults);
    QSet<QString> ids;
    for (int i = 0; i < 30; ++i)
        ids.insert(QStringLiteral("com.example.app%1").arg(i));
    allowed.setAlwaysAllowedBundleIDs(ids);
    allowed.saveAllowedApps();
    QList<WebsiteGrouping> groupings;
    for (int g = 0; g < 10; ++g)
        groupings.append({QUuid::createUuid(),
                          QStringLiteral("Group %1").arg(g),
                          {QStringLiteral("a%1.example.com").arg(g), QStringLiteral("b%1.example.com").arg(g)},
                          true});
    WebsiteGroupingStore(defaults).saveCustomGroupings(groupings);
    QList<DiveMode> modes = DiveMode::defaultModes();
    for (DiveMode &mode : modes)
        mode.id = QUuid::createUuid();
    SavedSessionsStore(defaults).save(modes);
    // Ten plain boolean keys, alternating true and false, beside the stores' own keys.
    for (int i = 0; i < 10; ++i)
        defaults.setValue(QStringLiteral("setting%1").arg(i), i % 2 == 0);
}

struct Figures {
    double median = 0;
    double p95 = 0;
    double max = 0;
};

// Takes the samples by value, so sorting leaves the caller's vector untouched. It needs at least
// one sample. With 30 samples, the median is index 15 and p95 is index 28. With 200 samples, they
// are indexes 100 and 190.
Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back()};
}

// CPU time of the calling thread: what the main thread itself spends, whatever else the machine runs.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds are both turned into milliseconds before adding. For example, 2 s
    // and 500,000 ns give 2000.5 ms.
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double msSince(const QElapsedTimer &timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void run(const char *label, int targets, int sessions) {
    // A fixed manual clock, so every derived date is the same from run to run.
    test::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC), QTimeZone("Europe/Berlin"));
    test::ManualScheduler scheduler(clock);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    {
        // This instance lives only in the block, so it is gone before the file size is read and
        // before the timed loads open the same path afresh.
        JsonFileUserDefaults defaults(path, &scheduler);
        fillOtherStores(defaults, clock);
        // The statistics are stored as their encoded bytes under the focus pattern storage's own
        // key.
        defaults.setValue(FocusPatternStorage::storageKey(), *statistics(clock, targets, sessions).toBytes());
    }
    // The statistics get their own file under defaults.d, named from their key. Its size is the
    // figure printed in KB.
    const qint64 statisticsBytes =
        QFileInfo(dir.filePath(QStringLiteral("defaults.d/") +
                               JsonFileUserDefaults::fileNameForKey(FocusPatternStorage::storageKey())))
            .size();

    // Start-up: the settings files and every store that reads them, on the main thread. The statistics are then
    // ready once the decode started beside the start-up is done.
    std::vector<double> loads, loadsCpu, ready;
    // Thirty fresh starts. Each opens the settings file and builds every store anew, so none
    // reuses a loaded instance.
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadMs();
        JsonFileUserDefaults defaults(path, &scheduler);
        FocusPatternStorage statistics(defaults, clock);
        SessionTaskStorage tasks(defaults, clock);
        TaskHistoryManager history(defaults);
        AlwaysAllowedAppsStorage allowed(defaults);
        const auto groupings = WebsiteGroupingStore(defaults).loadCustomGroupings();
        const auto saved = SavedSessionsStore(defaults).load();
        // The load is timed before the check below, because the check calls patterns(), which
        // belongs to the "ready" figure instead.
        loads.push_back(msSince(timer));
        loadsCpu.push_back(threadMs() - cpu);
        // The session count must match what was written, and both optional loads must have
        // returned a value. A mismatch is reported but does not stop the run.
        if (statistics.patterns().completedSessions.size() != sessions || !groupings || !saved)
            std::fprintf(stderr, "unexpected load result\n");
        ready.push_back(msSince(timer));
    }

    // Recorded distractions: the store's change, then the hand-over to the writer that follows within the delay
    // (here after every one, the worst case). The writer encodes and writes on its own thread.
    JsonFileUserDefaults defaults(path, &scheduler);
    FocusPatternStorage storage(defaults, clock);
    // Forces the load here, so the first timed record does not include the decode.
    storage.patterns(); // loaded
    std::vector<double> records, handOvers, total, totalCpu, writer;
    // Two hundred records, so p95 comes from index 190 of the sorted figures.
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadMs();
        // Two of every three records go to "Slack" (i % 3 nonzero), and the third goes to a site
        // key.
        storage.recordDistraction(i % 3 ? QStringLiteral("Slack") : QStringLiteral("site7.example.com"),
                                  QStringLiteral("Write the report"));
        const double record = msSince(timer);
        timer.start();
        // Advancing the manual scheduler by the write delay fires the pending hand-over now,
        // inside the timed span, instead of after real time passes.
        scheduler.advance(JsonFileUserDefaults::writeDelaySeconds);
        const double handOver = msSince(timer);
        // Main-thread CPU covers the record and the hand-over only. The wait for the writer below
        // is left out.
        totalCpu.push_back(threadMs() - cpu);
        timer.start();
        // Waits until the writer thread is done, so the next record never overlaps a write round.
        // This wait is the writer's figure.
        defaults.waitForWrites();
        writer.push_back(msSince(timer));
        records.push_back(record);
        handOvers.push_back(handOver);
        // The main-thread figure adds the two wall-clock parts and leaves out the writer's time.
        total.push_back(record + handOver);
    }
    const Figures load = figures(loads), loadCpu = figures(loadsCpu), loaded = figures(ready), rec = figures(records),
                  hand = figures(handOvers), sum = figures(total), sumCpu = figures(totalCpu), write = figures(writer);
    std::printf("%s: %d targets, %d sessions, statistics file %.0f KB\n", label, targets, sessions,
                static_cast<double>(statisticsBytes) / 1024.0);
    std::printf("  load of all stores at start   median %6.2f ms  p95 %6.2f ms  max %6.2f ms  (thread CPU median "
                "%.2f ms, first load %.2f ms)\n",
                load.median, load.p95, load.max, loadCpu.median, loads.front());
    std::printf("    statistics ready after      median %6.2f ms  (decoded beside the start-up)\n", loaded.median);
    std::printf("  recorded distraction, main    median %6.3f ms  p95 %6.3f ms  max %6.3f ms  (thread CPU median "
                "%.3f ms, p95 %.3f ms)\n",
                sum.median, sum.p95, sum.max, sumCpu.median, sumCpu.p95);
    std::printf("    of which the store's change median %6.3f ms; hand-over to the writer median %6.3f ms\n",
                rec.median, hand.median);
    std::printf("  writer thread per write round median %6.2f ms  max %6.2f ms (off the main thread)\n", write.median,
                write.max);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Log::setSink([](const QString &) {}); // the stores' own log lines
    std::printf("Targets: a recorded distraction under 5 ms of main-thread time, all stores loaded under 10 ms.\n");
    // The same run at today's size and at ten times as many targets and sessions, each on its own
    // temporary folder and clock.
    run("today", 20, 100);
    run("ten times", 200, 1000);
    return 0;
}
