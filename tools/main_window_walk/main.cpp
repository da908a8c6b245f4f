// The real application with a command pipe, so a script can find the main window's controls and follow its screens
// while xdotool clicks and types. Reads one command per line on standard input:
//   point NAME [N]  prints "x y", the screen point at the middle of the Nth visible control named NAME in the main
//                   window (0 when N is left out), or "none"
//   screen          prints the name of the screen the main window shows (signIn, permissions, surface, ...)
//   size            prints "W H", the size of the main window's content
//   geometry        prints "X Y W H A", the main window's frame on the screen and the screen's free height
//   signout         signs the account out (as the settings window's Account tab does)
//   focus           prints the object name of the main window's focused control and its place "NAME X Y", or "none"
//   tasks           prints "X Y W H" of the checklist window, or "none" while it is closed
//   anyfocus        prints "NAME WINDOW" of the focused control in any window (its object name or class, and the
//                   window's object name), or "none"
//   checklist       prints "tasks=N done=M" of the running dive's checklist
//   row             prints "N NAME" of the row the keyboard is on in the focused app picker list, or "N picked|open
//                   NAME" of the quick start panel's found app the keyboard is on, or "none"
//   active          prints the window the window manager names active: one of ours by object name, "other" for
//                   another program's, "none"
//   text NAME       prints the text of the visible line field NAME in any window ("-" when empty), or "none"
//   scrolled NAME   prints "VALUE MAXIMUM" of the vertical scroll bar of the visible scroll area NAME in any window,
//                   or "none"
//   menu            prints the highlighted entry of the open pop-up menu ("-" when none is), or "none"
//   dive ANCHOR     starts a 25-minute dive on ANCHOR (where no pointer reaches the screens, as on weston)
//   press NAME      presses the visible button NAME in the main window
//   surface         surfaces the running dive
//   bubbles         prints "X Y W H", where the main window's tank shows its bubbles (the window's own coordinates),
//                   or "none"
//   focusrect       prints "NAME X Y W H LX LY" of the focused control in any window: its rectangle on the screen and
//                   where it lies in its window as laid out (scroll areas not scrolled), or "none"; remembers it
//   lastrect        prints "X Y W H", where the control `focusrect` last named is on the screen now, or "none"
//   description     prints the accessible description of the focused control ("-" when it has none), or "none"
//   accessible      prints the accessible name of the focused control (a button's text when it has none; "-"
//                   when neither), or "none"
//   tray            prints "x y", the middle of the tray icon, or "none"
//   quit
#include "app/halvane_app.h"
#include "backend/auth_manager.h"
#include "platform/linux/x11_window_state.h"
#include "session/dive_manager.h"
#include "session/session_task_storage.h"
#include "ui/common/floating_window.h"
#include "ui/custom_session/app_picker_list.h"
#include "ui/main_window/main_window_app_view.h"
#include "ui/quick_start/app_search_row.h"
#include "ui/in_dive/scuba_tank_view.h"
#include "ui/in_dive/task_list_window_controller.h"
#include "walk_driver.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMetaEnum>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

using namespace halvane;

namespace {

MainWindowAppView *root() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(top) && top->isVisible())
            if (auto *view = top->findChild<MainWindowAppView *>())
                return view;
    return nullptr;
}

