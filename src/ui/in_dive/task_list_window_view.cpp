/*
 * Builds the checklist panel (a header with a progress badge, export and close buttons; a tab
 * strip; a scrolling list with an empty state and two lazily built row columns, editable for the
 * current checklist and read-only for archived ones; and a bottom area with export messages, the
 * new-task field and the archived bar) and keeps it in step with a TaskListFlow. The flow holds
 * every rule and all state: the view forwards clicks and typing to it, and each `changed` signal
 * runs `sync`, which refreshes the header, tabs, rows and bottom area and then rebuilds the Tab
 * chain. Exports run through a TaskExporter whose file saving and messages are routed back into
 * this view, so a saved file is offered behind a button rather than shown at once. Callbacks that
 * can arrive late hold a weak copy of `m_alive` and do nothing once it has expired with the view.
 */
#include "ui/in_dive/task_list_window_view.h"

#include "session/dive_manager.h"
#include "session/session_task_storage.h"
#include "ui/common/choice_menu.h"
#include "ui/common/disabled_reason.h"
#include "ui/common/divider.h"
#include "ui/common/elided_label.h"
#include "ui/common/lazy_row_column.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/slim_scroll_bar.h"
#include "ui/common/symbol_image.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/in_dive/archived_task_row_view.h"
#include "ui/in_dive/focusable_text_field.h"
#include "ui/in_dive/in_dive_colors.h"
#include "ui/in_dive/in_dive_controls.h"
#include "ui/in_dive/session_tab.h"
#include "ui/in_dive/task_row_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace halvane {

using namespace in_dive_colors;

namespace {

// A horizontal line at 10 % white, used above and below the list.
QWidget *divider() {
    auto *line = new Divider(Qt::Horizontal);
    line->setColor(white(0.1));
    return line;
}

// An eliding label in the system font at the given pixel size and weight, normal weight unless one
// is given.
ElidedLabel *label(const QString &text, qreal pixelSize, const QColor &color, QFont::Weight weight = QFont::Normal) {
    auto *l = new ElidedLabel(text);
    l->setFont(theme::systemFont(pixelSize, weight));
    l->setColor(color);
    return l;
}

// Saves through the desktop's files but leaves showing a saved file to the user's click.
class OfferedChecklistFiles final : public ChecklistFiles {
public:
    // `m_files` is a reference, so the wrapped files must outlive this wrapper; `offer` receives
    // the path that `show` is asked for.
    OfferedChecklistFiles(ChecklistFiles &files, std::function<void(const QString &)> offer)
        : m_files(files), m_offer(std::move(offer)) {}
    // Saving passes straight through, so the result the exporter sees is the wrapped files' own.
    Saved save(Kind kind, const QString &title, const QByteArray &contents) override {
        return m_files.save(kind, title, contents);
    }
    // The path goes to `offer` instead of the wrapped `show`; the view's Show in Folder button
    // later calls the real `show` with it.
    void show(const QString &path) override { m_offer(path); }

private:
    ChecklistFiles &m_files;
    std::function<void(const QString &)> m_offer;
};

// A scroll area that shows only what it holds: no frame, no fill.
QScrollArea *clearScrollArea() {
    // Widget-resizable so the content follows the area's width; no focus so Tab skips the area and
    // lands on what it holds.
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    SlimScrollBar::install(area, SlimScrollBar::popoverLook);
    return area;
}

// A capsule button with a small symbol and a text in one colour, on that colour at 15 %.
PlainButton *capsuleButton(const QString &symbol, const QString &text, const QColor &color) {
    // The second card look uses the same colour at 25 %.
    auto *button = new PlainButton;
    button->setCapsule(true);
    button->setCardLook({theme::withAlpha(color, 0.15), Qt::transparent},
                        {theme::withAlpha(color, 0.25), Qt::transparent}, 0);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(4);
    auto *icon = new SymbolView(symbol, color, 10);
    auto *words = label(text, 11, color, QFont::Medium);
    // The icon and the text let clicks through, so presses always reach the button.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    words->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addWidget(words);
    return button;
}

} // namespace

