#pragma once

#include "session/task_item.h"

#include <QWidget>

namespace halvane {

// A task of an archived checklist, read-only: a status icon, the title, and its subtasks when unfolded. Every row
// starts folded, whatever the task had stored; only the chevron changes that.
class ArchivedTaskRowView final : public QWidget {
    Q_OBJECT

public:
    explicit ArchivedTaskRowView(const TaskItem &task, QWidget *parent = nullptr);

    const TaskItem &task() const { return m_task; }
    bool isExpanded() const { return m_isExpanded; }
    void toggleExpanded();
    // Built again for a task the user had unfolded (the list builds only the rows in view).
    void setExpanded(bool expanded);
    bool showsSubtasks() const { return m_isExpanded && !m_task.subtasks.isEmpty(); }
    QRect chevronRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The height of a row of `task`, folded or not, at `width`: what a built one takes.
    static int heightFor(const TaskItem &task, bool expanded, int width);

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    static int lineHeight(const TaskItem &task, int width);
    static qreal titleWidth(int width);
    static qreal subtaskTitleWidth(int width);

    TaskItem m_task;
    bool m_isExpanded = false;
};

} // namespace halvane
