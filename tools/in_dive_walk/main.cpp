// The real application with a command pipe, so a script can walk the in-dive windows under Xvfb before every screen
// that starts a dive exists. Reads one command per line on standard input:
//   dive <anchor>   start a 25-minute dive with pomodoro cycles of 25/5 minutes
//   tasks           the checklist toggle (as the running-dive screens' buttons)
//   timer           show the floating timer again (as the main window's oxygen button)
//   surface         surface the dive (as the timer's "Surface" button)
//   point WHAT [N]  prints "x y", the screen point of a checklist control, for xdotool: "field" (new task),
//                   "add-subtask N" (the plus of row N), "subtask-field N" (the open subtask field of row N),
//                   "export" (the export menu's button), "back" (from an archived tab to the current checklist),
//                   "show-file" (the "Show in Folder" button of a saved export)
//   frame           prints "x y w h", the checklist window's frame, or "none" while it is closed
//   message         prints the checklist's export message, or "none"
//   focus           prints "field" when the new-task field has the keyboard focus, else "other"
//   copy            the checklist's "Copy as Text"
//   save            the checklist's Reminders entry (here: the calendar file)
//   count           prints "tasks=N subtasks=M archived=K" of the session task store
//   quit
#include "app/halvane_app.h"
#include "session/dive_manager.h"
#include "session/session_task_storage.h"
#include "ui/common/floating_window.h"
#include "ui/common/plain_button.h"
#include "ui/in_dive/floating_timer_window_controller.h"
#include "ui/in_dive/focusable_text_field.h"
#include "ui/in_dive/subtask_input_field.h"
#include "ui/in_dive/task_list_window_controller.h"
#include "ui/in_dive/task_row_view.h"
#include "walk_driver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

using namespace halvane;

namespace {

void point(const QString &what) {
    TaskListWindowView *view = TaskListWindowController::shared().view();
    if (!view)
        return walk::answerNone();
    const QString name = what.section(QLatin1Char(' '), 0, 0);
    const int n = what.section(QLatin1Char(' '), 1).toInt();
    const QList<TaskRowView *> rows = view->taskRows();
    if (name == QStringLiteral("field"))
        walk::answerPoint(view->newTaskField(), view->newTaskField()->rect().center());
    else if (name == QStringLiteral("export"))
        walk::answerPoint(view->exportButton(), view->exportButton()->rect().center());
    else if (name == QStringLiteral("back"))
        walk::answerPoint(view->backButton(), view->backButton()->rect().center());
    else if (name == QStringLiteral("show-file") && view->showFileButton()->isVisible())
        walk::answerPoint(view->showFileButton(), view->showFileButton()->rect().center());
    else if (name == QStringLiteral("add-subtask") && n < rows.size())
        walk::answerPoint(rows.at(n), rows.at(n)->addSubtaskRect().center());
    else if (name == QStringLiteral("subtask-field") && n < rows.size() && rows.at(n)->subtaskInput())
        walk::answerPoint(rows.at(n)->subtaskInput()->field(), rows.at(n)->subtaskInput()->field()->rect().center());
    else
        walk::answerNone();
}

void frame() {
    const QWidget *window = TaskListWindowController::shared().window();
    if (!window || !window->isVisible())
        return walk::answerNone();
    const QRect f = window->frameGeometry();
    walk::answer(QStringLiteral("%1 %2 %3 %4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()));
}

void message() {
    TaskListWindowView *view = TaskListWindowController::shared().view();
    if (!view || !view->messageLabel()->isVisible())
        return walk::answerNone();
    walk::answer(view->messageLabel()->text());
}

void focus() {
    TaskListWindowView *view = TaskListWindowController::shared().view();
    walk::answer(view && view->newTaskField()->hasFocus() ? QStringLiteral("field") : QStringLiteral("other"));
}

void count() {
    const SessionTaskStorage &store = SessionTaskStorage::shared();
    qsizetype subtasks = 0;
    for (const TaskItem &task : store.tasks())
        subtasks += task.subtasks.size();
    walk::answer(QStringLiteral("tasks=%1 subtasks=%2 archived=%3")
                     .arg(store.tasks().size())
                     .arg(subtasks)
                     .arg(store.archivedSessions().size()));
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    walk::prepareApplication();

    HalvaneApp halvane;
    halvane.start();

    walk::CommandPipe commands([&halvane](const QString &command, const QString &rest) {
        if (command == QStringLiteral("dive"))
            halvane.engine().startEditedDive(DiveMode::quickDip(), rest, {}, {}, {},
                                             PomodoroConfig{25, 5, 15, 4, true});
        else if (command == QStringLiteral("tasks"))
            TaskListWindowController::shared().toggleWindow();
        else if (command == QStringLiteral("timer"))
            FloatingTimerWindowController::shared().show();
        else if (command == QStringLiteral("surface"))
            halvane.engine().surface(true);
        else if (command == QStringLiteral("copy") && TaskListWindowController::shared().view())
            TaskListWindowController::shared().view()->runExport(TaskExporter::Target::text);
        else if (command == QStringLiteral("save") && TaskListWindowController::shared().view())
            TaskListWindowController::shared().view()->runExport(TaskExporter::Target::reminders);
        else if (command == QStringLiteral("count"))
            count();
        else if (command == QStringLiteral("frame"))
            frame();
        else if (command == QStringLiteral("message"))
            message();
        else if (command == QStringLiteral("focus"))
            focus();
        else if (command == QStringLiteral("point"))
            point(rest);
        else if (command == QStringLiteral("quit"))
            QApplication::quit();
    });
    return app.exec();
}