// Steps run in order: size and appearance, the export plumbing, the widgets, the signal
// connections, then `appear` and a first `sync`. Only after that is `m_revealNewRows` set, so the
// rows present at opening appear at once.
TaskListWindowView::TaskListWindowView(Services services, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_onClose(std::move(onClose)),
      m_flow(m_services.engine, m_services.store) {
    // Larger at a larger text size; the controller keeps it within the screen.
    setFixedSize(theme::scaled(panelSize));
    theme::applyAppearance(this, theme::Appearance::dark);

    // Captured by the export callbacks below; it expires when `m_alive` is destroyed with the
    // view.
    std::weak_ptr<int> alive = m_alive;
    // A saved file is not shown at once: the message says where it went and offers a button that shows it.
    m_offeredFiles =
        std::make_unique<OfferedChecklistFiles>(m_services.exports.files, [this, alive](const QString &path) {
            if (!alive.expired())
                offerToShow(path);
        });
    // The clock, URL opener, scheme check and clipboard setter are taken as given; only the files,
    // which become the offering wrapper, and the message callback, which becomes `showMessage`,
    // are replaced.
    const TaskExporter::Environment &given = m_services.exports;
    TaskExporter::Environment exports{*m_offeredFiles,
                                      given.clock,
                                      given.openUrl,
                                      given.hasSchemeHandler,
                                      given.setClipboardText,
                                      [this, alive](const QString &message, bool isError) {
                                          if (!alive.expired())
                                              showMessage(message, isError);
                                      }};
    // Built after `m_offeredFiles`, because the environment refers to that wrapper by reference.
    m_exporter = std::make_unique<TaskExporter>(std::move(exports));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildTabStrip());
    column->addWidget(divider());
    // Only the list takes the panel's spare height; the header, the tab strip and the bottom area
    // keep their own.
    column->addWidget(buildList(), 1);
    column->addWidget(divider());
    column->addWidget(buildBottom());

    connect(&m_flow, &TaskListFlow::changed, this, &TaskListWindowView::sync);
    // The field is written only when it differs, so a user's edit, which already reached the flow
    // through `textEdited`, does not get reset by `setText` and lose its cursor. `syncBottom` then
    // updates the plus button.
    connect(&m_flow, &TaskListFlow::newTaskTextChanged, this, [this] {
        if (m_field->text() != m_flow.newTaskText())
            m_field->setText(m_flow.newTaskText());
        syncBottom();
    });
    // Ties the current checklist to the running dive before the first `sync` reads the flow.
    m_flow.appear();
    sync();
    // Rows that arrive after the window opened grow into place.
    m_revealNewRows = true;
}

// Cancels a pending message timer so it cannot fire into a destroyed view, and deletes tabs still
// held back from a drag; a QPointer that is already null gives a harmless `delete nullptr`.
TaskListWindowView::~TaskListWindowView() {
    if (m_messageTimer)
        m_services.scheduler.cancel(*m_messageTimer);
    for (const QPointer<SessionTab> &tab : std::as_const(m_retiredTabs))
        delete tab.data();
}

// Building

