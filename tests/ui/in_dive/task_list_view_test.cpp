/*
 * Exercises TaskListWindowView, the widget tree over TaskListFlow, through real Qt key clicks,
 * button clicks and scroll bars, and checks both the fixture's task storage and what the widgets
 * show. The fixture opens the window with an exporter environment made of recorders. Its in-memory
 * file store fails every save unless a test resets it, its URL opener records each URL it gets,
 * and its clipboard writer keeps the last text, so export results can be read directly. settle is
 * called after content changes, scrolls and focus moves, so that lazily built rows exist before
 * they are inspected. Further tests cover the lazy column's heights and row reuse, long keyboard
 * walks, tab drag and drop, and the text field widgets on their own.
 */
#include "ui/in_dive/archived_task_row_view.h"
#include "ui/in_dive/focusable_text_field.h"
#include "ui/in_dive/session_tab.h"
#include "ui/in_dive/session_tab_drag.h"
#include "ui/in_dive/subtask_input_field.h"
#include "ui/in_dive/subtask_row_view.h"
#include "ui/in_dive/task_export_formats.h"
#include "ui/in_dive/task_list_flow.h"
#include "ui/in_dive/task_list_window_view.h"
#include "ui/in_dive/task_row_view.h"

#include "support/dive_engine_fixture.h"
#include "support/in_memory_checklist_files.h"
#include "support/settle.h"
#include "support/tab_order.h"
#include "support/task_items.h"
#include "ui/common/elided_label.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/lazy_row_column.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// open() replaces any earlier view and shows it. The close callback only counts calls, so closes
// tells how often the window asked to be closed.
struct TaskListViewTest : testing::Test {
    TaskListWindowView &open() {
        view = std::make_unique<TaskListWindowView>(
            TaskListWindowView::Services{*f.engine, f.tasks, f.scheduler,
                                         TaskExporter::Environment{files,
                                                                   f.clock,
                                                                   [this](const QUrl &url) {
                                                                       opened << url;
                                                                       return true;
                                                                   },
                                                                   [](const QString &) { return false; },
                                                                   [this](const QString &text) { clipboard = text; },
                                                                   {}}},
            [this] { ++closes; });
        view->show();
        return *view;
    }
    // Files a checklist the same way the flow test does: it starts a session under a fresh id,
    // gives it the tasks, then archives it.
    QUuid archive(const QString &name, QList<TaskItem> tasks) {
        const QUuid id = QUuid::createUuid();
        f.tasks.startSession(id, name);
        f.tasks.setTasks(std::move(tasks));
        f.tasks.archiveCurrentSession();
        return id;
    }

    // Declared first, so it is constructed before and destroyed after every other fixture member.
    Motion::ImmediateScope immediate;
    DiveEngineFixture f;
    // No export file can be saved.
    InMemoryChecklistFiles files = [] {
        // Built by a lambda so that the member starts out failing. The saved-export test resets
        // failure before it opens the window.
        InMemoryChecklistFiles full;
        full.failure = QStringLiteral("The disk is full.");
        return full;
    }();
    QList<QUrl> opened;
    QString clipboard;
    int closes = 0;
    // Declared last, so the view is destroyed first, before the fixture and file store its
    // services refer to.
    std::unique_ptr<TaskListWindowView> view;
};

} // namespace

// Besides the empty-state texts, Add and Export are off with nothing typed or stored. The close
// button reaches the callback given at open exactly once.
TEST_F(TaskListViewTest, EmptyWindowWithoutADive) {
    TaskListWindowView &v = open();
    EXPECT_EQ(v.titleLabel()->text(), "Focus Session");
    EXPECT_EQ(v.progressBadgeText(), "");
    EXPECT_FALSE(v.tabStrip()->isVisible());
    EXPECT_EQ(v.emptyTitle(), "No tasks yet");
    EXPECT_TRUE(v.newTaskRow()->isVisible());
    EXPECT_FALSE(v.archivedBar()->isVisible());
    EXPECT_FALSE(v.exportButton()->isEnabled());
    EXPECT_FALSE(v.addButton()->isEnabled());
    EXPECT_EQ(v.newTaskField()->placeholderText(), "Add a task...");
    EXPECT_EQ(v.newTaskField()->focusPolicy(), Qt::StrongFocus) << "a click or Tab reaches the field";
    v.closeButton()->click();
    EXPECT_EQ(closes, 1);
}

