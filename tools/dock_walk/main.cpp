// The real application with a command pipe, so a script can find the main window's controls and follow its screens
// while xdotool clicks and types. Reads one command per line on standard input:
//   point NAME [N]  prints "x y", the screen point at the middle of the Nth visible control named NAME in the main
//                   window (0 when N is left out), or "none"
//   screen          prints the name of the screen the main window shows (signIn, permissions, surface, ...)
//   size            prints "W H", the size of the main window's content
//   quit
#include "app/halvane_app.h"
#include "ui/common/theme.h"
#include "ui/dock/dock_app_view.h"

#include <QApplication>
#include <QMainWindow>
#include <QMetaEnum>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

using namespace halvane;

namespace {

void answer(const QString &text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

DockAppView *root() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(top) && top->isVisible())
            if (auto *view = top->findChild<DockAppView *>())
                return view;
    return nullptr;
}

void point(const QString &name, int n) {
    DockAppView *view = root();
    if (!view)
        return answer(QStringLiteral("none"));
    QList<QWidget *> visible;
    for (QWidget *widget : view->findChildren<QWidget *>(name))
        if (widget->isVisible())
            visible.append(widget);
    if (n < 0 || n >= visible.size())
        return answer(QStringLiteral("none"));
    const QPoint global = visible.at(n)->mapToGlobal(visible.at(n)->rect().center());
    answer(QStringLiteral("%1 %2").arg(global.x()).arg(global.y()));
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    QApplication::setOrganizationName(QStringLiteral("Halvane"));
    QApplication::setDesktopFileName(QStringLiteral("halvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    theme::installApplicationLook();

    HalvaneApp halvane;
    halvane.start();

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
        char buffer[512];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            commands.setEnabled(false);
            return;
        }
        pending.append(buffer, got);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QString verb = line.section(QLatin1Char(' '), 0, 0);
            if (verb == QLatin1String("point")) {
                point(line.section(QLatin1Char(' '), 1, 1), line.section(QLatin1Char(' '), 2, 2).toInt());
            } else if (verb == QLatin1String("screen")) {
                DockAppView *view = root();
                answer(view ? QString::fromLatin1(QMetaEnum::fromType<DockFlow::Screen>().valueToKey(
                                  static_cast<int>(view->shownScreen())))
                            : QStringLiteral("none"));
            } else if (verb == QLatin1String("size")) {
                DockAppView *view = root();
                answer(view ? QStringLiteral("%1 %2").arg(view->width()).arg(view->height()) : QStringLiteral("none"));
            } else if (verb == QLatin1String("quit")) {
                QApplication::quit();
            }
        }
    });
    return app.exec();
}