QWidget *TaskListWindowView::buildHeader() {
    // Two rows: the symbol, the name, the progress badge, export and close; below them the session
    // title beside an anchor symbol.
    auto *header = new QWidget;
    auto *rows = new QVBoxLayout(header);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(4);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(new SymbolView(QStringLiteral("checklist"), accent(), 15));
    first->addWidget(label(QStringLiteral("Tasks"), 15, white(1), QFont::DemiBold));

    // A capsule used only as the badge's background: it takes neither mouse nor focus, and `sync`
    // hides it when the progress text is empty.
    auto *badge = new PlainButton;
    badge->setCapsule(true);
    badge->setCardLook({accent(0.2), Qt::transparent}, 0);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setFocusPolicy(Qt::NoFocus);
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(7, 2, 7, 2);
    m_badgeText = label(QString(), 11, accent(), QFont::Medium);
    badgeRow->addWidget(m_badgeText);
    m_badge = badge;
    first->addWidget(m_badge);
    first->addStretch();

    // The button's inner symbol is kept so `sync` can dim it while export is disabled.
    m_export = in_dive_controls::symbolButton(QStringLiteral("square.and.arrow.up"), white(0.5), 14);
    m_export->setFixedWidth(24);
    m_exportSymbol = m_export->findChild<SymbolView *>(QStringLiteral("symbol"));
    m_export->setFocusPolicy(Qt::TabFocus);
    m_export->setAccessibleName(QStringLiteral("Export"));
    m_export->setObjectName(QStringLiteral("exportButton"));
    connect(m_export, &QAbstractButton::clicked, this, &TaskListWindowView::showExportMenu);
    first->addWidget(m_export);

    m_close = in_dive_controls::symbolButton(QStringLiteral("xmark.circle.fill"), white(0.5), 15);
    m_close->setFocusPolicy(Qt::TabFocus);
    m_close->setAccessibleName(QStringLiteral("Close"));
    // Without an `onClose` callback the close button does nothing.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    first->addWidget(m_close);
    rows->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    second->addWidget(new SymbolView(QStringLiteral("anchor"), white(0.5), 10));
    m_title = label(QString(), 11, white(0.5));
    second->addWidget(m_title, 1);
    rows->addLayout(second);
    return header;
}

// Filled at 3 % white; `syncTabs` hides the whole strip when the flow gives no tabs.
QWidget *TaskListWindowView::buildTabStrip() {
    m_tabStrip = new QWidget;
    m_tabStrip->setAutoFillBackground(true);
    QPalette colors = m_tabStrip->palette();
    colors.setColor(QPalette::Window, white(0.03));
    m_tabStrip->setPalette(colors);
    auto *outer = new QHBoxLayout(m_tabStrip);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *area = clearScrollArea();
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    m_tabLayout = new QHBoxLayout(content);
    m_tabLayout->setContentsMargins(12, 8, 12, 8);
    m_tabLayout->setSpacing(4);
    // This stretch stays last: `syncTabs` inserts tab widgets at positions 0 to n−1 ahead of it.
    m_tabLayout->addStretch();
    area->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on
    // The height is fixed once from the empty content's hint, so tabs added later never change the
    // strip's height.
    area->setFixedHeight(content->sizeHint().height() + 16);
    outer->addWidget(area);
    return m_tabStrip;
}

// The content holds the empty state, the current column, the archived column and a closing
// stretch; `syncRows` shows only one of the two columns at a time.
QWidget *TaskListWindowView::buildList() {
    m_list = clearScrollArea();
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    m_rowsLayout = new QVBoxLayout(content);
    m_rowsLayout->setContentsMargins(12, 12, 12, 12);
    m_rowsLayout->setSpacing(8);

    m_empty = new QWidget;
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 40, 0, 40);
    empty->setSpacing(12);
    m_emptySymbol = new SymbolView(QStringLiteral("checklist"), accent(0.5), 40);
    empty->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_emptyTitle = label(QString(), 13, white(0.6), QFont::Medium);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyTitle);
    m_emptySubtitle = label(QString(), 11, white(0.55));
    m_emptySubtitle->setAlignment(Qt::AlignCenter);
    m_emptySubtitle->setContentsMargins(20, 0, 20, 0);
    empty->addWidget(m_emptySubtitle);
    m_rowsLayout->addWidget(m_empty);
    // Before the first layout: the list's width inside its margins, the panel's height at most.
    const QSize panel = theme::scaled(panelSize);
    const QMargins margins = m_rowsLayout->contentsMargins();
    const QSize expected(panel.width() - margins.left() - margins.right(), panel.height());
    auto column = [this, expected](LazyRowColumn::Rows rows) {
        auto *column = new LazyRowColumn(std::move(rows));
        column->setSpacing(8);
        column->setExpectedSize(expected);
        return column;
    };
    // The current column builds a row, measures a task's height without building it, updates a
    // kept row in place with `setTask`, and asks a row whether it is busy; every callback reads
    // `m_currentTasks` by index, so that list must be assigned before the column is told about new
    // items.
    m_currentColumn =
        column({[this](int index) { return buildTaskRow(index); },
                [this](int index, int width) { return TaskRowView::heightFor(m_currentTasks.at(index), width); },
                [this](QWidget *row, int index) { static_cast<TaskRowView *>(row)->setTask(m_currentTasks.at(index)); },
                [](const QWidget *row) { return static_cast<const TaskRowView *>(row)->isBusy(); }});
    m_rowsLayout->addWidget(m_currentColumn);
    // Archived rows take no Tab stop: only the current rows change the chain.
    connect(m_currentColumn, &LazyRowColumn::rowsChanged, this, &TaskListWindowView::chainTabStops);
    // Archived rows are never updated in place: the column only builds and measures them. The
    // height depends on whether the row's index is in `m_unfolded`, so folding is kept by
    // position.
    m_archivedColumn =
        column({[this](int index) { return buildArchivedRow(index); },
                [this](int index, int width) {
                    return ArchivedTaskRowView::heightFor(m_archivedTasks.at(index), m_unfolded.contains(index), width);
                },
                {},
                {}});
    m_rowsLayout->addWidget(m_archivedColumn);
    m_rowsLayout->addStretch();
    m_list->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on
    return m_list;
}

