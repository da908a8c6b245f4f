// How long the real app's event loop stalls when the checklist and the history are big: 1,000 tasks in the current
// checklist and in an archived one, and a 2,000-entry task history. A heartbeat every 5 ms measures the longest gap
// between its beats while each action runs and settles; the same heartbeat over an idle second, taken once the app's
// own start has settled, is the floor. Goal: no action stalls more than 100 ms beyond the floor.
// Runs the real platform on throw-away settings; needs a display (Xvfb) or QT_QPA_PLATFORM=offscreen.
// Usage: halvane_big_checklist_bench [tasks, default 1000] [history entries, default 2000]
#include "app/halvane_app.h"
#include "platform/linux/json_file_user_defaults.h"
#include "platform/log.h"
#include "platform/scheduler.h"
#include "session/dive_manager.h"
#include "session/session_task_storage.h"
#include "session/task_history_manager.h"
#include "ui/in_dive/task_list_window_controller.h"
#include "ui/in_dive/task_list_window_view.h"

#include "process_counters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace halvane;

namespace {

constexpr double goalMs = 100;

QList<TaskItem> manyTasks(int count, const QString &prefix) {
    QList<TaskItem> tasks;
    tasks.reserve(count);
    for (int i = 0; i < count; ++i) {
        TaskItem t;
        t.id = QUuid::createUuid();
        t.title = QStringLiteral("%1 %2: follow up on the numbers from the regional report").arg(prefix).arg(i + 1);
        t.isCompleted = i % 3 == 0;
        if (i % 5 == 0) {
            for (int s = 0; s < 2; ++s) {
                SubTask sub;
                sub.id = QUuid::createUuid();
                sub.title = QStringLiteral("Step %1").arg(s + 1);
                t.subtasks.append(sub);
            }
        }
        tasks.append(t);
    }
    return tasks;
}

QList<TaskHistoryEntry> longHistory(int count) {
    QList<TaskHistoryEntry> history;
    history.reserve(count);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        TaskHistoryEntry e;
        e.id = QUuid::createUuid();
        e.task = QStringLiteral("Past task number %1 with a few words more").arg(i + 1);
        e.blockedBundleIDs = {QStringLiteral("slack"), QStringLiteral("discord")};
        e.blockedDomains = {QStringLiteral("reddit.com"), QStringLiteral("youtube.com")};
        e.duration = 25;
        e.timestamp = now.addSecs(-60 * i);
        history.append(e);
    }
    return history;
}

