// The real application in one long dive that blocks the apps named on the command line (by identifier), on
// whatever display and folders it is given; prints a line once the dive is under water and runs until it is ended.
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
    const QStringList blocked = QApplication::arguments().mid(1);

    HalvaneApp halvane;
    halvane.start();
    DiveManager &engine = halvane.engine();
    bool told = false;
    QObject::connect(&engine, &DiveManager::currentSessionChanged, &engine, [&engine, &told] {
        if (!told && engine.currentSession() && engine.currentSession()->phase == DivePhase::submerged) {
            told = true;
            std::printf("probe: dive submerged\n");
            std::fflush(stdout);
        }
    });
    DiveMode mode;
    mode.id = QUuid::createUuid();
    mode.name = QStringLiteral("Probe");
    mode.durationMinutes = 25;
    engine.startEditedDive(mode, QStringLiteral("Stay on this desktop"), {}, blocked, {}, {});
    return app.exec();
}