// From top to bottom: the export message, the Show in Folder button, the new-task row and the
// archived bar; `syncBottom` shows at most one of the last two.
QWidget *TaskListWindowView::buildBottom() {
    m_bottom = new QWidget;
    auto *column = new QVBoxLayout(m_bottom);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    // Export results name files and folders: plain text, wrapped.
    m_message = new QLabel;
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(theme::systemFont(11));
    m_message->hide();
    column->addWidget(m_message);
    m_showFile = capsuleButton(QStringLiteral("folder"), QStringLiteral("Show in Folder"), accent());
    m_showFile->hide();
    // Calls the real files' `show`, not the offering wrapper; with no saved path the click does
    // nothing.
    connect(m_showFile, &QAbstractButton::clicked, this, [this] {
        if (!m_savedPath.isEmpty())
            m_services.exports.files.show(m_savedPath);
    });
    column->addWidget(m_showFile, 0, Qt::AlignLeft);

    m_newTaskRow = new QWidget;
    auto *row = new QHBoxLayout(m_newTaskRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_field = new FocusableTextField(QStringLiteral("Add a task..."));
    // Reached by Tab too (Tab inside it adds a typed task, or moves on; Shift+Tab goes back up to the rows).
    m_field->setFocusPolicy(Qt::StrongFocus);
    m_field->setObjectName(QStringLiteral("newTaskField"));
    // `textEdited` fires only for the user's own edits, never for `setText`, so the flow and the
    // field do not echo each other.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { m_flow.setNewTaskText(text); });
    // Return in the field and the plus button both go to `addTask`, which decides what a blank
    // entry does.
    connect(m_field, &FocusableTextField::submitted, this, [this] { m_flow.addTask(); });
    row->addWidget(m_field, 1);
    m_add = in_dive_controls::symbolButton(QStringLiteral("plus.circle.fill"), white(0.3), 24);
    m_addSymbol = m_add->findChild<SymbolView *>(QStringLiteral("symbol"));
    m_add->setFocusPolicy(Qt::TabFocus);
    m_add->setAccessibleName(QStringLiteral("Add"));
    connect(m_add, &QAbstractButton::clicked, this, [this] { m_flow.addTask(); });
    row->addWidget(m_add);
    column->addWidget(m_newTaskRow);

    m_archivedBar = new QWidget;
    auto *bar = new QVBoxLayout(m_archivedBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(10);
    auto *info = new QHBoxLayout;
    info->setSpacing(8);
    info->addWidget(new SymbolView(QStringLiteral("archivebox"), white(0.4), 13));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(QStringLiteral("Archived Session"), 11, white(0.6), QFont::Medium));
    m_archivedDate = label(QString(), 11, white(0.55));
    texts->addWidget(m_archivedDate);
    info->addLayout(texts, 1);
    bar->addLayout(info);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_merge = capsuleButton(QStringLiteral("arrow.right.doc.on.clipboard"), QStringLiteral("Merge to Current"),
                            named(theme::SystemColor::orange));
    connect(m_merge, &QAbstractButton::clicked, this, [this] { m_flow.mergeToCurrent(); });
    buttons->addWidget(m_merge);
    buttons->addStretch();
    m_back = capsuleButton(QStringLiteral("arrow.left"), QStringLiteral("Back"), accent());
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_flow.back(); });
    buttons->addWidget(m_back);
    bar->addLayout(buttons);
    column->addWidget(m_archivedBar);
    return m_bottom;
}

