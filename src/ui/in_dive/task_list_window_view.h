#pragma once

#include "platform/scheduler.h"
#include "ui/in_dive/task_exporter.h"
#include "ui/in_dive/task_list_flow.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollArea;
class QStackedWidget;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace halvane {

class ArchivedTaskRowView;
class DiveManager;
class ElidedLabel;
class FocusableTextField;
class LazyRowColumn;
class PlainButton;
class SessionTab;
class SessionTaskStorage;
class SymbolView;
class TaskRowView;

// The checklist window's content: header with title, progress badge, export menu and close button; the tabs of the
// current and archived checklists; the rows; and at the foot the new-task field or the archived checklist's bar.
// Its rules live in TaskListFlow; this view shows the flow's state and forwards clicks.
class TaskListWindowView final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        DiveManager &engine;
        SessionTaskStorage &store;
        Scheduler &scheduler;
        // What the exports need; `tellUser` is filled in by the view.
        TaskExporter::Environment exports;
    };

    TaskListWindowView(Services services, std::function<void()> onClose, QWidget *parent = nullptr);
    ~TaskListWindowView() override;

    static constexpr QSize panelSize{320, 450};
    static constexpr double messageSeconds = 6.0;
    // A saved file's message stays longer: it carries the button that shows the file.
    static constexpr double savedMessageSeconds = 20.0;
    // Checklist changes run in short ease-outs.
    static constexpr double rowSeconds = 0.2;

    TaskListFlow &flow() { return m_flow; }
    TaskExporter &exporter() { return *m_exporter; }
    void runExport(TaskExporter::Target target);

    // What is on screen, for tests and the gallery.
    ElidedLabel *titleLabel() const { return m_title; }
    QWidget *progressBadge() const { return m_badge; }
    QString progressBadgeText() const;
    PlainButton *exportButton() const { return m_export; }
    PlainButton *closeButton() const { return m_close; }
    QWidget *tabStrip() const { return m_tabStrip; }
    QList<SessionTab *> tabs() const;
    QList<TaskRowView *> taskRows() const;
    QList<ArchivedTaskRowView *> archivedRows() const;
    QWidget *emptyState() const { return m_empty; }
    QString emptyTitle() const;
    FocusableTextField *newTaskField() const { return m_field; }
    PlainButton *addButton() const { return m_add; }
    QWidget *newTaskRow() const { return m_newTaskRow; }
    QWidget *archivedBar() const { return m_archivedBar; }
    PlainButton *mergeButton() const { return m_merge; }
    PlainButton *backButton() const { return m_back; }
    ElidedLabel *archivedDateLabel() const { return m_archivedDate; }
    QLabel *messageLabel() const { return m_message; }
    // "Show in Folder" under the message of a saved export.
    PlainButton *showFileButton() const { return m_showFile; }
    QScrollArea *listArea() const { return m_list; }
    // The columns of the current checklist's rows and of an archived one's: only the rows in view are built.
    LazyRowColumn *currentColumn() const { return m_currentColumn; }
    LazyRowColumn *archivedColumn() const { return m_archivedColumn; }

    // Shows what became of an export for a few seconds.
    void showMessage(const QString &text, bool isError);
    // Under the message of a saved export: "Show in Folder" for `path`, and the message stays longer.
    void offerToShow(const QString &path);

private:
    QWidget *buildHeader();
    QWidget *buildTabStrip();
    QWidget *buildList();
    QWidget *buildBottom();
    void sync();
    void syncTabs();
    void syncRows();
    void chainTabStops();
    void syncCurrentRows(const QList<TaskItem> &tasks);
    void syncArchivedRows(const QList<TaskItem> &tasks);
    QWidget *buildTaskRow(int index);
    QWidget *buildArchivedRow(int index);
    void syncBottom();
    void showExportMenu();
    void retireTabs();
    void reveal(QWidget *row);
    void hideMessageLater(double seconds);

    Services m_services;
    std::function<void()> m_onClose;
    TaskListFlow m_flow;
    // Outlives the exporter that saves through it.
    std::unique_ptr<ChecklistFiles> m_offeredFiles;
    std::unique_ptr<TaskExporter> m_exporter;
    std::optional<Scheduler::TaskId> m_messageTimer;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_revealNewRows = false;

    ElidedLabel *m_title = nullptr;
    QWidget *m_badge = nullptr;
    ElidedLabel *m_badgeText = nullptr;
    PlainButton *m_export = nullptr;
    SymbolView *m_exportSymbol = nullptr;
    PlainButton *m_close = nullptr;

    QWidget *m_tabStrip = nullptr;
    QHBoxLayout *m_tabLayout = nullptr;
    QList<SessionTab *> m_tabs;
    QList<QPointer<SessionTab>> m_retiredTabs;

    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    // The current checklist's rows and an archived one's rows live in columns of their own, so that looking at an
    // archived checklist hides the current rows (a title being edited among them) instead of tearing them down.
    LazyRowColumn *m_currentColumn = nullptr;
    QList<TaskItem> m_currentTasks;
    // The one task just typed grows into place when its row is built.
    std::optional<QUuid> m_revealTask;
    LazyRowColumn *m_archivedColumn = nullptr;
    std::optional<QUuid> m_archivedFor;
    QList<TaskItem> m_archivedTasks;
    // The archived rows the user unfolded, by position: they stay unfolded when scrolled away and back.
    QSet<int> m_unfolded;
    QWidget *m_empty = nullptr;
    SymbolView *m_emptySymbol = nullptr;
    ElidedLabel *m_emptyTitle = nullptr;
    ElidedLabel *m_emptySubtitle = nullptr;

    QWidget *m_bottom = nullptr;
    QLabel *m_message = nullptr;
    PlainButton *m_showFile = nullptr;
    QString m_savedPath;
    QWidget *m_newTaskRow = nullptr;
    FocusableTextField *m_field = nullptr;
    PlainButton *m_add = nullptr;
    SymbolView *m_addSymbol = nullptr;
    QWidget *m_archivedBar = nullptr;
    ElidedLabel *m_archivedDate = nullptr;
    PlainButton *m_merge = nullptr;
    PlainButton *m_back = nullptr;
};

} // namespace halvane
