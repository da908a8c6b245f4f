#pragma once

#include "session/task_item.h"

#include <QWidget>

class QLineEdit;

namespace halvane {

class TaskListFlow;

// One subtask under an expanded task: its toggle, its title (double click edits it) and a delete button. It
// addresses its subtask by id, so after another row's deletion it never changes a different subtask.
class SubtaskRowView final : public QWidget {
    Q_OBJECT

public:
    SubtaskRowView(TaskListFlow &flow, const QUuid &taskId, const SubTask &subtask, QWidget *parent = nullptr);

    const SubTask &subtask() const { return m_subtask; }
    void setSubtask(const SubTask &subtask);

    bool isEditing() const { return m_editor != nullptr; }
    QString editText() const { return m_editText; }
    QLineEdit *editor() const { return m_editor; }
    void beginEditing();
    void commitEditing();
    void cancelEditing();

    QRect toggleRect() const;
    QRect titleRect() const;
    QRect deleteRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The height of a row of `subtask` at `width`, not editing: what a built one takes.
    static int heightFor(const SubTask &subtask, int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static qreal titleWidth(int width);
    static int heightWith(qreal titleHeight);
    void dropEditor();

    TaskListFlow &m_flow;
    QUuid m_taskId;
    SubTask m_subtask;
    QLineEdit *m_editor = nullptr;
    QString m_editText;
};

} // namespace halvane