// Showing the flow's state

void TaskListWindowView::sync() {
    // Reads everything from the flow; the badge is hidden whenever the progress text is empty.
    m_title->setText(m_flow.sessionTitle());
    const QString progress = m_flow.progressText();
    m_badgeText->setText(progress);
    m_badge->setVisible(!progress.isEmpty());
    const bool canExport = m_flow.exportEnabled();
    // While disabled, the export button says why, and its symbol drops to 0.5 × 0.3 = 0.15 white.
    setEnabledOrSayWhy(m_export, canExport, QStringLiteral("Add a task to export this checklist"));
    m_exportSymbol->setColor(white(canExport ? 0.5 : 0.5 * 0.3));
    // Tabs and rows are synced before the Tab chain is built, because the chain reads `m_tabs` and
    // the built rows.
    syncTabs();
    syncRows();
    syncBottom();
    chainTabStops();
}

// Stops in visual order: export, close, each tab, the title line of each built current row, then
// the Show in Folder button, the field, plus, merge and back.
void TaskListWindowView::chainTabStops() {
    // Rows are built after the header and the bottom: Tab follows the window from top to bottom instead.
    QList<QWidget *> stops{m_export, m_close};
    for (SessionTab *tab : std::as_const(m_tabs))
        stops << tab;
    for (TaskRowView *row : taskRows())
        stops << row->line();
    stops << m_showFile << m_field << m_add << m_merge << m_back;
    chainTabOrder(stops);
}

// Checks visibility relative to the view, so the answer holds while the window itself is not on
// screen.
QString TaskListWindowView::progressBadgeText() const {
    return m_badge->isVisibleTo(this) ? m_badgeText->text() : QString();
}

// Runs after each tab sync and at the end of every drag; tabs retired during a drag stay hidden
// and alive until this runs outside one.
void TaskListWindowView::retireTabs() {
    // A tab that goes away during a drag may be the drag's source: it is only hidden until the drag is over.
    if (SessionTab::isDragging())
        return;
    for (const QPointer<SessionTab> &tab : std::as_const(m_retiredTabs))
        if (tab)
            tab->deleteLater();
    m_retiredTabs.clear();
}

// Tab widgets are matched to the flow's tabs by session id, where none means the current tab, so a
// widget survives reordering and renaming and only its model changes.
void TaskListWindowView::syncTabs() {
    const QList<TaskListFlow::Tab> wanted = m_flow.tabs();
    m_tabStrip->setVisible(!wanted.isEmpty());
    QList<SessionTab *> kept;
    for (int i = 0; i < wanted.size(); ++i) {
        const TaskListFlow::Tab &tab = wanted.at(i);
        const SessionTab::Model model{tab.sessionId, tab.name,      tab.isSelected,
                                      tab.isCurrent, tab.taskCount, tab.closable};
        SessionTab *widget = nullptr;
        for (SessionTab *existing : std::as_const(m_tabs))
            if (existing->model().sessionId == tab.sessionId)
                widget = existing;
        if (widget) {
            widget->setModel(model);
        } else {
            // The callbacks capture the session id, not the position, so a tab that later moves
            // still selects, closes and takes drops for its own session.
            const std::optional<QUuid> id = tab.sessionId;
            SessionTab::Actions actions;
            actions.onSelect = [this, id] { m_flow.selectTab(id); };
            // Only archived tabs get a close action; the current tab has no id and no close.
            if (id)
                actions.onClose = [this, id] { m_flow.closeTab(*id); };
            actions.onDrop = [this, id](const QStringList &items, bool fromOwnTab) {
                return m_flow.dropOnTab(id, items, fromOwnTab);
            };
            widget = new SessionTab(model, actions);
            connect(widget, &SessionTab::dragEnded, this, &TaskListWindowView::retireTabs);
        }
        // A widget is moved only when it sits at the wrong position, so an unchanged strip is not
        // laid out again.
        if (m_tabLayout->indexOf(widget) != i) {
            m_tabLayout->removeWidget(widget);
            m_tabLayout->insertWidget(i, widget);
        }
        widget->show();
        kept << widget;
    }
    // Widgets whose tab is gone leave the layout and are hidden, then handed to `retireTabs`
    // rather than deleted here.
    for (SessionTab *old : std::as_const(m_tabs)) {
        if (!kept.contains(old)) {
            m_tabLayout->removeWidget(old);
            old->hide();
            m_retiredTabs << old;
        }
    }
    m_tabs = kept;
    retireTabs();
}