// The longest gap between beats of a 5 ms timer while it runs.
class Heartbeat : public QObject {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    // Runs `action` one event-loop turn after the beat starts, then lets everything it set off settle.
    double longestGapMs(const std::function<void()> &action, int settleMs) {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
        QEventLoop loop;
        QTimer::singleShot(20, &loop, [&action] {
            if (action)
                action();
        });
        QTimer::singleShot(20 + settleMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_timer.stop();
        return m_longest - 5;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

} // namespace

int main(int argc, char **argv) {
    const int taskCount = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    const int historyCount = argc > 2 ? std::max(0, atoi(argv[2])) : 2000;
    QTemporaryDir config, data;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Log::setSink([](const QString &) {});

    // The stores as a long-time user has them, written the way the app writes them.
    QUuid archivedId;
    {
        QtScheduler scheduler;
        SystemClock clock;
        JsonFileUserDefaults defaults{JsonFileUserDefaults::defaultPath(), &scheduler};
        SessionTaskStorage tasks{defaults, clock};
        tasks.setTasks(manyTasks(taskCount, QStringLiteral("Archived")));
        tasks.archiveCurrentSession();
        archivedId = tasks.archivedSessions().constFirst().id;
        TaskHistoryManager history{defaults};
        history.setHistory(longHistory(historyCount));
        history.saveHistory();
        defaults.flush();
    }

    HalvaneApp halvane;
    halvane.start();
    SessionTaskStorage &tasks = SessionTaskStorage::shared();
    TaskHistoryManager &history = TaskHistoryManager::shared();
    Heartbeat beat;

    struct Row {
        const char *action;
        double ms;
    };
    std::vector<Row> rows;
    // The start's own work (windows mapped, stores read, the first paints) is over before the floor is taken: an idle
    // span that still held it would hide real stalls behind a high floor. Settled: two half-second spans in a row
    // whose longest gaps are within 2 ms of each other.
    QElapsedTimer settling;
    settling.start();
    for (double previous = beat.longestGapMs({}, 500), next = 0; settling.elapsed() < 10000; previous = next) {
        next = beat.longestGapMs({}, 500);
        if (std::abs(next - previous) <= 2)
            break;
    }
    const double settledSeconds = settling.elapsed() / 1000.0;
    const double floor = beat.longestGapMs({}, 1000);
    auto measure = [&](const char *name, const std::function<void()> &action, int settleMs = 1500) {
        rows.push_back({name, beat.longestGapMs(action, settleMs)});
    };

    measure("start a dive (history of the given size)", [&] {
        DiveMode mode = DiveMode::quickDip();
        TaskHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.task = QStringLiteral("Write the quarterly report");
        entry.duration = mode.durationMinutes;
        entry.timestamp = QDateTime::currentDateTimeUtc();
        history.addEntry(entry);
        halvane.engine().startEditedDive(mode, entry.task, {}, {}, {}, PomodoroConfig{25, 5, 15, 4, false});
    });
    measure("fill the current checklist", [&] { tasks.setTasks(manyTasks(taskCount, QStringLiteral("Task"))); });
    measure("open the checklist window", [&] { halvane.taskList().showWindow(); });
    measure("add one task", [&] {
        QList<TaskItem> more = tasks.tasks();
        more.append(manyTasks(1, QStringLiteral("New")));
        tasks.setTasks(more);
    });
    measure("open the archived tab", [&] { tasks.setSelectedTabId(archivedId); });
    measure("back to the current tab", [&] { tasks.setSelectedTabId(std::nullopt); });
    measure("merge the archived checklist to current", [&] { tasks.mergeSession(archivedId, std::nullopt); });
    // The merged list, as the user reads it: a jump to its end, then page by page back to the top, each page's rows
    // built as they come into view.
    auto listBar = [&]() -> QScrollBar * {
        const TaskListWindowView *view = halvane.taskList().view();
        return view ? view->listArea()->verticalScrollBar() : nullptr;
    };
    measure("jump to the end of the merged list", [&] {
        if (QScrollBar *bar = listBar())
            bar->setValue(bar->maximum());
    });
    measure(
        "page back up the merged list to its top",
        [&] {
            auto *pager = new QTimer(&app);
            pager->setInterval(10);
            QObject::connect(pager, &QTimer::timeout, pager, [&, pager] {
                QScrollBar *bar = listBar();
                if (!bar || bar->value() == bar->minimum()) {
                    pager->deleteLater();
                    return;
                }
                bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            });
            pager->start();
        },
        6000);
    measure("close the checklist window (merged list)", [&] { halvane.taskList().hideWindow(); });
    measure("open it again (merged list)", [&] { halvane.taskList().showWindow(); });
    measure(
        "surface (checklist archived)", [&] { halvane.engine().surface(true); }, 2500);
    measure("close the checklist window", [&] { halvane.taskList().hideWindow(); });

    const QString load = bench::loadAverage();
    std::printf("event loop stalls, %d tasks, %d history entries; floor (idle, after %.1f s of settling) %.1f ms; "
                "load average %s\n",
                taskCount, historyCount, settledSeconds, floor, qPrintable(load));
    bool met = true;
    for (const Row &row : rows) {
        const double beyond = std::max(0.0, row.ms - floor);
        met = met && beyond <= goalMs;
        std::printf("  %-44s longest stall %7.1f ms, %7.1f ms beyond the floor (goal <= %.0f ms)%s\n", row.action,
                    row.ms, beyond, goalMs, beyond <= goalMs ? "" : "  OVER");
    }
    std::printf(met ? "all goals met\n" : "GOAL MISSED\n");
    halvane.quit();
    return met ? 0 : 1;
}