void point(const QString &name, int n) {
    MainWindowAppView *view = root();
    if (!view)
        return walk::answerNone();
    QList<QWidget *> visible;
    for (QWidget *widget : view->findChildren<QWidget *>(name))
        if (widget->isVisible())
            visible.append(widget);
    if (n < 0 || n >= visible.size())
        return walk::answerNone();
    // As a person would, scroll it into view first.
    QWidget *target = visible.at(n);
    for (QWidget *up = target->parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            scroll->ensureWidgetVisible(target, 0, 8);
    QCoreApplication::processEvents();
    walk::answerPoint(target, target->rect().center());
}

QString nameOf(const QWidget *w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Where a control lies in its window as laid out: the scroll areas' offsets left out, so that the reading order of
// controls can be compared whatever was scrolled into view.
QPoint laidOutPosition(const QWidget *widget) {
    QPoint at;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
        if (!(area && parent == area->viewport()))
            at += w->pos();
    }
    return at;
}

QString screenRect(const QWidget *widget) {
    const QPoint at = widget->mapToGlobal(QPoint());
    return QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(widget->width()).arg(widget->height());
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    walk::prepareApplication();

    HalvaneApp halvane;
    halvane.start();

    QPointer<QWidget> lastFocused;
    walk::CommandPipe commands([&halvane, &lastFocused](const QString &verb, const QString &rest) {
        if (verb == QLatin1String("point")) {
            point(rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1, 1).toInt());
        } else if (verb == QLatin1String("screen")) {
            MainWindowAppView *view = root();
            walk::answer(view ? QString::fromLatin1(QMetaEnum::fromType<MainWindowFlow::Screen>().valueToKey(
                                    static_cast<int>(view->shownScreen())))
                              : QStringLiteral("none"));
        } else if (verb == QLatin1String("size")) {
            MainWindowAppView *view = root();
            walk::answer(view ? QStringLiteral("%1 %2").arg(view->width()).arg(view->height())
                              : QStringLiteral("none"));
        } else if (verb == QLatin1String("geometry")) {
            MainWindowAppView *view = root();
            QWidget *window = view ? view->window() : nullptr;
            if (!window || !window->screen())
                return walk::answerNone();
            const QRect frame = window->frameGeometry();
            walk::answer(QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(frame.width())
                             .arg(frame.height())
                             .arg(window->screen()->availableGeometry().height()));
        } else if (verb == QLatin1String("focus")) {
            QWidget *focused = QApplication::focusWidget();
            MainWindowAppView *view = root();
            if (!focused || !view || focused->window() != view->window())
                return walk::answerNone();
            const QPoint at = focused->mapToGlobal(QPoint());
            const QString name = focused->objectName().isEmpty()
                                     ? QString::fromLatin1(focused->metaObject()->className())
                                     : focused->objectName();
            walk::answer(QStringLiteral("%1 %2 %3").arg(name).arg(at.x()).arg(at.y()));
        } else if (verb == QLatin1String("anyfocus")) {
            const QWidget *focused = QApplication::focusWidget();
            if (!focused)
                return walk::answerNone();
            const auto nameOf = [](const QWidget *w) {
                return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
            };
            walk::answer(QStringLiteral("%1 %2").arg(nameOf(focused), nameOf(focused->window())));
        } else if (verb == QLatin1String("row")) {
            if (const QWidget *focused = QApplication::focusWidget())
                if (const auto *found = qobject_cast<const AppSearchRow *>(focused->parentWidget())) {
                    const auto rows = found->parentWidget()->findChildren<AppSearchRow *>(Qt::FindDirectChildrenOnly);
                    return walk::answer(QStringLiteral("%1 %2 %3")
                                            .arg(rows.indexOf(found))
                                            .arg(found->isSelected() ? QStringLiteral("picked") : QStringLiteral("open"),
                                                 found->app().name));
                }
            const auto *list = qobject_cast<const AppPickerList *>(QApplication::focusWidget());
            if (!list || list->currentRow() < 0)
                return walk::answerNone();
            walk::answer(QStringLiteral("%1 %2").arg(list->currentRow()).arg(list->apps().at(list->currentRow()).name));
        } else if (verb == QLatin1String("text") || verb == QLatin1String("scrolled")) {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!top->isVisible())
                    continue;
                for (QWidget *found : top->findChildren<QWidget *>(rest.trimmed())) {
                    if (!found->isVisible())
                        continue;
                    if (const auto *field = qobject_cast<const QLineEdit *>(found); field && verb == QLatin1String("text"))
                        return walk::answer(field->text().isEmpty() ? QStringLiteral("-") : field->text());
                    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(found);
                        area && verb == QLatin1String("scrolled"))
                        return walk::answer(QStringLiteral("%1 %2")
                                                .arg(area->verticalScrollBar()->value())
                                                .arg(area->verticalScrollBar()->maximum()));
                }
            }
            walk::answerNone();
        } else if (verb == QLatin1String("menu")) {
            const auto *menu = qobject_cast<const QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return walk::answerNone();
            walk::answer(menu->activeAction() ? menu->activeAction()->text() : QStringLiteral("-"));
        } else if (verb == QLatin1String("checklist")) {
            const QList<TaskItem> tasks = SessionTaskStorage::shared().tasks();
            const auto done = std::count_if(tasks.cbegin(), tasks.cend(), [](const TaskItem &t) { return t.isCompleted; });
            walk::answer(QStringLiteral("tasks=%1 done=%2").arg(tasks.size()).arg(done));
        } else if (verb == QLatin1String("tasks")) {
            const QWidget *tasks = TaskListWindowController::shared().window();
            if (!tasks || !tasks->isVisible())
                return walk::answerNone();
            const QRect f = tasks->frameGeometry();
            walk::answer(QStringLiteral("%1 %2 %3 %4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()));
        } else if (verb == QLatin1String("signout")) {
            if (AuthManager::hasShared())
                AuthManager::shared().signOut();
            walk::answer(QStringLiteral("ok"));
        } else if (verb == QLatin1String("dive")) {
            halvane.engine().startEditedDive(DiveMode::quickDip(), rest, {}, {}, {},
                                             PomodoroConfig{25, 5, 15, 4, false});
        } else if (verb == QLatin1String("press")) {
            if (MainWindowAppView *view = root())
                for (auto *button : view->findChildren<QAbstractButton *>(rest.trimmed()))
                    if (button->isVisible())
                        button->click();
        } else if (verb == QLatin1String("surface")) {
            halvane.engine().surface(true);
        } else if (verb == QLatin1String("bubbles")) {
            MainWindowAppView *view = root();
            const auto tanks = view ? view->findChildren<ScubaTankView *>() : QList<ScubaTankView *>();
            const auto shown = std::find_if(tanks.cbegin(), tanks.cend(), [](auto *t) { return t->isVisible(); });
            if (shown == tanks.cend())
                return walk::answerNone();
            const QRect area = (*shown)->bubblesArea();
            const QPoint at = (*shown)->mapTo((*shown)->window(), area.topLeft());
            walk::answer(QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(area.width()).arg(area.height()));
        } else if (verb == QLatin1String("focusrect")) {
            QWidget *focused = QApplication::focusWidget();
            lastFocused = focused;
            if (!focused)
                return walk::answerNone();
            const QPoint laidOut = laidOutPosition(focused);
            walk::answer(QStringLiteral("%1 %2 %3 %4")
                             .arg(nameOf(focused), screenRect(focused))
                             .arg(laidOut.x())
                             .arg(laidOut.y()));
        } else if (verb == QLatin1String("lastrect")) {
            if (!lastFocused || !lastFocused->isVisible())
                return walk::answerNone();
            walk::answer(screenRect(lastFocused));
        } else if (verb == QLatin1String("description")) {
            const QWidget *focused = QApplication::focusWidget();
            if (!focused)
                return walk::answerNone();
            walk::answer(focused->accessibleDescription().isEmpty() ? QStringLiteral("-")
                                                                    : focused->accessibleDescription());
        } else if (verb == QLatin1String("accessible")) {
            const QWidget *focused = QApplication::focusWidget();
            if (!focused)
                return walk::answerNone();
            QString name = focused->accessibleName();
            if (const auto *button = qobject_cast<const QAbstractButton *>(focused); button && name.isEmpty())
                name = button->text();
            walk::answer(name.isEmpty() ? QStringLiteral("-") : name);
        } else if (verb == QLatin1String("tray")) {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->inherits("QSystemTrayIconSys"))
                    return walk::answerPoint(top, top->rect().center());
            walk::answerNone();
        } else if (verb == QLatin1String("active")) {
            const quintptr active = X11WindowState::activeWindow();
            QString name = active ? QStringLiteral("other") : QStringLiteral("none");
            for (QWidget *top : QApplication::topLevelWidgets())
                if (active && top->internalWinId() == active)
                    name = top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className())
                                                       : top->objectName();
            walk::answer(name);
        } else if (verb == QLatin1String("quit")) {
            QApplication::quit();
        }
    });
    return app.exec();
}
