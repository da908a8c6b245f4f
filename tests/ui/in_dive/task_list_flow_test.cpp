/*
 * Drives TaskListFlow against the task storage of a DiveEngineFixture and checks two things: what
 * the flow derives for display, and how its edits land in SessionTaskStorage. The derived values
 * are the title, the progress badge, the tabs, the empty state and the bottom area. Each test
 * builds its state straight through the store, often filing archived checklists with the archive
 * helper. It then calls flow methods and reads back either the store or the flow's getters, so the
 * store is the state both sides share. The later tests start and surface dives through the fixture
 * to show how a dive's start and end move the current checklist into the archive. The one plain
 * test checks session_tab_drag's payload format and drop acceptance on their own.
 */
#include "ui/in_dive/session_tab_drag.h"
#include "ui/in_dive/task_list_flow.h"

#include "support/dive_engine_fixture.h"
#include "support/task_items.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Each test gets a fresh fixture, and the flow is built on the fixture's engine and on the same
// storage that store aliases, so whatever a test writes through store is what the flow reads.
struct TaskListFlowTest : testing::Test {
    DiveEngineFixture f;
    // Declared after f, so f is fully constructed before this reference and the flow bind to its
    // members.
    SessionTaskStorage &store = f.tasks;
    TaskListFlow flow{*f.engine, f.tasks};

    // Files `tasks` as an archived checklist named `name` and returns its id.
    QUuid archive(const QString &name, QList<TaskItem> tasks) {
        // Each call takes a fresh id, so two archived checklists never share one. setTasks has to
        // sit between startSession and archiveCurrentSession so that the tasks are filed under
        // this id and name.
        const QUuid id = QUuid::createUuid();
        store.startSession(id, name);
        store.setTasks(std::move(tasks));
        store.archiveCurrentSession();
        return id;
    }
};

} // namespace

// With nothing stored and no dive running, the flow falls back to the default title, an empty
// badge and no tab strip. It shows the empty state for the current list, and export is off because
// there is nothing to export.
TEST_F(TaskListFlowTest, EmptyStoreWithoutADive) {
    flow.appear();
    EXPECT_EQ(flow.sessionTitle(), "Focus Session");
    EXPECT_EQ(flow.progressText(), "");
    EXPECT_FALSE(flow.showsTabStrip());
    EXPECT_TRUE(flow.tabs().isEmpty());
    EXPECT_EQ(flow.emptyState(),
              (TaskListFlow::EmptyState{"checklist", "No tasks yet", "Add tasks to track what you need to do"}));
    EXPECT_EQ(flow.bottomArea(), TaskListFlow::BottomArea::newTaskRow);
    EXPECT_FALSE(flow.exportEnabled());
}

// canPressAdd is true for whitespace-only text, yet addTask refuses it and leaves the text as
// typed. Only non-blank text is trimmed on both ends (spaces and tabs), appended at the end of the
// list, and cleared from the field.
TEST_F(TaskListFlowTest, AddTaskTrimsAndBlankEntriesStay) {
    flow.appear();
    flow.setNewTaskText(QStringLiteral("   "));
    EXPECT_TRUE(flow.canPressAdd());
    EXPECT_FALSE(flow.addTask());
    EXPECT_EQ(flow.newTaskText(), "   ");
    EXPECT_TRUE(store.tasks().isEmpty());

    // The spy is created after the blank attempt. The two accepted adds give a count of 2, and the
    // last signal's first argument is the id of the last stored task.
    QSignalSpy added(&flow, &TaskListFlow::taskAdded);
    flow.setNewTaskText(QStringLiteral("first"));
    flow.addTask();
    flow.setNewTaskText(QStringLiteral("  \tWrite intro \t "));
    EXPECT_TRUE(flow.addTask());
    EXPECT_EQ(titles(store.tasks()), (QStringList{"first", "Write intro"}));
    EXPECT_EQ(flow.newTaskText(), "");
    // Add is not pressable after a successful add because the field is empty again.
    EXPECT_FALSE(flow.canPressAdd());
    const TaskItem &last = store.tasks().last();
    EXPECT_FALSE(last.isCompleted);
    EXPECT_FALSE(last.isExpanded);
    EXPECT_TRUE(last.subtasks.isEmpty());
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(added.last().first().value<QUuid>(), last.id);
}