// The empty state's texts are always updated but shown only for an empty list; the current column
// is shown exactly when the current checklist is selected.
void TaskListWindowView::syncRows() {
    const QList<TaskItem> tasks = m_flow.displayedTasks();
    const bool editable = m_flow.isCurrentSelected();
    const TaskListFlow::EmptyState empty = m_flow.emptyState();
    m_emptySymbol->setSymbol(empty.symbol);
    m_emptyTitle->setText(empty.title);
    m_emptySubtitle->setText(empty.subtitle);
    m_empty->setVisible(tasks.isEmpty());
    m_currentColumn->setVisible(editable);
    m_archivedColumn->setVisible(!editable);

    if (editable) {
        syncCurrentRows(tasks);
        // Going back to the current checklist drops the archived rows and their folding, so the
        // next archived view starts folded.
        if (m_archivedFor) {
            m_archivedColumn->resetItems({});
            m_archivedFor.reset();
            m_archivedTasks.clear();
            m_unfolded.clear();
        }
    } else {
        syncArchivedRows(tasks);
    }
}

void TaskListWindowView::syncCurrentRows(const QList<TaskItem> &tasks) {
    // Implicitly shared lists with the same data pointer and size are the same list, so a
    // `changed` signal that left the tasks alone costs nothing here.
    if (tasks.constData() == m_currentTasks.constData() && tasks.size() == m_currentTasks.size())
        return;
    // Rows are kept by task id, so a row keeps its fields open while the store changes around it. Only a single new
    // task (one just typed) grows into place: a merged or restored list appears at once.
    QHash<QUuid, const TaskItem *> before;
    before.reserve(m_currentTasks.size());
    for (const TaskItem &task : std::as_const(m_currentTasks))
        before.insert(task.id, &task);
    QList<QUuid> keys;
    keys.reserve(tasks.size());
    QSet<QUuid> changed;
    qsizetype fresh = 0;
    QUuid freshId;
    // For example, typing one task gives `fresh` 1 and that row grows in, while merging three
    // archived tasks gives `fresh` 3 and none of them animates; tasks whose content differs are
    // passed as changed so their rows update in place.
    for (const TaskItem &task : tasks) {
        keys << task.id;
        const TaskItem *was = before.value(task.id);
        if (!was) {
            ++fresh;
            freshId = task.id;
        } else if (!(*was == task)) {
            changed.insert(task.id);
        }
    }
    // A task deleted from the keyboard hands the focus to the row that takes its place (or the new-task field).
    int keyboardRow = -1;
    QUuid keyboardTask;
    // Notes which row shows the keyboard focus ring before `setItems` can remove it.
    for (QWidget *built : m_currentColumn->builtRows()) {
        const auto *row = static_cast<TaskRowView *>(built);
        if (row->showsFocusRing()) {
            keyboardRow = m_currentColumn->indexOfRow(row);
            keyboardTask = row->task().id;
            break;
        }
    }

    m_currentTasks = tasks;
    // `m_revealTask` is set only for the duration of `setItems`, so `buildTaskRow` animates only a
    // row built during that call.
    if (m_revealNewRows && fresh == 1)
        m_revealTask = freshId;
    m_currentColumn->setItems(keys, changed);
    m_revealTask.reset();

    // When the focused task is gone, focus moves to the row at the same index, or to the last one,
    // e.g. deleting the third of three focuses index min(2, 1) = 1; with no tasks left it goes to
    // the new-task field.
    if (keyboardRow >= 0 && !keys.contains(keyboardTask)) {
        if (tasks.isEmpty()) {
            m_field->setFocus(Qt::TabFocusReason);
        } else if (auto *row = static_cast<TaskRowView *>(
                       m_currentColumn->showItem(std::min<int>(keyboardRow, int(tasks.size()) - 1)))) {
            row->line()->setFocus(Qt::TabFocusReason);
        }
    }
}

