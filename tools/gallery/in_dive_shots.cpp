// The in-dive windows: the floating oxygen-tank timer and the task checklist, in their states.

#include "gallery.h"
#include "gallery_environment.h"

#include "session/session_task_storage.h"
#include "support/in_memory_checklist_files.h"
#include "support/task_items.h"
#include "ui/common/floating_window.h"
#include "ui/common/hover_feedback.h"
#include "ui/in_dive/floating_timer_view.h"
#include "ui/in_dive/scuba_tank_view.h"
#include "ui/in_dive/session_tab.h"
#include "ui/in_dive/task_list_window_view.h"
#include "ui/in_dive/task_row_view.h"

#include <QDir>
#include <QVBoxLayout>

using namespace halvane;
using gallery::Environment;

namespace {

using test::sub;
using test::task;

// One schedule shared by both pomodoro shots, so their clock moves are measured against the same
// configuration.
const PomodoroConfig kPomodoro{25, 5, 15, 4, true};
// Floating-window shots are not pictured in light. They are drawn over the painted desktop with a
// 40 px margin, so the window's corners and translucency show.
const gallery::ShotOptions kFloating{.light = false, .desktop = true, .margin = 40};

// Starts from the quick-dip mode and overrides its identity, depth and length. Each call gets a
// new id, so every custom mode is distinct. The length is 45 minutes unless given.
DiveMode custom(DepthLevel depth, qint64 minutes = 45) {
    DiveMode mode = DiveMode::quickDip();
    mode.id = QUuid::createUuid();
    mode.name = QStringLiteral("Custom");
    mode.isCustom = true;
    mode.depth = depth;
    mode.durationMinutes = minutes;
    return mode;
}

// The timer as its window shows it.
QWidget *timer(Environment &env, bool translucent = true) {
    // Rounded with radius 14. The translucent look is the default, and `false` asks for the shaped
    // one.
    auto *window = new FloatingWindow(theme::Material::inDive, 14);
    window->setTranslucent(translucent);
    // The view is a child at the window's origin, and the window is fixed to the panel's own size,
    // so the two match exactly.
    auto *view = new FloatingTimerView(env.engine(), {}, window);
    view->move(0, 0);
    window->setFixedSize(FloatingTimerView::panelSize);
    return window;
}

// Bundles the engine, the fixture's task store and scheduler with an export environment. The
// in-memory checklist files are made through `env.make`, so they live as long as the shot. The
// three callables give fixed answers and do nothing else.
TaskListWindowView::Services services(Environment &env) {
    test::DiveEngineFixture &f = env.fixture();
    return {env.engine(), f.tasks, env.scheduler(),
            TaskExporter::Environment{env.make<test::InMemoryChecklistFiles>(),
                                      env.clock(),
                                      [](const QUrl &) { return true; },
                                      [](const QString &) { return false; },
                                      [](const QString &) {},
                                      {}}};
}

// The view must already have its final size, since the window is fixed to it. The zero-margin
// layout makes the view fill the window exactly.
QWidget *taskWindow(TaskListWindowView *view) {
    auto *window = new FloatingWindow(theme::Material::inDive, 16);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->setFixedSize(view->size()); // the panel's size at the text scale
    return window;
}

// Titles of very different lengths, with and without subtasks, so one list shows wrapping, nesting
// and completed items together.
QList<TaskItem> workList() {
    return {task(QStringLiteral("Outline the quarterly report"), true),
            task(QStringLiteral("Collect the sales figures from every region and check them against the ledger"), false,
                 {sub(QStringLiteral("North"), true), sub(QStringLiteral("South")), sub(QStringLiteral("West"))}),
            task(QStringLiteral("Draft the summary"), false,
                 {sub(QStringLiteral("Key numbers"), true), sub(QStringLiteral("Risks and next steps"))}, true),
            task(QStringLiteral("Send to Dana")), task(QStringLiteral("Book the review meeting"))};
}

// Files a checklist in the archive the way a finished dive does.
void archive(Environment &env, const QString &name, QList<TaskItem> tasks) {
    // Starts a session with a new id, fills it and archives it at once.
    SessionTaskStorage &store = env.fixture().tasks;
    store.startSession(QUuid::createUuid(), name);
    store.setTasks(std::move(tasks));
    store.archiveCurrentSession();
    // Moves the manual clock on, so whatever is archived or started next happens later than this
    // checklist.
    env.clock().advance(3600);
}

// Each entry gives a name, a builder that receives the shot's fresh environment, and optional
// picture options.
const gallery::Registrar shots{
    {QStringLiteral("in_dive_timer_no_dive"), [](Environment &env) { return timer(env); }, kFloating},
    {QStringLiteral("in_dive_timer_dive"),
     [](Environment &env) {
         env.startDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report"));
         // 10 * 60 + 53 = 653 seconds into a quick dip.
         env.advance(10 * 60 + 53);
         return timer(env);
     },
     kFloating},
    {QStringLiteral("in_dive_timer_open_ended"),
     [](Environment &env) {
         env.startDive(DiveMode::floatMode(), QStringLiteral("Think about the roadmap"));
         // 300 seconds into a float-mode dive.
         env.advance(300);
         return timer(env);
     },
     kFloating},
    {QStringLiteral("in_dive_timer_pomodoro_cycle_2"),
     [](Environment &env) {
         // Started through the fixture because only its start takes a pomodoro configuration.
         // Unlike startDive, this sets no default anchor chain.
         env.fixture().start(custom(DepthLevel::shallow, 180), QStringLiteral("Refactor the parser"), kPomodoro);
         env.advance(1);
         // One second, then 30 * 60 + 8 * 60 = 2280 seconds more, as separate clock moves, each
         // followed by an event pass.
         env.advance(30 * 60 + 8 * 60);
         return timer(env);
     },
     kFloating},
    {QStringLiteral("in_dive_timer_break"),
     [](Environment &env) {
         env.fixture().start(custom(DepthLevel::shallow, 180), QStringLiteral("Refactor the parser"), kPomodoro);
         env.advance(1);
         // One second, then 25 * 60 + 60 = 1560 seconds more.
         env.advance(25 * 60 + 60);
         return timer(env);
     },
     kFloating},
    {QStringLiteral("in_dive_timer_low_oxygen"),
     [](Environment &env) {
         env.startDive(DiveMode::quickDip(), QStringLiteral("Finish the slides before the meeting starts"));
         // 22 * 60 = 1320 seconds into a quick dip.
         env.advance(22 * 60);
         return timer(env);
     },
     kFloating},
    {QStringLiteral("in_dive_timer_abyss_custom"),
     [](Environment &env) {
         env.startDive(custom(DepthLevel::abyss), QStringLiteral("Deep work"));
         // 14 * 60 = 840 seconds into a custom abyss-depth dive of the default 45 minutes.
         env.advance(14 * 60);
         return timer(env);
     },
     kFloating},
    {QStringLiteral("in_dive_timer_shaped"),
     [](Environment &env) {
         env.startDive(DiveMode::deepDive(), QStringLiteral("Write the quarterly report"));
         env.advance(20 * 60);
         // Forces the non-translucent, shaped look in a deep dive 20 minutes in.
         return timer(env, false);
     },
     kFloating},
    {QStringLiteral("in_dive_tank_large"),
     [](Environment &) {
         // A bare tank widget that needs no engine, at a fixed 140x200 so its proportions do not
         // depend on a layout.
         auto *tank = new ScubaTankView;
         tank->setValues(0.33, QStringLiteral("8:12"), false, theme::withAlpha(theme::blue(), 0.7));
         tank->setFixedSize(140, 200);
         return tank;
     },
     {.desktop = true}},
    {QStringLiteral("in_dive_tasks_empty"),
     [](Environment &env) { return taskWindow(new TaskListWindowView(services(env), {})); }, kFloating},
    {QStringLiteral("in_dive_tasks_list"),
     [](Environment &env) {
         // The dive starts before the view exists, and the tasks are set after it.
         env.startDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report"));
         auto *view = new TaskListWindowView(services(env), {});
         env.fixture().tasks.setTasks(workList());
         // Leaves unsent text in the new-task field, so the picture shows the field filled in.
         view->flow().setNewTaskText(QStringLiteral("Proofread"));
         return taskWindow(view);
     },
     kFloating},
    // A title longer than two lines wraps whole: nothing of it is cut.
    {QStringLiteral("in_dive_tasks_long_title"),
     [](Environment &env) {
         env.startDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report"));
         auto *view = new TaskListWindowView(services(env), {});
         // A title long enough to wrap past two lines at the panel's width, above a short one for
         // contrast.
         env.fixture().tasks.setTasks(
             {task(QStringLiteral("Check every figure of the quarterly report twice, redraw the charts, rewrite the "
                                  "appendix and cut the summary to one page before Friday")),
              task(QStringLiteral("Send it to the board"))});
         return taskWindow(view);
     },
     kFloating},
    {QStringLiteral("in_dive_tasks_adding_subtask"),
     [](Environment &env) {
         env.startDive(DiveMode::quickDip(), QStringLiteral("Plan the trip"));
         auto *view = new TaskListWindowView(services(env), {});
         env.fixture().tasks.setTasks({task(QStringLiteral("Pack"), false, {sub(QStringLiteral("Passport"), true)}),
                                       task(QStringLiteral("Book the train"))});
         // Rows exist only because tasks were set just above. first() needs at least one row, and
         // at(1) below needs a second.
         TaskRowView *row = view->taskRows().first();
         row->pressAddSubtask();
         row->setNewSubtaskText(QStringLiteral("Chargers"));
         // One picture holds two edit states at once: a subtask being added to the first task and
         // the second task's title being edited.
         view->taskRows().at(1)->beginTitleEditing();
         return taskWindow(view);
     },
     kFloating},
    {QStringLiteral("in_dive_tasks_tabs_current"),
     [](Environment &env) {
         // Two checklists are archived one after the other before the dive, so the tab strip has
         // archived tabs besides the current one.
         archive(env, QStringLiteral("Taxes"), {task(QStringLiteral("Receipts"), true)});
         archive(env, QStringLiteral("Write the quarterly report"), workList());
         env.startDive(DiveMode::quickDip(), QStringLiteral("Inbox zero"));
         auto *view = new TaskListWindowView(services(env), {});
         env.fixture().tasks.setTasks({task(QStringLiteral("Reply to Sam")), task(QStringLiteral("Archive old"))});
         return taskWindow(view);
     },
     kFloating},
    {QStringLiteral("in_dive_tasks_archived_selected"),
     [](Environment &env) {
         archive(env, QStringLiteral("Taxes"), {task(QStringLiteral("Receipts"), true)});
         archive(env, QStringLiteral("Write the quarterly report"), workList());
         auto *view = new TaskListWindowView(services(env), {});
         // Selects the tab of the first entry the store returns among archived sessions. No dive
         // is running in this state.
         view->flow().selectTab(env.fixture().tasks.archivedSessions().first().id);
         return taskWindow(view);
     },
     kFloating},
    {QStringLiteral("in_dive_tasks_saved_export"),
     [](Environment &env) {
         env.startDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report"));
         auto *view = new TaskListWindowView(services(env), {});
         env.fixture().tasks.setTasks(workList());
         // The second argument is false here and true in the failure shot below, which is the only
         // difference in how the two messages are shown.
         view->showMessage(QStringLiteral("Saved to /home/ada/Documents/Write the quarterly report.md"), false);
         view->offerToShow(QStringLiteral("/home/ada/Documents/Write the quarterly report.md"));
         return taskWindow(view);
     },
     kFloating},
    {QStringLiteral("in_dive_tasks_archived_empty_export_failed"),
     [](Environment &env) {
         archive(env, QStringLiteral("Taxes"), {task(QStringLiteral("Receipts"), true)});
         auto *view = new TaskListWindowView(services(env), {});
         env.fixture().tasks.setTasks({task(QStringLiteral("Call the bank"))});
         // Index 1 exists only because the archived checklist adds a tab. Its hover is forced on
         // without a pointer.
         view->tabs().at(1)->hover()->setHovered(true);
         view->showMessage(QStringLiteral("The calendar tasks could not be saved. The folder /nonexistent could not "
                                          "be created."),
                           true);
         return taskWindow(view);
     },
     kFloating},
};

} // namespace
