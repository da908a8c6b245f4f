// The real application with a command pipe, so a script can walk the in-dive windows under Xvfb before every screen
// that starts a dive exists. Reads one command per line on standard input:
//   dive <anchor>   start a 25-minute dive with pomodoro cycles of 25/5 minutes
//   tasks           the checklist toggle (as the running-dive screens' buttons)
//   timer           show the floating timer again (as the main window's oxygen button)
//   surface         surface the dive (as the timer's "Surface" button)
//   quit
#include "app/halvane_app.h"
#include "session/dive_manager.h"
#include "ui/in_dive/floating_timer_window_controller.h"
#include "ui/in_dive/task_list_window_controller.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

using namespace halvane;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    QApplication::setOrganizationName(QStringLiteral("Halvane"));
    QApplication::setDesktopFileName(QStringLiteral("halvane"));
    QApplication::setQuitOnLastWindowClosed(false);

    HalvaneApp halvane;
    halvane.start();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        const QStringList lines = QString::fromUtf8(buffer, n).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString rest = line.section(QLatin1Char(' '), 1);
            if (command == QStringLiteral("dive"))
                halvane.engine().startEditedDive(DiveMode::quickDip(), rest, {}, {}, {},
                                                 PomodoroConfig{25, 5, 15, 4, true});
            else if (command == QStringLiteral("tasks"))
                TaskListWindowController::shared().toggleWindow();
            else if (command == QStringLiteral("timer"))
                FloatingTimerWindowController::shared().show();
            else if (command == QStringLiteral("surface"))
                halvane.engine().surface(true);
            else if (command == QStringLiteral("quit"))
                QApplication::quit();
        }
    });
    return app.exec();
}