QWidget *TaskListWindowView::buildTaskRow(int index) {
    const TaskItem &task = m_currentTasks.at(index);
    // The row gets the flow so its own edits go to the flow by task id.
    auto *row = new TaskRowView(m_flow, task);
    if (m_revealTask == task.id)
        reveal(row);
    return row;
}

void TaskListWindowView::syncArchivedRows(const QList<TaskItem> &tasks) {
    // Read-only rows start folded whenever another checklist, or another state of it, is shown.
    const std::optional<QUuid> shown =
        m_flow.selectedSession().has_value() ? std::optional(m_flow.selectedSession()->id) : std::optional(QUuid());
    // The same session with the same tasks keeps the rows and whatever the user has unfolded.
    if (shown == m_archivedFor && tasks == m_archivedTasks)
        return;
    m_archivedFor = shown;
    m_archivedTasks = tasks;
    m_unfolded.clear();
    QList<QUuid> keys;
    keys.reserve(tasks.size());
    for (const TaskItem &task : tasks)
        keys << task.id;
    // Rebuilds the column from scratch, which matches clearing `m_unfolded` just above.
    m_archivedColumn->resetItems(keys);
}

QWidget *TaskListWindowView::buildArchivedRow(int index) {
    auto *row = new ArchivedTaskRowView(m_archivedTasks.at(index));
    // The captured index stays valid because any change of the archived list rebuilds every row
    // and clears `m_unfolded`.
    row->setExpanded(m_unfolded.contains(index));
    connect(row, &ArchivedTaskRowView::expandedChanged, this, [this, index](bool expanded) {
        if (expanded)
            m_unfolded.insert(index);
        else
            m_unfolded.remove(index);
    });
    return row;
}

// The row starts with a maximum height of 0 and grows to its size hint over `rowSeconds`; at the
// end the cap is lifted so the row can grow later. The guard stops both steps if the row is
// deleted mid-animation.
void TaskListWindowView::reveal(QWidget *row) {
    const int height = row->sizeHint().height();
    row->setMaximumHeight(0);
    QPointer<QWidget> guard(row);
    Motion::animateValue(
        row, 0, height, MotionCurve::easeOut(rowSeconds),
        [guard](qreal h) {
            if (guard)
                guard->setMaximumHeight(qRound(h));
        },
        0,
        [guard] {
            if (guard)
                guard->setMaximumHeight(QWIDGETSIZE_MAX);
        });
}