// Return and Tab both submit. Each add trims the text, appends it and clears the field, and the
// rows, the badge and the export button follow the store.
TEST_F(TaskListViewTest, TypedTasksGoToTheEndWithReturnAndTab) {
    TaskListWindowView &v = open();
    QTest::keyClicks(v.newTaskField(), QStringLiteral("  Write intro  "));
    EXPECT_TRUE(v.addButton()->isEnabled());
    QTest::keyClick(v.newTaskField(), Qt::Key_Return);
    QTest::keyClicks(v.newTaskField(), QStringLiteral("Outline"));
    QTest::keyClick(v.newTaskField(), Qt::Key_Tab);
    EXPECT_EQ(titles(f.tasks.tasks()), (QStringList{"Write intro", "Outline"}));
    EXPECT_EQ(v.newTaskField()->text(), "");
    EXPECT_EQ(v.taskRows().size(), 2);
    EXPECT_EQ(v.progressBadgeText(), "0/2");
    EXPECT_TRUE(v.exportButton()->isEnabled());

    // Three spaces: the plus button is enabled but adds nothing and keeps the spaces.
    QTest::keyClicks(v.newTaskField(), QStringLiteral("   "));
    v.addButton()->click();
    EXPECT_EQ(f.tasks.tasks().size(), 2);
    EXPECT_EQ(v.newTaskField()->text(), "   ");
}

// Tab with a task typed adds it and keeps the field for the next; with nothing typed (or blanks) it moves on like
// Tab anywhere, and Shift+Tab goes back up to the tasks: the field is no trap for the keyboard.
TEST_F(TaskListViewTest, TabInAnEmptyNewTaskFieldMovesOn) {
    // The window must really be active because every focus check reads QApplication::focusWidget.
    f.tasks.setTasks({task("Pack")});
    TaskListWindowView &v = open();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.newTaskField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(v.newTaskField(), QStringLiteral("Book"));
    QTest::keyClick(v.newTaskField(), Qt::Key_Tab);
    EXPECT_EQ(titles(f.tasks.tasks()), (QStringList{"Pack", "Book"}));
    ASSERT_EQ(QApplication::focusWidget(), v.newTaskField()) << "a task added: the field stays for the next";

    // Tab in the now empty field leaves it and wraps to the first control, the export button,
    // without adding anything.
    QTest::keyClick(v.newTaskField(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), v.newTaskField());
    EXPECT_EQ(QApplication::focusWidget(), v.exportButton()) << "round to the window's first control";
    EXPECT_EQ(f.tasks.tasks().size(), 2);

    v.newTaskField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(v.newTaskField(), QStringLiteral("  "));
    QTest::keyClick(v.newTaskField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), v.addButton()) << "blanks add nothing: on to the enabled Add";
    EXPECT_EQ(f.tasks.tasks().size(), 2);
    EXPECT_EQ(v.newTaskField()->text(), "  ");

    v.newTaskField()->clear();
    v.newTaskField()->setFocus(Qt::TabFocusReason);
    // Backtab from the emptied field lands on the last task row's line widget.
    QTest::keyClick(v.newTaskField(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), v.taskRows().last()->line());
}

