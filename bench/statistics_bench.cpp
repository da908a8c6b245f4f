/*
 * Benchmarks the stored statistics of a heavy user at start-up. yearOfStatistics builds the large
 * value on a manual clock, so every run starts from the same fixture, and it is built outside the
 * timed loops. BM_LoadAndSave times constructing FocusPatternStorage over pre-seeded in-memory
 * defaults plus one recorded distraction. BM_Stage times each step of that path on its own:
 * parsing bytes, decoding JSON into FocusPatterns, encoding back to JSON and serializing JSON to
 * bytes.
 */
#include "platform/stored_json.h"
#include "session/focus_pattern_storage.h"
#include "support/in_memory_user_defaults.h"
#include "support/manual_clock.h"

#include <benchmark/benchmark.h>

using namespace halvane;

namespace {

// A heavy but plausible user: a full list of dives, a year of daily counts for 20 targets, every hour used.
FocusPatterns yearOfStatistics(const Clock &clock) {
    FocusPatterns p;
    const QDateTime today = clock.startOfToday();
    for (int t = 0; t < 20; ++t) {
        // Odd t gives site-like keys and even t app-like names, so each kind gets 10 of the 20
        // targets.
        const QString key = t % 2 ? QStringLiteral("site%1.example.com").arg(t) : QStringLiteral("app %1").arg(t);
        QMap<QDateTime, qint64> &days = p.dailyAttempts[key];
        for (int d = 0; d < 365; ++d)
            days.insert(clock.addDays(today, -d), 1 + (d * 7 + t) % 13);
        p.distractionAttempts.insert(key, 2400 + t);
        for (int a = 0; a < 5; ++a)
            p.avoidedTasks[key].append(QStringLiteral("Task number %1 for the quarterly report").arg(a));
    }
    for (qint64 h = 0; h < 24; ++h)
        p.hourlyAttempts.insert(h, 100 + h);
    for (int i = 0; i < 100; ++i) {
        CompletedSession s;
        s.id = QUuid::createUuid();
        s.anchor = QStringLiteral("Finish chapter %1 of the thesis").arg(i);
        s.duration = 1500.25 + i;
        s.distractionAttempts = i % 9;
        s.blockedApps = {QStringLiteral("Slack"), QStringLiteral("Discord"), QStringLiteral("Messages")};
        s.blockedSites = {QStringLiteral("reddit.com"), QStringLiteral("youtube.com")};
        // Session dates run from 100 days before now up to 1 day before.
        s.date = clock.now().addDays(i - 100);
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

// One start-up load plus one recorded attempt, which writes the whole value back.
void BM_LoadAndSave(benchmark::State &state) {
    test::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC), QTimeZone("Europe/Berlin"));
    test::InMemoryUserDefaults defaults;
    // The value is encoded and stored once, before timing starts, so the loop measures only
    // loading and recording.
    const QByteArray bytes = stored::toBytes(yearOfStatistics(clock).toJson());
    defaults.setValue(FocusPatternStorage::storageKey(), bytes);

    for (auto _ : state) {
        // Constructed inside the loop so that every iteration pays the full start-up load from the
        // defaults.
        FocusPatternStorage storage(defaults, clock);
        storage.recordDistraction(QStringLiteral("Slack"), QStringLiteral("Write report"));
        // Reading a field through DoNotOptimize keeps the load and record from being optimized
        // away.
        benchmark::DoNotOptimize(storage.patterns().totalFocusMinutes);
    }
    // Reports the size of the seeded bytes.
    state.counters["stored_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond);

// The stages of the above, to see where the time goes.
void BM_Stage(benchmark::State &state) {
    test::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC), QTimeZone("Europe/Berlin"));
    const FocusPatterns patterns = yearOfStatistics(clock);
    const QJsonObject json = patterns.toJson();
    const QByteArray bytes = stored::toBytes(json);
    for (auto _ : state) {
        // The argument comes from DenseRange below and picks one stage per registered run.
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(stored::parse(bytes));
            break;
        case 1:
            benchmark::DoNotOptimize(FocusPatterns::fromJson(json));
            break;
        case 2:
            benchmark::DoNotOptimize(patterns.toJson());
            break;
        case 3:
            benchmark::DoNotOptimize(stored::toBytes(json));
            break;
        }
    }
    // Indexed by the same argument as the switch, so these labels must stay in the order of the
    // cases.
    static const char *const names[] = {"parse", "decode", "encode", "serialize"};
    state.SetLabel(names[state.range(0)]);
}
// Registers four runs, with arguments 0 through 3.
BENCHMARK(BM_Stage)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