// A task with subtasks is counted by its subtasks instead of as one item. Three plain tasks with
// one done read 1/3, while one open task holding x (done) and y reads 1/2, not 0/1.
TEST_F(TaskListFlowTest, ProgressBadgeCountsSubtasksInsteadOfTheirTask) {
    store.setTasks({task("a", true), task("b"), task("c")});
    EXPECT_EQ(flow.progressText(), "1/3");
    store.setTasks({task("a", false, {sub("x", true), sub("y")})});
    EXPECT_EQ(flow.progressText(), "1/2");
}

// Checking a task marks every subtask done. Unchecking it clears only the task's own flag, so the
// subtasks stay done and the badge, which counts subtasks, still reads 3/3.
TEST_F(TaskListFlowTest, CompletionCascadesDownOnlyAndNeverUp) {
    store.setTasks({task("t", false, {sub("a", true), sub("b"), sub("c")})});
    const QUuid id = store.tasks().first().id;

    flow.toggleTaskCompletion(id);
    const TaskItem checked = store.tasks().first();
    EXPECT_TRUE(checked.isCompleted);
    for (const SubTask &s : checked.subtasks)
        EXPECT_TRUE(s.isCompleted);

    flow.toggleTaskCompletion(id);
    const TaskItem unchecked = store.tasks().first();
    EXPECT_FALSE(unchecked.isCompleted);
    for (const SubTask &s : unchecked.subtasks)
        EXPECT_TRUE(s.isCompleted) << "un-checking leaves the subtasks";
    // An open task whose subtasks are all done gets the dotted circle, which is distinct from the
    // plain circle of a bare open task.
    EXPECT_EQ(task_row::completionSymbol(unchecked), "circle.dotted");
    EXPECT_EQ(flow.progressText(), "3/3");

    // Completing the last open subtask leaves the task open; re-opening one leaves a done task done.
    store.setTasks({task("u", false, {sub("a", true), sub("b")})});
    const TaskItem u = store.tasks().first();
    // u was copied before the toggles, but its ids stay valid. Finishing b, the last open subtask,
    // leaves u open; checking u then marks all its subtasks done, and reopening a afterwards
    // leaves u checked.
    flow.toggleSubtask(u.id, u.subtasks.at(1).id);
    EXPECT_FALSE(store.tasks().first().isCompleted);
    flow.toggleTaskCompletion(u.id);
    flow.toggleSubtask(u.id, u.subtasks.at(0).id);
    EXPECT_TRUE(store.tasks().first().isCompleted);
    EXPECT_FALSE(store.tasks().first().subtasks.at(0).isCompleted);
}

// The task_row helpers read only the TaskItem. The "done/total subtasks" caption shows only while
// the task is folded and only when it has subtasks, and the chevron shows only with subtasks. A
// completed task shows the filled check even while one of its subtasks is open.
TEST_F(TaskListFlowTest, RowRulesForSymbolsAndCaption) {
    TaskItem t = task("t", false, {sub("a", true), sub("b"), sub("c")});
    EXPECT_EQ(task_row::subtaskCaption(t), "1/3 subtasks");
    EXPECT_TRUE(task_row::showsCaption(t));
    EXPECT_TRUE(task_row::showsChevron(t));
    t.isExpanded = true;
    EXPECT_FALSE(task_row::showsCaption(t));
    const TaskItem bare = task("b");
    EXPECT_FALSE(task_row::showsCaption(bare));
    EXPECT_FALSE(task_row::showsChevron(bare));
    EXPECT_EQ(task_row::subtaskCaption(bare), "");
    EXPECT_EQ(task_row::completionSymbol(bare), "circle");
    EXPECT_EQ(task_row::completionSymbol(task("d", true, {sub("open")})), "checkmark.circle.fill");
}

