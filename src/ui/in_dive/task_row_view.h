#pragma once

#include "session/task_item.h"
#include "ui/common/focus_ring.h"

#include <QHash>
#include <QWidget>

class QKeyEvent;
class QLineEdit;
class QVBoxLayout;

namespace halvane {

class PlainButton;
class SubtaskInputField;
class SubtaskRowView;
class TaskListFlow;

// One task of the current checklist: expand chevron, completion toggle, title (double click edits it), the
// subtask count while folded, add-subtask and delete buttons, and while expanded its subtasks with the field or
// button that adds another. Every edit goes to the flow by the task's id. The main line is painted; only the edit
// fields and the subtask area are widgets.
class TaskRowView final : public QWidget {
    Q_OBJECT

public:
    TaskRowView(TaskListFlow &flow, const TaskItem &task, QWidget *parent = nullptr);

    const TaskItem &task() const { return m_task; }
    // The store changed: show the task as it is now; the row's own editing state stays.
    void setTask(const TaskItem &task);

    // View-local state.
    bool isAddingSubtask() const { return m_isAddingSubtask; }
    QString newSubtaskText() const { return m_newSubtaskText; }
    bool isEditingTitle() const { return m_titleEditor != nullptr; }
    QString editTitleText() const { return m_editTitleText; }

    // The actions of the row's controls, as a click runs them.
    void pressChevron();
    void pressToggle();
    void pressAddSubtask();
    void pressDelete();
    void pressAddSubtaskButton();
    void beginTitleEditing();
    void commitTitleEditing();
    void cancelTitleEditing();
    void setNewSubtaskText(const QString &text);
    void submitNewSubtask();
    void cancelNewSubtask();

    // Where the painted controls are, in the row's coordinates.
    QRect chevronRect() const;
    QRect toggleRect() const;
    QRect titleRect() const;
    QRect addSubtaskRect() const;
    QRect deleteRect() const;
    bool showsSubtaskArea() const { return m_task.isExpanded; }
    QList<SubtaskRowView *> subtaskRows() const;
    SubtaskInputField *subtaskInput() const { return m_input; }
    PlainButton *addSubtaskButton() const { return m_addButton; }
    QLineEdit *titleEditor() const { return m_titleEditor; }
    // What the keys on the main line do, as its accessible description says.
    static const QString keysDescription;
    // The row's Tab stop (its main line) and whether it shows the focus ring.
    QWidget *line() const { return m_line; }
    bool showsFocusRing() const;
    // The row holds state of its own that building it anew would lose: a title or subtask being edited, the
    // new-subtask field open, or its entrance still growing.
    bool isBusy() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The height of a newly built row of `task` at `width`, from its texts alone.
    static int heightFor(const TaskItem &task, int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int lineHeight(int width) const;
    static qreal titleWidth(int width);
    void paintLine(QPainter &painter);
    void lineMouse(QEvent *event);
    bool lineKey(QKeyEvent *event);
    void syncSubtaskArea();
    void dropTitleEditor();

    TaskListFlow &m_flow;
    TaskItem m_task;
    bool m_isAddingSubtask = false;
    // "+" pressed on the line: the new-subtask field takes the keyboard once it is built.
    bool m_focusSubtaskInput = false;
    QString m_newSubtaskText;
    QString m_editTitleText;
    QLineEdit *m_titleEditor = nullptr;

    QVBoxLayout *m_layout;
    QWidget *m_line;
    QWidget *m_area;
    QVBoxLayout *m_areaLayout;
    QHash<QUuid, SubtaskRowView *> m_subtaskRows;
    SubtaskInputField *m_input = nullptr;
    PlainButton *m_addButton = nullptr;
    FocusRing m_ring;
};

} // namespace halvane
