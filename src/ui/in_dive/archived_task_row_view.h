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
    bool showsSubtasks() const { return m_isExpanded && !m_task.subtasks.isEmpty(); }
    QRect chevronRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int lineHeight(int width) const;
    qreal titleWidth(int width) const;
    qreal subtaskTitleWidth(int width) const;

    TaskItem m_task;
    bool m_isExpanded = false;
};

} // namespace halvane