// Edits look up their target by id, not by position. Once subtask a is deleted, toggling, renaming
// or deleting by its stale id must leave b (still open, still titled b) and c untouched.
TEST_F(TaskListFlowTest, EditsAddressTheirItemByIdAfterDeletions) {
    store.setTasks({task("one", false, {sub("a"), sub("b"), sub("c")}), task("two"), task("three")});
    const TaskItem one = store.tasks().at(0);
    const QUuid two = store.tasks().at(1).id;
    const QUuid three = store.tasks().at(2).id;

    // A row built for "a" keeps its id; after "a" is gone its edits touch nothing else.
    flow.deleteSubtask(one.id, one.subtasks.at(0).id);
    flow.toggleSubtask(one.id, one.subtasks.at(0).id);
    flow.commitSubtaskTitle(one.id, one.subtasks.at(0).id, QStringLiteral("changed"));
    flow.deleteSubtask(one.id, one.subtasks.at(0).id);
    const QList<SubTask> left = store.tasks().at(0).subtasks;
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left.at(0).title, "b");
    EXPECT_FALSE(left.at(0).isCompleted);
    EXPECT_EQ(left.at(1).title, "c");

    // The same holds for tasks: after two is gone its id matches nothing, so three keeps its
    // place, its id and its open state.
    flow.deleteTask(two);
    flow.toggleTaskCompletion(two);
    flow.commitTaskTitle(two, QStringLiteral("renamed"));
    flow.deleteTask(two);
    EXPECT_EQ(titles(store.tasks()), (QStringList{"one", "three"}));
    EXPECT_FALSE(store.tasks().at(1).isCompleted);
    EXPECT_EQ(store.tasks().at(1).id, three);
}

// The commit methods return whether they changed anything. Whitespace-only text, spaces or a lone
// tab, is refused and the old title kept; any other text is trimmed before it is stored.
TEST_F(TaskListFlowTest, TitleCommitsTrimAndBlankKeepsTheOldTitle) {
    store.setTasks({task("Old", false, {sub("milk")})});
    const TaskItem t = store.tasks().first();
    EXPECT_FALSE(flow.commitTaskTitle(t.id, QStringLiteral("   ")));
    EXPECT_EQ(store.tasks().first().title, "Old");
    EXPECT_TRUE(flow.commitTaskTitle(t.id, QStringLiteral("  New \t")));
    EXPECT_EQ(store.tasks().first().title, "New");
    EXPECT_FALSE(flow.commitSubtaskTitle(t.id, t.subtasks.first().id, QStringLiteral("\t")));
    EXPECT_TRUE(flow.commitSubtaskTitle(t.id, t.subtasks.first().id, QStringLiteral(" oat milk ")));
    EXPECT_EQ(store.tasks().first().subtasks.first().title, "oat milk");
}

// Adding a subtask to a completed task keeps the task completed and the new subtask open, so the
// row still shows the filled check. Blank input is refused with false.
TEST_F(TaskListFlowTest, SubtasksAppendTrimmedAndNeverTouchTheTask) {
    store.setTasks({task("Done already", true)});
    const QUuid id = store.tasks().first().id;
    flow.expand(id);
    EXPECT_TRUE(store.tasks().first().isExpanded);
    EXPECT_FALSE(flow.addSubtask(id, QStringLiteral("  ")));
    EXPECT_TRUE(flow.addSubtask(id, QStringLiteral("  milk  ")));
    const TaskItem t = store.tasks().first();
    ASSERT_EQ(t.subtasks.size(), 1);
    EXPECT_EQ(t.subtasks.first().title, "milk");
    EXPECT_FALSE(t.subtasks.first().isCompleted);
    EXPECT_TRUE(t.isCompleted);
    EXPECT_EQ(task_row::completionSymbol(t), "checkmark.circle.fill");

    // toggleExpanded flips the flag that expand set.
    flow.toggleExpanded(id);
    EXPECT_FALSE(store.tasks().first().isExpanded);
}

