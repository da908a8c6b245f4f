// The real application, driven through one short dive: it surfaces as soon as it is under water, prints a line
// once the dive is complete and then runs on until something ends it.
#include "app/halvane_app.h"
#include "session/dive_manager.h"

#include <QApplication>
#include <QUuid>

#include <cstdio>

using namespace halvane;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QString anchor = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Probe");

    HalvaneApp halvane;
    halvane.start();
    DiveManager &engine = halvane.engine();
    QObject::connect(&engine, &DiveManager::currentSessionChanged, &engine, [&engine] {
        if (engine.currentSession() && engine.currentSession()->phase == DivePhase::submerged)
            engine.surface(true);
    });
    QObject::connect(&engine, &DiveManager::pendingSessionSummaryChanged, &engine, [&engine] {
        if (engine.pendingSessionSummary()) {
            std::printf("probe: dive completed\n");
            std::fflush(stdout);
        }
    });
    DiveMode mode;
    mode.id = QUuid::createUuid();
    mode.name = QStringLiteral("Probe");
    mode.durationMinutes = 25;
    engine.startEditedDive(mode, anchor, {}, {}, {}, {});
    return app.exec();
}
