// The real application with its settings on a small file system that this probe fills: a dive completes while the
// disk is full, the probe prints the notice the app shows, frees the space and waits until the settings have caught
// up, then quits. Run it where the file system is private to it (a mount namespace of its own).
#include "app/halvane_app.h"
#include "session/dive_manager.h"
#include "ui/common/wrapping_label.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <cstdio>

using namespace halvane;

namespace {

void say(const QString &line) {
    std::printf("probe: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Writes until the file system refuses: in large pieces, then ever smaller ones.
void fill(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    for (qsizetype piece = 64 * 1024; piece >= 1; piece /= 4) {
        const QByteArray bytes(piece, 'x');
        while (file.write(bytes) == piece) {
        }
    }
}

QWidget *visibleNotice() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("saveProblemWindow") && top->isVisible())
            return top;
    return nullptr;
}

QStringList texts(QWidget *window) {
    QStringList lines;
    for (const WrappingLabel *label : window->findChildren<WrappingLabel *>())
        lines << label->text();
    return lines;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QString anchor = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Probe");
    const QString filler =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/filler");

    HalvaneApp halvane;
    halvane.start();
    DiveManager &engine = halvane.engine();
    QObject::connect(&engine, &DiveManager::currentSessionChanged, &engine, [&engine] {
        if (engine.currentSession() && engine.currentSession()->phase == DivePhase::submerged)
            engine.surface(true);
    });
    QObject::connect(&engine, &DiveManager::pendingSessionSummaryChanged, &engine, [&engine] {
        if (engine.pendingSessionSummary())
            say(QStringLiteral("dive completed"));
    });

    // What the start writes lands first; then the disk fills and a dive completes on it.
    QTimer::singleShot(1500, &app, [&] {
        // While saving works the notice's window is not even built.
        bool built = false;
        for (QWidget *top : QApplication::topLevelWidgets())
            built = built || top->objectName() == QLatin1String("saveProblemWindow");
        say(built ? QStringLiteral("notice window built while saving works") : QStringLiteral("no notice window"));
        fill(filler);
        say(QStringLiteral("disk full"));
        DiveMode mode;
        mode.id = QUuid::createUuid();
        mode.name = QStringLiteral("Probe");
        mode.durationMinutes = 25;
        engine.startEditedDive(mode, anchor, {}, {}, {}, {});
    });
    bool freed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        QWidget *notice = visibleNotice();
        if (!notice)
            return;
        const QStringList shown = texts(notice);
        if (!freed) {
            say(QStringLiteral("notice: ") + shown.join(QStringLiteral(" | ")));
            QFile::remove(filler);
            freed = true;
            say(QStringLiteral("space freed"));
        } else if (!shown.isEmpty() && shown.first() == QLatin1String("Halvane is saving again")) {
            say(QStringLiteral("notice: ") + shown.join(QStringLiteral(" | ")));
            halvane.quit();
        }
    });
    watch.start(100);
    QTimer::singleShot(30000, &app, [] {
        say(QStringLiteral("gave up"));
        QCoreApplication::exit(3);
    });
    return app.exec();
}