// A task's painted buttons have keys on its line, which its accessible description names: + opens the new-subtask
// field with the keyboard in it (Escape gives the keyboard back to the task), Delete removes the task.
TEST_F(TaskListViewTest, PlusAndDeleteOnATaskReachItsButtonsAndItsDescriptionSaysSo) {
    // The row's accessible description lists the keys the line handles, matching what the rest of
    // this test presses.
    f.tasks.setTasks({task("Pack"), task("Book")});
    TaskListWindowView &v = open();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    TaskRowView *row = v.taskRows().first();
    EXPECT_EQ(row->line()->accessibleDescription(),
              "Space ticks the task, Return edits its title, + adds a subtask, Delete removes the task");

    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } pluses[] = {{"+ with Shift", Qt::Key_Plus, Qt::ShiftModifier},
                  {"the keypad's +", Qt::Key_Plus, Qt::KeypadModifier},
                  {"+ of a layout without Shift", Qt::Key_Plus, Qt::NoModifier}};
    // Each of the three key events that mean + must open the subtask field. The row is fetched
    // again around each press so that the checks read the view's current first row.
    for (const auto &c : pluses) {
        row = v.taskRows().first();
        row->line()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row->line(), c.key, c.modifiers);
        row = v.taskRows().first();
        ASSERT_NE(row->subtaskInput(), nullptr) << c.what;
        EXPECT_TRUE(f.tasks.tasks().first().isExpanded) << c.what;
        EXPECT_EQ(QApplication::focusWidget(), row->subtaskInput()->field()) << c.what;
        // Each round types milk and Return, then Escape. After three rounds the first task holds
        // three subtasks, and the third one is milk.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("milk"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(row->subtaskInput(), nullptr) << c.what;
        EXPECT_EQ(QApplication::focusWidget(), row->line()) << c.what;
        EXPECT_TRUE(row->showsFocusRing()) << c.what;
    }
    ASSERT_EQ(f.tasks.tasks().first().subtasks.size(), 3);
    EXPECT_EQ(f.tasks.tasks().first().subtasks.at(2).title, "milk");
    QTest::keyClick(row->line(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(row->subtaskInput(), nullptr) << "Ctrl with + is a shortcut, not the button";

    // Delete on the line removes Pack and hands the focus to the line of the row now first.
    QTest::keyClick(row->line(), Qt::Key_Delete);
    EXPECT_EQ(titles(f.tasks.tasks()), QStringList{"Book"});
    EXPECT_EQ(QApplication::focusWidget(), v.taskRows().first()->line());
}

TEST_F(TaskListViewTest, RowsToggleEditAndAddSubtasks) {
    f.tasks.setTasks({task("Pack"), task("Book")});
    TaskListWindowView &v = open();
    TaskRowView *row = v.taskRows().first();
    EXPECT_FALSE(row->showsSubtaskArea());

    // The plus on the main line expands the task and opens the field, which keeps itself open.
    row->pressAddSubtask();
    ASSERT_NE(row->subtaskInput(), nullptr);
    EXPECT_TRUE(f.tasks.tasks().first().isExpanded);
    QLineEdit *field = row->subtaskInput()->field();
    // A blank Return is refused and the spaces stay in the field. With text, both Return and Tab
    // add and clear it, while the field stays open for more.
    QTest::keyClicks(field, QStringLiteral("  "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(f.tasks.tasks().first().subtasks.isEmpty());
    EXPECT_EQ(field->text(), "  ");
    field->clear();
    QTest::keyClicks(field, QStringLiteral("  milk  "));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("eggs"));
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_EQ(f.tasks.tasks().first().subtasks.size(), 2);
    EXPECT_EQ(f.tasks.tasks().first().subtasks.at(0).title, "milk");
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(row->isAddingSubtask());
    EXPECT_EQ(row->subtaskRows().size(), 2);

    // Escape closes the field, and the add-subtask button is there again.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(row->isAddingSubtask());
    EXPECT_NE(row->addSubtaskButton(), nullptr);

    // Completing the task cascades to its subtasks.
    row->pressToggle();
    for (const SubTask &s : f.tasks.tasks().first().subtasks)
        EXPECT_TRUE(s.isCompleted);
    // The badge reads 2/3 because Pack now counts its two done subtasks and Book is still open.
    EXPECT_EQ(v.progressBadgeText(), "2/3");

    // Title editing: Escape keeps the title, Return commits the trimmed text, blanks are dropped.
    TaskRowView *second = v.taskRows().at(1);
    second->beginTitleEditing();
    ASSERT_NE(second->titleEditor(), nullptr);
    second->titleEditor()->setText(QStringLiteral("Changed"));
    QTest::keyClick(second->titleEditor(), Qt::Key_Escape);
    EXPECT_FALSE(second->isEditingTitle());
    // Escape also empties the edit buffer, so the next edit does not start from the abandoned
    // text.
    EXPECT_EQ(second->editTitleText(), "");
    EXPECT_EQ(f.tasks.tasks().at(1).title, "Book");
    second->beginTitleEditing();
    QLineEdit *editor = second->titleEditor();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral(" Book the train "));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(f.tasks.tasks().at(1).title, "Book the train");
    EXPECT_FALSE(second->isEditingTitle());

    // A deleted subtask's row edits nothing else.
    SubtaskRowView *milk = row->subtaskRows().first();
    const QUuid milkId = milk->subtask().id;
    // Replacing the list from outside drops milk. The first task's row keeps one subtask row, and
    // that row is not milk's.
    f.tasks.setTasks({[&] {
                          TaskItem t = f.tasks.tasks().first();
                          t.subtasks.removeFirst();
                          return t;
                      }(),
                      f.tasks.tasks().at(1)});
    EXPECT_EQ(row->subtaskRows().size(), 1);
    EXPECT_NE(row->subtaskRows().first()->subtask().id, milkId);

    // The row's delete button removes the task.
    row->pressDelete();
    EXPECT_EQ(titles(f.tasks.tasks()), (QStringList{"Book the train"}));
    EXPECT_EQ(v.taskRows().size(), 1);
}

// The short row's title height serves as one line. The long title must take at least three of
// them, with 2 pixels of slack.
TEST_F(TaskListViewTest, ALongTitleWrapsWholeInsteadOfStoppingAtTwoLines) {
    const QString longTitle = QStringLiteral("Write the quarterly report for the board with every figure checked "
                                             "twice, the charts redrawn, the appendix rewritten and the summary "
                                             "shortened to one page before Friday's meeting");
    f.tasks.setTasks({task("Pack"), task(longTitle)});
    TaskListWindowView &v = open();
    // Processing events first lets the layouts run before the title rectangles are measured.
    QApplication::processEvents();
    const TaskRowView *shortRow = v.taskRows().at(0);
    const TaskRowView *longRow = v.taskRows().at(1);
    const int lineHeight = shortRow->titleRect().height();
    ASSERT_GT(lineHeight, 0);
    // Far more than two lines' worth of words: the row grows for every one of them.
    EXPECT_GE(longRow->titleRect().height(), 3 * lineHeight - 2);
}

// The stop list walked from the export button is rotated so its last stop comes first, restoring
// reading order. The Add button is not a stop while the field is empty.
TEST_F(TaskListViewTest, EveryTaskCanBeTickedDeletedAndExportedByKeyboardInReadingOrder) {
    f.tasks.setTasks({task("Pack"), task("Book"), task("Call")});
    TaskListWindowView &v = open();
    // Once round from the first control (Tab in the empty new-task field goes on, back to the first).
    v.exportButton()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> stops = tabStops(&v);
    if (!stops.isEmpty())
        stops.prepend(stops.takeLast());
    expectVisibleStopsInReadingOrder(stops);
    const QList<TaskRowView *> rows = v.taskRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(stops, (QList<QWidget *>{v.exportButton(), v.closeButton(), rows[0]->line(), rows[1]->line(),
                                       rows[2]->line(), v.newTaskField()}))
        << "the add button is a stop once there is something to add";

    // Space ticks the focused task, and the row shows the ring.
    rows[1]->line()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(rows[1]->showsFocusRing());
    QTest::keyClick(rows[1]->line(), Qt::Key_Space);
    EXPECT_TRUE(f.tasks.tasks().at(1).isCompleted);
    EXPECT_EQ(v.progressBadgeText(), "1/3");

    // Delete removes it; the focus goes to the task that takes its place, so Delete can go on.
    QTest::keyClick(rows[1]->line(), Qt::Key_Delete);
    EXPECT_EQ(titles(f.tasks.tasks()), (QStringList{"Pack", "Call"}));
    ASSERT_EQ(v.taskRows().size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), v.taskRows().at(1)->line());

    // Return edits the title in place; Return again commits and the row has the focus back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_NE(v.taskRows().at(1)->titleEditor(), nullptr);
    v.taskRows().at(1)->titleEditor()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Call home"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f.tasks.tasks().at(1).title, "Call home");
    EXPECT_EQ(QApplication::focusWidget(), v.taskRows().at(1)->line());

    // The export button opens its menu from the keyboard too.
    v.exportButton()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(v.exportButton()->showsFocusRing());
    // A zero-delay timer closes whatever popup is active once the event loop turns, so the key
    // click returns. The spy then confirms that Return clicked the button once.
    QTimer::singleShot(0, [] {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    QSignalSpy clicked(v.exportButton(), &QAbstractButton::clicked);
    QTest::keyClick(v.exportButton(), Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
}

// Receipts is stored done and expanded, with 2025 open and 2024 done. Its tab counts the 2
// subtasks, the badge reads 1/2, and the archived row starts folded.
TEST_F(TaskListViewTest, ArchivedTabsShowFoldedReadOnlyRowsAndMerge) {
    const QUuid a = archive(QStringLiteral("Taxes"), {task("Receipts", true, {sub("2025"), sub("2024", true)}, true)});
    TaskListWindowView &v = open();
    f.tasks.setTasks({task("Mine")});
    ASSERT_TRUE(v.tabStrip()->isVisible());
    ASSERT_EQ(v.tabs().size(), 2);
    EXPECT_EQ(v.tabs().at(0)->model().name, "Current");
    EXPECT_EQ(v.tabs().at(1)->model().taskCount, 2);
    // A tab's close button shows when it is hovered, and later also when it is selected. The
    // unhovered Current tab shows none.
    EXPECT_FALSE(v.tabs().at(0)->showsCloseButton());
    EXPECT_FALSE(v.tabs().at(1)->showsCloseButton());
    v.tabs().at(1)->hover()->setHovered(true);
    EXPECT_TRUE(v.tabs().at(1)->showsCloseButton());

    v.flow().selectTab(a);
    EXPECT_EQ(v.titleLabel()->text(), "Taxes");
    EXPECT_EQ(v.progressBadgeText(), "1/2");
    ASSERT_EQ(v.archivedRows().size(), 1);
    EXPECT_FALSE(v.archivedRows().first()->isExpanded()) << "stored expanded, shown folded";
    EXPECT_TRUE(v.taskRows().isEmpty());
    EXPECT_TRUE(v.archivedBar()->isVisible());
    EXPECT_FALSE(v.newTaskRow()->isVisible());
    EXPECT_TRUE(v.tabs().at(1)->showsCloseButton());

    // Merge empties the only archive, so the strip hides and the new-task row returns.
    v.mergeButton()->click();
    EXPECT_EQ(titles(f.tasks.tasks()), (QStringList{"Mine", "Receipts"}));
    EXPECT_FALSE(v.tabStrip()->isVisible());
    EXPECT_TRUE(v.newTaskRow()->isVisible());
}

namespace {

// Tasks of every kind a long checklist holds: done, with subtasks (some unfolded), titles of one and several lines.
QList<TaskItem> manyTasks(int count) {
    QList<TaskItem> tasks;
    for (int i = 0; i < count; ++i) {
        QString title = QStringLiteral("Task %1").arg(i);
        if (i % 3 == 0)
            title += QStringLiteral(": follow up on the numbers from the regional report with the team");
        QList<SubTask> subtasks;
        if (i % 7 == 0)
            subtasks = {sub(QStringLiteral("First step")), sub(QStringLiteral("Second step"), true)};
        tasks << task(title, i % 4 == 0, subtasks, i % 14 == 0);
    }
    return tasks;
}

// The height the column should take: each task's heightFor at the given width, plus an 8-pixel gap
// between neighbours. For 300 tasks that is 299 gaps.
int expectedHeight(const QList<TaskItem> &tasks, int width) {
    int height = 0;
    for (const TaskItem &t : tasks)
        height += TaskRowView::heightFor(t, width);
    return height + 8 * (int(tasks.size()) - 1);
}

} // namespace

// Only the rows in and near view are built, yet the first and last tasks both have rows. Each
// built row sits at its itemRect and has heightFor's height. The column is as tall as the formula
// gives for all 300 tasks, so the scroll range covers the whole list.
TEST_F(TaskListViewTest, ABigChecklistBuildsOnlyTheRowsInViewYetIsAsTallAsAllOfIt) {
    TaskListWindowView &v = open();
    const QList<TaskItem> many = manyTasks(300);
    f.tasks.setTasks(many);
    test::settle(5);
    LazyRowColumn *column = v.currentColumn();
    QList<TaskRowView *> rows = v.taskRows();
    EXPECT_LT(rows.size(), 25) << "a view's worth and half a view below, not 300";
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first()->task(), many.first());
    EXPECT_EQ(rows.last()->task(), many.last()) << "the last task is there for Backtab from the new-task field";
    EXPECT_EQ(column->height(), expectedHeight(many, column->width())) << "the scroll bar covers every task";
    for (const TaskRowView *row : rows) {
        const int index = column->indexOfRow(row);
        EXPECT_EQ(row->task(), many.at(index));
        EXPECT_EQ(row->geometry(), column->itemRect(index)) << index;
        EXPECT_EQ(row->height(), TaskRowView::heightFor(many.at(index), column->width())) << index;
    }

    // At the end of the list: the rows there, in order and in their places, the first one still kept.
    QScrollBar *bar = v.listArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    test::settle(5);
    rows = v.taskRows();
    EXPECT_LT(rows.size(), 25);
    EXPECT_EQ(rows.first()->task(), many.first());
    // From the second row on, the built rows are consecutive indices. The first row is the kept
    // first task, so a gap may fall between it and the second row.
    for (int i = 2; i < rows.size(); ++i)
        EXPECT_EQ(column->indexOfRow(rows.at(i)), column->indexOfRow(rows.at(i - 1)) + 1);
    EXPECT_EQ(rows.last()->task(), many.last());
    for (const TaskRowView *row : rows)
        EXPECT_EQ(row->geometry(), column->itemRect(column->indexOfRow(row)));
}

// Rows holding unsaved input, a half-typed title or an open subtask field with text, are kept with
// their text through scrolling away and a look at another tab. An untouched row is destroyed,
// which QPointer reports by turning null.
TEST_F(TaskListViewTest, RowsBeingEditedSurviveScrollingAwayAndALookAtTheArchive) {
    const QUuid a = archive(QStringLiteral("Taxes"), {task("Receipts"), task("Forms")});
    TaskListWindowView &v = open();
    f.tasks.setTasks(manyTasks(300));
    test::settle(5);
    LazyRowColumn *column = v.currentColumn();
    // Rows 1, 2 and 5 are in view at the top after settling, so row(i) returns their widgets here.
    auto *editing = static_cast<TaskRowView *>(column->row(1));
    auto *adding = static_cast<TaskRowView *>(column->row(2));
    QPointer<TaskRowView> plain = static_cast<TaskRowView *>(column->row(5));
    ASSERT_TRUE(editing && adding && plain);
    editing->beginTitleEditing();
    editing->titleEditor()->setText(QStringLiteral("Half typed"));
    adding->pressAddSubtask();
    adding->setNewSubtaskText(QStringLiteral("Chargers"));

    QScrollBar *bar = v.listArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    test::settle(5);
    EXPECT_TRUE(plain.isNull()) << "a row with nothing of its own is torn down out of view";
    EXPECT_EQ(column->row(1), editing);
    EXPECT_EQ(editing->titleEditor()->text(), "Half typed");
    EXPECT_EQ(column->row(2), adding);
    EXPECT_TRUE(adding->isAddingSubtask());
    EXPECT_EQ(adding->newSubtaskText(), "Chargers");

    v.flow().selectTab(a);
    EXPECT_TRUE(v.taskRows().isEmpty());
    EXPECT_EQ(v.archivedRows().size(), 2);
    v.flow().selectTab(std::nullopt);
    bar->setValue(0);
    test::settle(5);
    EXPECT_EQ(column->row(1), editing);
    EXPECT_TRUE(editing->isEditingTitle());
    EXPECT_EQ(editing->titleEditor()->text(), "Half typed");
    EXPECT_EQ(column->row(2), adding);
    EXPECT_EQ(adding->newSubtaskText(), "Chargers");
}

// The focused first row starts scrolled out of view. Each Tab must move the focus to the next task
// and bring it into view, ending at the new-task field, and Backtab walks back to index 0 the same
// way. Fewer than 25 rows get built, and the store is unchanged.
TEST_F(TaskListViewTest, TabWalksAHundredAndTwentyTasksForwardAndBackWithTheFocusInView) {
    const QList<TaskItem> many = manyTasks(120);
    f.tasks.setTasks(many);
    TaskListWindowView &v = open();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    test::settle(5);
    // Index of the task whose line holds the focus, or -1 when the focus is on no task line.
    const auto focusedTask = [&v]() -> int {
        for (const TaskRowView *row : v.taskRows())
            if (row->line() == QApplication::focusWidget())
                return v.currentColumn()->indexOfRow(row);
        return -1;
    };
    // True when the whole rectangle of the focused widget lies inside the list viewport.
    const auto focusInView = [&v] {
        QWidget *focus = QApplication::focusWidget();
        QWidget *viewport = v.listArea()->viewport();
        return viewport->rect().contains(QRect(focus->mapTo(viewport, QPoint(0, 0)), focus->size()));
    };
    // The focus on the first task, the view scrolled away from it (by the wheel): Tab still goes on from there.
    v.taskRows().first()->line()->setFocus(Qt::TabFocusReason);
    v.listArea()->verticalScrollBar()->setValue(v.listArea()->verticalScrollBar()->maximum());
    test::settle(5);
    for (int i = 0; i < many.size(); ++i) {
        ASSERT_EQ(focusedTask(), i);
        // Index 0 is exempt because the view was scrolled away from it on purpose.
        EXPECT_TRUE(i == 0 || focusInView()) << i;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        test::settle(5);
    }
    EXPECT_EQ(QApplication::focusWidget(), v.newTaskField()) << "after the last task comes the new-task field";
    for (int i = int(many.size()) - 1; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        test::settle(5);
        ASSERT_EQ(focusedTask(), i);
        EXPECT_TRUE(focusInView()) << i;
    }
    EXPECT_LT(v.taskRows().size(), 25) << "only the rows in view and around the focus were built";
    EXPECT_EQ(f.tasks.tasks(), many) << "walking changed nothing";
}

// For eight kinds of task, three widths and two text scales, TaskRowView::heightFor and
// heightForWidth must both equal what the built row's own Qt layout asks for. That is what lets
// the column size rows it has not built.
TEST_F(TaskListViewTest, ARowNotBuiltIsMeasuredAsTallAsItIsOnceBuilt) {
    const QString longTitle = QStringLiteral("Collect the sales figures from every region and check them against the "
                                             "ledger before the board meets on Friday");
    struct Kind {
        const char *what;
        TaskItem task;
    };
    const QList<Kind> kinds{
        {"one line", task("Pack")},
        {"a long title", task(longTitle)},
        {"done", task(longTitle, true)},
        {"folded with subtasks", task("Trip", false, {sub("Passport", true), sub("Tickets")})},
        {"unfolded with subtasks", task("Trip", false, {sub("Passport", true), sub(longTitle)}, true)},
        {"unfolded without subtasks", task("Trip", false, {}, true)},
        {"no title", task("")},
        {"line breaks", task("First\nSecond\nThird")},
    };
    TaskListFlow flow(*f.engine, f.tasks);
    const QFont desktop = QGuiApplication::font();
    // The scale multiplies the body text's pixel size and goes through followDesktopFont, so
    // heightFor has to track the desktop font.
    for (const qreal scale : {1.0, 1.6}) {
        QFont font = desktop;
        font.setPixelSize(qRound(theme::pixelSize(theme::TextStyle::body) * scale));
        theme::followDesktopFont(font);
        for (const Kind &kind : kinds) {
            for (const int width : {200, 296, 420}) {
                TaskRowView row(flow, kind.task);
                row.resize(width, TaskRowView::heightFor(kind.task, width));
                row.show();
                test::settle(5);
                // What Qt's layout of the row's own widgets asks for.
                QLayout *layout = row.layout();
                layout->activate();
                // A layout with height-for-width, which wrapping text needs, is asked at the
                // width; any other layout gives its size hint.
                const int natural =
                    layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
                EXPECT_EQ(TaskRowView::heightFor(kind.task, width), natural)
                    << kind.what << " at " << width << ", text scale " << scale;
                EXPECT_EQ(row.heightForWidth(width), natural) << kind.what << " at " << width;
            }
        }
    }
    // Restores the unscaled body size, so tests that run later are not measured at 1.6.
    QFont normal = desktop;
    normal.setPixelSize(qRound(theme::pixelSize(theme::TextStyle::body)));
    theme::followDesktopFont(normal);
}

// Whether an archived row is unfolded is kept by index while its widget is gone. itemRect
// therefore keeps the unfolded height, and the rebuilt row comes back unfolded while its
// neighbours stay folded. Showing another tab and then returning folds every row again.
TEST_F(TaskListViewTest, AnUnfoldedArchivedRowStaysUnfoldedWhenScrolledAwayAndBack) {
    QList<TaskItem> many;
    for (int i = 0; i < 200; ++i)
        many << task(QStringLiteral("Archived %1").arg(i), false, {sub("First"), sub("Second", true)});
    const QUuid a = archive(QStringLiteral("Big"), many);
    TaskListWindowView &v = open();
    v.flow().selectTab(a);
    test::settle(5);
    LazyRowColumn *column = v.archivedColumn();
    QPointer<ArchivedTaskRowView> row = static_cast<ArchivedTaskRowView *>(column->row(3));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isExpanded());
    const int folded = row->height();
    row->toggleExpanded();
    test::settle(5);
    // heightFor with true gives the unfolded height at the column's width. It must exceed the
    // folded height for the checks below to mean anything.
    const int unfolded = ArchivedTaskRowView::heightFor(many.at(3), true, column->width());
    EXPECT_GT(unfolded, folded);
    EXPECT_EQ(row->height(), unfolded);

    QScrollBar *bar = v.listArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    test::settle(5);
    EXPECT_TRUE(row.isNull()) << "scrolled away, the row is torn down";
    EXPECT_EQ(column->itemRect(3).height(), unfolded) << "yet it still takes its unfolded height";

    bar->setValue(0);
    test::settle(5);
    auto *again = static_cast<ArchivedTaskRowView *>(column->row(3));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isExpanded());
    EXPECT_EQ(again->height(), unfolded);
    ASSERT_NE(column->row(2), nullptr);
    EXPECT_FALSE(static_cast<ArchivedTaskRowView *>(column->row(2))->isExpanded());

    // Shown again after another checklist, every row starts folded.
    v.flow().selectTab(std::nullopt);
    v.flow().selectTab(a);
    test::settle(5);
    ASSERT_NE(column->row(3), nullptr);
    EXPECT_FALSE(static_cast<ArchivedTaskRowView *>(column->row(3))->isExpanded());
}