// One archived checklist plus current tasks makes the strip show the current tab first, with no id
// and a count of 1, then the archived tab with its id. Taxes counts 3 because f's two subtasks
// count instead of f. It reads 2/3 done because r and y are done.
TEST_F(TaskListFlowTest, TabsSelectionAndTheArchivedBar) {
    const QUuid a = archive(QStringLiteral("Taxes"), {task("r", true), task("f", false, {sub("x"), sub("y", true)})});
    flow.appear();
    store.setTasks({task("now")});

    ASSERT_TRUE(flow.showsTabStrip());
    EXPECT_EQ(flow.tabs(), (QList<TaskListFlow::Tab>{{std::nullopt, "Current", true, true, 1, false},
                                                     {a, "Taxes", false, false, 3, true}}));

    flow.selectTab(a);
    EXPECT_EQ(flow.sessionTitle(), "Taxes");
    EXPECT_EQ(flow.progressText(), "2/3");
    EXPECT_EQ(titles(flow.displayedTasks()), (QStringList{"r", "f"}));
    EXPECT_EQ(flow.bottomArea(), TaskListFlow::BottomArea::archivedBar);
    EXPECT_EQ(flow.emptyState().title, "No tasks in this session");
    // A fixed locale keeps the formatted archive time independent of the machine running the test.
    EXPECT_EQ(flow.archivedDateText(QLocale(QLocale::English, QLocale::UnitedStates)), "Mar 10, 2026 at 9:00 AM");
    EXPECT_TRUE(flow.tabs().at(1).isSelected);

    // back returns to the current checklist, restoring the default title and the new-task row.
    flow.back();
    EXPECT_EQ(flow.sessionTitle(), "Focus Session");
    EXPECT_EQ(flow.bottomArea(), TaskListFlow::BottomArea::newTaskRow);
}

// mergeToCurrent appends the shown archive's tasks after the current ones and reselects the
// current tab. The merged archive disappears, leaving Current and B as the two tabs.
TEST_F(TaskListFlowTest, MergeToCurrentAndClosingTabs) {
    const QUuid a = archive(QStringLiteral("A"), {task("a1", false, {sub("s")})});
    const QUuid b = archive(QStringLiteral("B"), {task("b1")});
    flow.appear();
    store.setTasks({task("mine")});

    flow.selectTab(a);
    flow.mergeToCurrent();
    EXPECT_EQ(titles(store.tasks()), (QStringList{"mine", "a1"}));
    EXPECT_EQ(store.selectedTabId(), std::nullopt);
    EXPECT_EQ(flow.tabs().size(), 2);

    // Closing the selected tab also falls back to the current tab, and with no archive left the
    // strip hides.
    flow.selectTab(b);
    flow.closeTab(b);
    EXPECT_EQ(store.selectedTabId(), std::nullopt);
    EXPECT_FALSE(flow.showsTabStrip());
}

