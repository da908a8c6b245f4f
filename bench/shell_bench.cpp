// Whole-application figures: time from process start to an idle event loop with every service up, resident memory
// after start, the most resident memory seen during a one-minute dive and what stays resident once it ended, beside
// the floor program's (a shown QLabel) on the same platform. Runs the real platform on throw-away settings; needs a
// display (Xvfb) or QT_QPA_PLATFORM=offscreen.
// Usage: halvane_shell_bench [dive seconds, default 60]
#include "app/halvane_app.h"
#include "platform/log.h"
#include "session/dive_manager.h"

#include "process_counters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace halvane;

namespace {

double ownResidentMegabytes() {
    return bench::residentMegabytes(QCoreApplication::applicationPid());
}

// The wait after a dive before its memory is read: longer than the app's own wait before it hands memory back.
constexpr int afterDiveMs = 4000;

} // namespace

int main(int argc, char **argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QTemporaryDir config, data;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const int diveSeconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The floor on the same platform, started once the start is measured and read beside the app after the dive.
    QProcess floor;
    floor.setProgram(QString::fromUtf8(FLOOR_PROGRAM));
    const auto floorMegabytes = [&floor] {
        return floor.state() == QProcess::Running ? bench::residentMegabytes(floor.processId()) : -1;
    };
    Log::setSink([](const QString &) {});
    HalvaneApp halvane;
    halvane.start();

    double startMs = 0;
    double startRss = 0;
    double peakRss = 0;
    double endRss = 0;
    double floorEndRss = 0;
    QTimer::singleShot(0, [&] {
        startMs = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
        startRss = ownResidentMegabytes();
        floor.start();
        DiveMode mode = DiveMode::quickDip();
        mode.durationMinutes = 1;
        halvane.engine().startEditedDive(mode, QStringLiteral("Benchmark dive"), {}, mode.blockedAppBundleIDs,
                                         mode.blockedDomains, PomodoroConfig{25, 5, 15, 4, false});
        if (diveSeconds < 60) // a shorter run surfaces by hand
            QTimer::singleShot(diveSeconds * 1000, [&] { halvane.engine().surface(true); });
    });
    auto *sampler = new QTimer(&app);
    QObject::connect(sampler, &QTimer::timeout, [&] { peakRss = std::max(peakRss, ownResidentMegabytes()); });
    sampler->start(250);
    // What stays once the dive ended and the app had a few seconds to hand back what it no longer needs.
    QObject::connect(&halvane.engine(), &DiveManager::pendingSessionSummaryChanged, &app, [&] {
        QTimer::singleShot(afterDiveMs, qApp, [&] {
            endRss = ownResidentMegabytes();
            floorEndRss = floorMegabytes();
            QApplication::quit();
        });
    });
    app.exec();
    floor.kill();
    floor.waitForFinished();

    std::printf("start-up to idle event loop: %.1f ms (target < 400 ms)\n", startMs);
    std::printf("resident memory after start: %.1f MB (target < 60 MB)\n", startRss);
    std::printf("peak resident memory during a %d s dive: %.1f MB (target < 80 MB)\n", std::min(diveSeconds, 61),
                peakRss);
    std::printf("resident memory %.0f s after the dive: %.1f MB; the floor's (a shown QLabel on the same platform): "
                "%.1f MB: %.2f× after start, %.2f× after the dive (goal ≤ 1.6×)\n",
                afterDiveMs / 1000.0, endRss, floorEndRss, floorEndRss > 0 ? startRss / floorEndRss : 0,
                floorEndRss > 0 ? endRss / floorEndRss : 0);
    return 0;
}