// The bottom area stays visible for a message or a Show in Folder offer even when the flow wants
// no bottom area; `isVisibleTo(m_bottom)` reads the children's own visibility while `m_bottom`
// itself is hidden.
void TaskListWindowView::syncBottom() {
    const TaskListFlow::BottomArea area = m_flow.bottomArea();
    m_newTaskRow->setVisible(area == TaskListFlow::BottomArea::newTaskRow);
    m_archivedBar->setVisible(area == TaskListFlow::BottomArea::archivedBar);
    if (area == TaskListFlow::BottomArea::archivedBar)
        m_archivedDate->setText(m_flow.archivedDateText());
    const bool canAdd = m_flow.canPressAdd();
    setEnabledOrSayWhy(m_add, canAdd, QStringLiteral("Type a task first"));
    m_add->setCursor(canAdd ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The plus symbol takes the accent colour only when something is typed, blanks included.
    m_addSymbol->setColor(canAdd ? accent() : white(0.3));
    m_bottom->setVisible(area != TaskListFlow::BottomArea::empty || m_message->isVisibleTo(m_bottom) ||
                         m_showFile->isVisibleTo(m_bottom));
}

QList<SessionTab *> TaskListWindowView::tabs() const {
    return m_tabs;
}

// Empty while an archived checklist is shown; otherwise only the rows the lazy column has built,
// not one per task.
QList<TaskRowView *> TaskListWindowView::taskRows() const {
    QList<TaskRowView *> rows;
    if (m_currentColumn->isHidden())
        return rows;
    for (QWidget *row : m_currentColumn->builtRows())
        rows << static_cast<TaskRowView *>(row);
    return rows;
}

// The rows built so far, whether or not the archived column is shown.
QList<ArchivedTaskRowView *> TaskListWindowView::archivedRows() const {
    QList<ArchivedTaskRowView *> rows;
    for (QWidget *row : m_archivedColumn->builtRows())
        rows << static_cast<ArchivedTaskRowView *>(row);
    return rows;
}

QString TaskListWindowView::emptyTitle() const {
    return m_empty->isVisibleTo(this) ? m_emptyTitle->text() : QString();
}

// Exports

void TaskListWindowView::runExport(TaskExporter::Target target) {
    // Guards against a menu choice made when there is nothing to export.
    if (!m_flow.exportEnabled())
        return;
    m_exporter->run(target, m_flow.sessionTitle(), m_flow.displayedTasks());
}

void TaskListWindowView::showExportMenu() {
    QMenu menu(this);
    ChoiceMenu::takeLookOf(&menu, this);
    for (const TaskExporter::Entry &entry : m_exporter->entries()) {
        // A separator goes before each text entry.
        if (entry.target == TaskExporter::Target::text)
            menu.addSeparator();
        const TaskExporter::Target target = entry.target;
        menu.addAction(SymbolImage::icon(entry.symbol, theme::primary(&menu), 32), entry.label, this,
                       [this, target] { runExport(target); });
    }
    // The menu opens 4 px below the export button with its right edge on the button's right edge;
    // `exec` waits until it closes.
    menu.exec(m_export->mapToGlobal(QPoint(m_export->width() - menu.sizeHint().width(), m_export->height() + 4)));
}

// Drops any offered path and hides its button, so each new message replaces an earlier Show in
// Folder offer; errors are orange, other messages 60 % white. The tooltip repeats the text in case
// it is cut off.
void TaskListWindowView::showMessage(const QString &text, bool isError) {
    m_message->setText(text);
    theme::setTextColor(m_message, isError ? named(theme::SystemColor::orange) : white(0.6));
    m_message->setToolTip(text);
    m_message->show();
    m_savedPath.clear();
    m_showFile->hide();
    m_bottom->show();
    hideMessageLater(messageSeconds);
}

// Keeps the message on screen and restarts its timer with the longer `savedMessageSeconds`.
void TaskListWindowView::offerToShow(const QString &path) {
    m_savedPath = path;
    m_showFile->show();
    m_bottom->show();
    hideMessageLater(savedMessageSeconds);
}

// Only the latest timer counts: an earlier one is cancelled first. When it fires, the message, the
// button and the path go, and `syncBottom` may hide the bottom area again.
void TaskListWindowView::hideMessageLater(double seconds) {
    if (m_messageTimer)
        m_services.scheduler.cancel(*m_messageTimer);
    std::weak_ptr<int> alive = m_alive;
    m_messageTimer = m_services.scheduler.after(seconds, [this, alive] {
        if (alive.expired())
            return;
        m_messageTimer.reset();
        m_message->hide();
        m_showFile->hide();
        m_savedPath.clear();
        syncBottom();
    });
}

} // namespace halvane