// dropOnTab takes the target tab, the dropped texts, and a flag for whether the drag came from
// this app. It refuses a drop onto the same session, a drop from outside, and empty, null or
// non-id text, and every refusal leaves both archives in place.
TEST_F(TaskListFlowTest, DropsMergeOnlyOwnTabsAndNeverIntoThemselves) {
    const QUuid a = archive(QStringLiteral("A"), {task("a1")});
    const QUuid b = archive(QStringLiteral("B"), {task("b1")});
    flow.appear();
    const QString payloadA = session_tab_drag::payload(a);

    EXPECT_FALSE(flow.dropOnTab(a, {payloadA}, true)) << "onto itself";
    EXPECT_FALSE(flow.dropOnTab(b, {payloadA}, false)) << "from outside the app";
    EXPECT_FALSE(flow.dropOnTab(b, {}, true));
    EXPECT_FALSE(flow.dropOnTab(b, {QString()}, true));
    EXPECT_FALSE(flow.dropOnTab(b, {QStringLiteral("not an id")}, true));
    EXPECT_EQ(store.archivedSessions().size(), 2);

    // A valid id of no archived session is taken but changes nothing.
    EXPECT_TRUE(flow.dropOnTab(b, {session_tab_drag::payload(QUuid::createUuid())}, true));
    EXPECT_EQ(store.archivedSessions().size(), 2);

    flow.selectTab(a);
    // Only the first text counts, and the id is read regardless of case. a's lowercase payload
    // merges a's tasks after b's into b and removes a. Since a was selected, the selection moves
    // to b.
    EXPECT_TRUE(flow.dropOnTab(b, {payloadA.toLower(), QStringLiteral("ignored")}, true));
    ASSERT_EQ(store.archivedSessions().size(), 1);
    EXPECT_EQ(store.archivedSessions().first().id, b);
    EXPECT_EQ(titles(store.archivedSessions().first().tasks), (QStringList{"b1", "a1"}));
    EXPECT_EQ(store.selectedTabId(), b);

    // Dropping onto the current tab (nullopt) merges b into the current list. With no archive
    // left, the strip hides.
    EXPECT_TRUE(flow.dropOnTab(std::nullopt, {session_tab_drag::payload(b)}, true));
    EXPECT_EQ(titles(store.tasks()), (QStringList{"b1", "a1"}));
    EXPECT_FALSE(flow.showsTabStrip());
}