// With the current tab and two archives there are three tabs, and B, archived later, sits before
// A.
TEST_F(TaskListViewTest, TabDropsMergeOnlyFromOwnTabs) {
    const QUuid a = archive(QStringLiteral("A"), {task("a1")});
    const QUuid b = archive(QStringLiteral("B"), {task("b1")});
    TaskListWindowView &v = open();
    ASSERT_EQ(v.tabs().size(), 3);
    SessionTab *tabB = v.tabs().at(1);
    ASSERT_EQ(v.tabs().at(2)->model().sessionId, a);

    // Sent straight to the tab, the drop has no source: it comes from outside the application.
    const auto drop = [](SessionTab *target, const QString &text) {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        const bool hovering = target->isDragTarget();
        QDropEvent dropped(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return std::pair(hovering, dropped.isAccepted());
    };

    // Text from another application that names a session is refused.
    const auto [hovered, outside] = drop(tabB, session_tab_drag::payload(a));
    EXPECT_TRUE(hovered);
    EXPECT_FALSE(outside);
    EXPECT_FALSE(tabB->isDragTarget());
    EXPECT_EQ(f.tasks.archivedSessions().size(), 2);

    // A tab dropped onto itself changes nothing (through the flow, as the drop handler runs it).
    EXPECT_FALSE(v.flow().dropOnTab(a, {session_tab_drag::payload(a)}, true));
    // A onto B through the flow merges A's task after b1 and removes A's tab, leaving two tabs.
    EXPECT_TRUE(v.flow().dropOnTab(b, {session_tab_drag::payload(a)}, true));
    EXPECT_EQ(f.tasks.archivedSessions().size(), 1);
    EXPECT_EQ(titles(f.tasks.archivedSessions().first().tasks), (QStringList{"b1", "a1"}));
    EXPECT_EQ(v.tabs().size(), 2);
}

// The text export puts on the clipboard a title line and a blank line, then [ ] or [x] per task
// with subtasks indented four spaces. It uses whichever tab is shown when it runs.
TEST_F(TaskListViewTest, ExportsUseTheShownChecklistAndAFailureIsShownForAWhile) {
    const QUuid a = archive(QStringLiteral("Taxes"), {task("Receipts", true)});
    TaskListWindowView &v = open();
    f.tasks.setTasks({task("Mine", false, {sub("part", true)})});

    v.runExport(TaskExporter::Target::text);
    EXPECT_EQ(clipboard, "Focus Session\n\n[ ] Mine\n    [x] part\n");
    v.flow().selectTab(a);
    v.runExport(TaskExporter::Target::text);
    EXPECT_EQ(clipboard, "Taxes\n\n[x] Receipts\n");

    // The calendar file of the selected tab cannot be saved: the window says so for a while.
    v.runExport(TaskExporter::Target::reminders);
    EXPECT_TRUE(v.messageLabel()->isVisible());
    EXPECT_EQ(v.messageLabel()->text(), "The calendar tasks could not be saved. The disk is full.");
    // The failed save writes nothing and opens nothing. After messageSeconds on the scheduler, the
    // message hides.
    EXPECT_TRUE(files.files.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    f.scheduler.advance(TaskListWindowView::messageSeconds);
    EXPECT_FALSE(v.messageLabel()->isVisible());
}

TEST_F(TaskListViewTest, ASavedExportSaysWhereItWentAndShowsTheFileOnlyWhenAsked) {
    // Clearing failure lets the in-memory files accept saves. The notes export is named after the
    // session title, with an .md extension.
    files.failure.reset();
    TaskListWindowView &v = open();
    f.tasks.setTasks({task("Mine", false)});

    v.runExport(TaskExporter::Target::notes);
    const QString path = QStringLiteral("/documents/Focus Session.md");
    ASSERT_EQ(files.files.size(), 1);
    EXPECT_EQ(files.files.first().path, path);
    EXPECT_EQ(v.messageLabel()->text(), "Saved to " + path);
    EXPECT_TRUE(v.messageLabel()->isVisible());
    ASSERT_TRUE(v.showFileButton()->isVisible());
    // The show-file button only records the path with the file store when clicked.
    EXPECT_TRUE(files.shown.isEmpty()) << "nothing opens by itself";
    v.showFileButton()->click();
    EXPECT_EQ(files.shown, QStringList{path});

    // The message and its button stay a while, then both go.
    f.scheduler.advance(TaskListWindowView::messageSeconds);
    // A saved message lasts longer: past messageSeconds the button is still visible, and only
    // after savedMessageSeconds more do both hide.
    EXPECT_TRUE(v.showFileButton()->isVisible());
    f.scheduler.advance(TaskListWindowView::savedMessageSeconds);
    EXPECT_FALSE(v.messageLabel()->isVisible());
    EXPECT_FALSE(v.showFileButton()->isVisible());

    // A later failure carries no button.
    files.failure = QStringLiteral("The disk is full.");
    v.runExport(TaskExporter::Target::notes);
    EXPECT_EQ(v.messageLabel()->text(), "The note could not be saved. The disk is full.");
    EXPECT_FALSE(v.showFileButton()->isVisible());
}

// The tab is built with one model and then given another, so setModel must refresh both texts. A
// name short enough to fit, Mail, gets no tooltip; longer names get the whole name wrapped in qt
// tags, with markup escaped. The accessible name is always the raw name.
TEST(SessionTabNames, ATabThatCutsItsNameGivesItWholeAsTooltipAndAlwaysAsAccessibleName) {
    struct Case {
        const char *name;
        QString toolTip;
    };
    const Case cases[] = {
        {"Mail", QString()},
        {"Keyboard walk of the quick start", "<qt>Keyboard walk of the quick start</qt>"},
        // Outside text: markup in a name is shown as typed.
        {"<b>Write the quarterly report</b>", "<qt>&lt;b&gt;Write the quarterly report&lt;/b&gt;</qt>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionTab tab(SessionTab::Model{std::nullopt, QStringLiteral("Mail"), false, false, 0, false}, {});
        tab.setModel(SessionTab::Model{std::nullopt, QString::fromUtf8(c.name), true, false, 3, true});
        EXPECT_EQ(tab.toolTip(), c.toolTip);
        EXPECT_EQ(tab.accessibleName(), QString::fromUtf8(c.name));
    }
}

// With the same font and text as a plain QLineEdit, PaddedTextField's size hint is 24 by 16 pixels
// larger, and its caret uses the theme's cyan.
TEST(TextFieldBridges, PaddedFieldIsLargerAndFocusedCaretIsCyan) {
    QLineEdit plain;
    PaddedTextField padded;
    for (QLineEdit *field : {&plain, static_cast<QLineEdit *>(&padded)}) {
        field->setFont(theme::systemFont(14));
        field->setText(QStringLiteral("Some text"));
    }
    EXPECT_EQ(padded.sizeHint(), plain.sizeHint() + QSize(24, 16));
    EXPECT_EQ(padded.caretColor(), theme::cyanColor());
}

// Return submits even with the field empty, Tab submits only once there is text, and Escape never
// submits.
TEST(TextFieldBridges, FocusableFieldSubmitsReturnEvenWhenEmptyTabOnlyWithTextAndLeavesEscape) {
    FocusableTextField field(QStringLiteral("Add a task..."));
    QSignalSpy submitted(&field, &FocusableTextField::submitted);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 1);
    QTest::keyClick(&field, Qt::Key_Tab);
    EXPECT_EQ(submitted.count(), 1);
    field.setText(QStringLiteral("Pack"));
    QTest::keyClick(&field, Qt::Key_Tab);
    EXPECT_EQ(submitted.count(), 2);
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(submitted.count(), 2);
}

// Unlike FocusableTextField, a blank Return or Tab emits nothing and the text stays empty. Focus
// must not end up on the neighbouring line edit alone, and Escape emits cancelled once.
TEST(TextFieldBridges, SubtaskFieldSwallowsBlankSubmitsAndCancelsOnEscape) {
    QWidget window;
    auto *input = new SubtaskInputField(&window);
    auto *next = new QLineEdit(&window);
    window.show();
    QSignalSpy submitted(input, &SubtaskInputField::submitted);
    QSignalSpy cancelled(input, &SubtaskInputField::cancelled);
    input->field()->setFocus();
    QTest::keyClick(input->field(), Qt::Key_Return);
    QTest::keyClick(input->field(), Qt::Key_Tab);
    EXPECT_EQ(submitted.count(), 0);
    EXPECT_EQ(input->text(), "");
    EXPECT_FALSE(next->hasFocus() && !input->field()->hasFocus());
    QTest::keyClick(input->field(), Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(input->field()->placeholderText(), "Add subtask...");
}