// The payload is the id in upper case without braces, and nullopt gives an empty payload.
// acceptedDrop takes the braceless form in lower case but rejects the braced form of the same id.
TEST(SessionTabDrag, PayloadIsTheCanonicalUpperCaseIdAndOnlyArchivedTabsDrag) {
    const QUuid id = QUuid::fromString(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
    EXPECT_EQ(session_tab_drag::payload(id), "1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    EXPECT_EQ(session_tab_drag::payload(std::nullopt), "");
    EXPECT_TRUE(session_tab_drag::canDrag(id));
    EXPECT_FALSE(session_tab_drag::canDrag(std::nullopt));
    EXPECT_EQ(
        session_tab_drag::acceptedDrop({QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}")}, true, std::nullopt),
        std::nullopt)
        << "braces are not the canonical form";
    EXPECT_EQ(
        session_tab_drag::acceptedDrop({QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427")}, true, std::nullopt),
        id);
}

// Tasks planned before a dive become that dive's checklist. Starting the dive gives the current
// session the dive's id and name without archiving anything, and engine ticks during the dive
// leave the list as it is.
TEST_F(TaskListFlowTest, PlannedTasksSurviveADiveStartWithTheWindowOpen) {
    flow.appear();
    store.setTasks({task("outline"), task("draft", true)});

    f.start(DiveMode::quickDip(), QStringLiteral("Ship the release"));
    const QUuid dive = f.engine->currentSession()->id;
    EXPECT_EQ(store.currentSessionId(), dive);
    EXPECT_EQ(store.currentSessionName(), "Ship the release");
    EXPECT_EQ(titles(store.tasks()), (QStringList{"outline", "draft"}));
    EXPECT_TRUE(store.archivedSessions().isEmpty());
    EXPECT_EQ(flow.sessionTitle(), "Ship the release");
    EXPECT_TRUE(flow.tabs().isEmpty()); // nothing archived: no tab strip

    // Ticks and phase changes of the same dive leave the checklist alone.
    store.setTasks({task("outline"), task("draft", true), task("release notes")});
    f.advance(5);
    EXPECT_EQ(titles(store.tasks()), (QStringList{"outline", "draft", "release notes"}));

    // Surfacing counts them in the summary and archives them under the dive's name; the window stays on the (now
    // empty) current list.
    f.engine->surface(true);
    f.advance(2);
    EXPECT_FALSE(f.engine->currentSession().has_value());
    // The summary is counted from the list at surfacing: of outline, draft and release notes, only
    // draft is done, so 1 of 3.
    EXPECT_EQ(f.engine->pendingSessionSummary()->tasksCompleted, 1);
    EXPECT_EQ(f.engine->pendingSessionSummary()->tasksTotal, 3);
    ASSERT_EQ(store.archivedSessions().size(), 1);
    EXPECT_EQ(store.archivedSessions().first().name, "Ship the release");
    EXPECT_EQ(store.archivedSessions().first().id, dive);
    EXPECT_EQ(flow.sessionTitle(), "Focus Session");
    EXPECT_EQ(flow.tabs().first().name, "Current");

    // Tasks typed after surfacing are the next dive's plan, not the last dive's.
    store.setTasks({task("after")});
    // Starting the next dive adopts the list typed since surfacing instead of archiving it, so the
    // archive still holds only the first dive.
    f.start(DiveMode::floatMode(), QStringLiteral("Next"));
    EXPECT_EQ(store.archivedSessions().size(), 1);
    EXPECT_EQ(titles(store.tasks()), QStringList{"after"});
    EXPECT_EQ(store.currentSessionName(), "Next");
}

// When the window first opens during the dive, the store already holds the planned task under the
// dive's id and name, and nothing is archived. A second appear within the same dive keeps whatever
// the list holds by then.
TEST_F(TaskListFlowTest, PlannedTasksSurviveADiveStartWithTheWindowClosed) {
    store.setTasks({task("planned")});
    f.start(DiveMode::quickDip(), QStringLiteral("Deep work"));
    flow.appear(); // opened during the dive
    EXPECT_EQ(store.currentSessionName(), "Deep work");
    EXPECT_EQ(store.currentSessionId(), f.engine->currentSession()->id);
    EXPECT_EQ(titles(store.tasks()), QStringList{"planned"});
    EXPECT_TRUE(store.archivedSessions().isEmpty());
    store.setTasks({task("kept")});
    flow.appear(); // reopening in the same dive keeps the checklist
    EXPECT_EQ(titles(store.tasks()), (QStringList{"kept"}));
}

// A current session left under a different id is archived under that id when the window opens
// during a dive, and the dive starts from an empty list.
TEST_F(TaskListFlowTest, OpeningDuringAnotherDiveArchivesThePreviousDivesChecklist) {
    const QUuid earlier = QUuid::createUuid();
    store.startSession(earlier, QStringLiteral("Earlier"));
    store.setTasks({task("left over")});
    f.start(DiveMode::quickDip(), QStringLiteral("Deep work"));
    flow.appear();
    EXPECT_EQ(store.currentSessionName(), "Deep work");
    ASSERT_EQ(store.archivedSessions().size(), 1);
    EXPECT_EQ(store.archivedSessions().first().id, earlier);
    EXPECT_TRUE(store.tasks().isEmpty());
}

// A selected tab id that names no archived session shows the current tasks and their progress. The
// flow still treats that tab as not current, so there is no bottom area and the archive-style
// empty state applies, and nothing can be added.
TEST_F(TaskListFlowTest, StaleSelectionFallsBackToTheCurrentChecklistReadOnly) {
    flow.appear();
    store.setTasks({task("mine")});
    store.setSelectedTabId(QUuid::createUuid());
    EXPECT_EQ(flow.sessionTitle(), "Focus Session");
    EXPECT_EQ(titles(flow.displayedTasks()), (QStringList{"mine"}));
    EXPECT_EQ(flow.progressText(), "0/1");
    EXPECT_FALSE(flow.isCurrentSelected());
    EXPECT_EQ(flow.bottomArea(), TaskListFlow::BottomArea::empty);
    EXPECT_EQ(flow.emptyState().symbol, "archivebox");
}
