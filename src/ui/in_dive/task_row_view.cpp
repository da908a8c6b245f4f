/*
 * Shows one task as a widget: a painted main line with a chevron, completion toggle, wrapped
 * title, subtask caption, and add-subtask and delete buttons, and below it, when expanded, a
 * subtask area. The line is a plain child widget whose paint, mouse, focus and key events the row
 * handles through its own event filter. Every action goes to TaskListFlow; the flow's result
 * returns through setTask, which resyncs the subtask area and the line's height. The area keeps
 * one SubtaskRowView per subtask id, followed by either the new-subtask field or the "Add subtask"
 * button. Heights come from the title's wrapping at a given width, either from a live row
 * (heightForWidth) or from task data alone (heightFor).
 */
#include "ui/in_dive/task_row_view.h"

#include "ui/common/elided_label.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_image.h"
#include "ui/common/symbol_view.h"
#include "ui/in_dive/in_dive_colors.h"
#include "ui/in_dive/subtask_input_field.h"
#include "ui/in_dive/subtask_row_view.h"
#include "ui/in_dive/task_list_flow.h"
#include "ui/in_dive/task_row_metrics.h"
#include "ui/in_dive/wrapped_text.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace halvane {

using namespace in_dive_colors;

namespace {

using namespace task_row_metrics;

// The toggle takes the shared status size, so it sits where the archived row's status icon does.
constexpr int toggleSize = statusSize;
constexpr int addSize = 14;
constexpr int deleteSize = 12;
// The subtask area: indented to the toggle above, items 4 apart, 8 below.
constexpr QMargins areaMargins{34, 0, 12, 8};
constexpr int areaSpacing = 4;
// The "Add subtask" button: a 10-point plus and an 11-pixel text, 4 above and below.
constexpr int addButtonPadY = 4;
constexpr qreal addButtonSymbol = 10;
constexpr qreal addButtonText = 11;

QFont captionFont() {
    return theme::font(theme::TextStyle::caption);
}

// The main line's height around a title (or its edit field) of `titleHeight`, with the caption when it shows.
int lineHeightWith(const TaskItem &task, qreal titleHeight) {
    // Title plus, when shown, a 2-pixel gap and the caption line; the column never drops below the
    // toggle's height.
    qreal column = titleHeight;
    if (task_row::showsCaption(task))
        column += 2 + QFontMetricsF(captionFont()).height();
    // If theme::scaled leaves 20 as 20, a 17-high title without a caption gives max(17, 20) = 20,
    // plus 2 × 10 padding = 40.
    return qCeil(std::max<qreal>(column, theme::scaled(toggleSize))) + 2 * padY;
}

int addButtonHeight() {
    // The taller of the plus symbol and one line of 11-point text, with 4 above and 4 below.
    const int text = qCeil(QFontMetricsF(theme::systemFont(addButtonText)).height());
    return std::max(SymbolView::sideFor(addButtonSymbol), text) + 2 * addButtonPadY;
}

// The subtask area's height around items of these heights.
int areaHeight(const QList<int> &items) {
    int height = areaMargins.top() + areaMargins.bottom();
    for (int item : items)
        height += item;
    // The max keeps an empty list at just the 8 pixels of margins; items {24, 24, 22} give 8 + 70
    // + 2 × 4 = 86.
    return height + areaSpacing * std::max<int>(0, int(items.size()) - 1);
}

} // namespace

// Set as the line's accessible description, since the painted buttons have no widgets of their
// own.
const QString TaskRowView::keysDescription =
    QStringLiteral("Space ticks the task, Return edits its title, + adds a subtask, Delete removes the task");

TaskRowView::TaskRowView(TaskListFlow &flow, const TaskItem &task, QWidget *parent)
    : QWidget(parent), m_flow(flow), m_task(task), m_layout(new QVBoxLayout(this)), m_line(new QWidget),
      m_area(new QWidget), m_areaLayout(new QVBoxLayout(m_area)) {
    // The main line's height follows the title's wrapping at the row's width (set again on every resize).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_line->setMouseTracking(true);
    // One Tab stop per task, whose keys stand for its painted buttons (keysDescription).
    m_line->setFocusPolicy(Qt::TabFocus);
    m_line->setObjectName(QStringLiteral("taskLine"));
    m_line->setAccessibleName(task.title);
    m_line->setAccessibleDescription(keysDescription);
    m_line->installEventFilter(this);
    // Until the first resize gives the row its width, the line is sized as if 280 wide;
    // resizeEvent corrects it.
    m_line->setFixedHeight(lineHeight(280));
    m_layout->addWidget(m_line);
    m_areaLayout->setContentsMargins(areaMargins);
    m_areaLayout->setSpacing(areaSpacing);
    m_layout->addWidget(m_area);
    syncSubtaskArea();
}

void TaskRowView::setTask(const TaskItem &task) {
    // An equal task changes nothing, so the area isn't resynced and no relayout is asked for.
    if (task == m_task)
        return;
    m_task = task;
    m_line->setAccessibleName(task.title);
    syncSubtaskArea();
    // A row not yet laid out has width 0, so the 280 fallback keeps the title from being wrapped
    // at a negative width.
    m_line->setFixedHeight(lineHeight(width() > 0 ? width() : 280));
    updateGeometry();
    update();
    m_line->update();
}

// Geometry

qreal TaskRowView::titleWidth(int width) {
    // Whatever the line leaves after padding, chevron, toggle, add and delete buttons and four
    // gaps: at 320 wide, with theme::scaled leaving sizes unchanged, 320 − 24 − 12 − 20 − 14 − 12
    // − 40 = 198.
    return width - 2 * padX - chevronWidth - theme::scaled(toggleSize) - theme::scaled(addSize) -
           theme::scaled(deleteSize) - 4 * spacing;
}

int TaskRowView::lineHeight(int width) const {
    if (isEditingTitle())
        return lineHeightWith(m_task, m_titleEditor->sizeHint().height());
    return lineHeightWith(m_task, WrappedText::layout(m_task.title, titleFont(), titleWidth(width), 0).height());
}

// Works from the task alone, with no widget; it always counts the "Add subtask" button, since an
// open field only exists on a live row.
int TaskRowView::heightFor(const TaskItem &task, int width) {
    const int line = lineHeightWith(task, WrappedText::layout(task.title, titleFont(), titleWidth(width), 0).height());
    if (!task.isExpanded)
        return line;
    const int areaWidth = width - areaMargins.left() - areaMargins.right();
    QList<int> items;
    items.reserve(task.subtasks.size() + 1);
    for (const SubTask &subtask : task.subtasks)
        items << SubtaskRowView::heightFor(subtask, areaWidth);
    items << addButtonHeight();
    return line + areaHeight(items);
}

// Unlike heightFor, this asks live subtask rows, which may be mid-edit, and counts whichever of
// the field or the button is actually shown.
int TaskRowView::heightForWidth(int width) const {
    const int line = lineHeight(width);
    if (!m_task.isExpanded)
        return line;
    const int areaWidth = width - areaMargins.left() - areaMargins.right();
    QList<int> items;
    items.reserve(m_task.subtasks.size() + 1);
    for (const SubTask &subtask : m_task.subtasks) {
        const SubtaskRowView *row = m_subtaskRows.value(subtask.id);
        items << (row ? row->heightForWidth(areaWidth) : SubtaskRowView::heightFor(subtask, areaWidth));
    }
    if (m_input)
        items << m_input->sizeHint().height();
    else if (m_addButton)
        items << m_addButton->sizeHint().height();
    return line + areaHeight(items);
}

bool TaskRowView::isBusy() const {
    // A row counts as busy while its title or a subtask is being edited, a subtask is being typed,
    // or its maximum height has been capped.
    if (isEditingTitle() || m_isAddingSubtask || maximumHeight() < QWIDGETSIZE_MAX)
        return true;
    for (const SubtaskRowView *row : m_subtaskRows)
        if (row->isEditing())
            return true;
    return false;
}

QRect TaskRowView::chevronRect() const {
    // Taken from the line's current height, so the chevron stays centred as the title wraps onto
    // more lines.
    return task_row_metrics::chevronRect(m_line->height());
}

QRect TaskRowView::toggleRect() const {
    // After the chevron column and one gap, centred vertically on the line.
    return {padX + chevronWidth + spacing, (m_line->height() - theme::scaled(toggleSize)) / 2,
            theme::scaled(toggleSize), theme::scaled(toggleSize)};
}

QRect TaskRowView::titleRect() const {
    const int left = padX + chevronWidth + spacing + theme::scaled(toggleSize) + spacing;
    // Starts one gap after the toggle and spans the line's height minus padY above and below.
    return {left, padY, qRound(titleWidth(width())), m_line->height() - 2 * padY};
}

QRect TaskRowView::addSubtaskRect() const {
    // Hit areas are 4 larger than their icons; paintLine insets them by 2, and the −2 keeps the
    // icon itself a gap left of the delete button.
    return {width() - padX - theme::scaled(deleteSize) - spacing - theme::scaled(addSize) - 2,
            (m_line->height() - theme::scaled(addSize) - 4) / 2, theme::scaled(addSize) + 4,
            theme::scaled(addSize) + 4};
}

QRect TaskRowView::deleteRect() const {
    return {width() - padX - theme::scaled(deleteSize) - 2, (m_line->height() - theme::scaled(deleteSize) - 4) / 2,
            theme::scaled(deleteSize) + 4, theme::scaled(deleteSize) + 4};
}

QList<SubtaskRowView *> TaskRowView::subtaskRows() const {
    // Walks the task's subtasks rather than the hash, so rows come back in the task's order; ids
    // without a row are skipped.
    QList<SubtaskRowView *> rows;
    for (const SubTask &subtask : m_task.subtasks)
        if (SubtaskRowView *row = m_subtaskRows.value(subtask.id))
            rows << row;
    return rows;
}

// Painting

void TaskRowView::paintEvent(QPaintEvent *) {
    // Fills the whole row, line and subtask area alike, with one rounded 6% white background.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(theme::continuousRoundedRect(QRectF(rect()), 10), white(0.06));
}

// Runs from eventFilter on the line's paint event; every rect is measured against the line's
// current height.
void TaskRowView::paintLine(QPainter &p) {
    p.setRenderHint(QPainter::Antialiasing);
    if (task_row::showsChevron(m_task))
        paintChevron(p, chevronRect(), m_task.isExpanded);
    const QString symbol = task_row::completionSymbol(m_task);
    SymbolImage::paint(p, QRectF(toggleRect()), symbol, m_task.isCompleted ? done() : white(0.4));

    const QRect title = titleRect();
    const bool caption = task_row::showsCaption(m_task);
    const qreal captionHeight = caption ? 2 + QFontMetricsF(captionFont()).height() : 0;
    qreal top = 0;
    if (isEditingTitle()) {
        // While editing, the editor draws the title, and the caption goes just below it.
        top = m_titleEditor->geometry().bottom() + 1;
    } else {
        p.setFont(titleFont());
        const WrappedText text = WrappedText::layout(m_task.title, titleFont(), title.width(), 0);
        // Title and caption are centred as one block: on a 40-high line with a 17-high title and
        // no caption, y = 11.5.
        const qreal y = (m_line->height() - text.height() - captionHeight) / 2;
        text.paint(p, QPointF(title.left(), y), title.width(), white(m_task.isCompleted ? 0.4 : 1.0),
                   m_task.isCompleted, white(0.3));
        top = y + text.height();
    }
    if (caption) {
        p.setFont(captionFont());
        p.setPen(accent(0.7));
        p.drawText(QRectF(title.left(), top + 2, title.width(), captionHeight - 2), Qt::AlignLeft | Qt::AlignVCenter,
                   task_row::subtaskCaption(m_task));
    }
    SymbolImage::paint(p, QRectF(addSubtaskRect()).adjusted(2, 2, -2, -2), QStringLiteral("plus.circle"), white(0.3));
    SymbolImage::paint(p, QRectF(deleteRect()).adjusted(2, 2, -2, -2), QStringLiteral("trash"), white(0.3));
    if (m_ring.isShown(*m_line))
        FocusRing::paint(p, *m_line, QRectF(m_line->rect()), 10, false);
}

bool TaskRowView::showsFocusRing() const {
    return m_ring.isShown(*m_line);
}

bool TaskRowView::lineKey(QKeyEvent *event) {
    // "+" is Shift with "=" on many layouts, or the keypad's own.
    if (event->key() == Qt::Key_Plus && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        m_focusSubtaskInput = true;
        pressAddSubtask();
        return true;
    }
    // Any other modifier leaves the key alone, so combinations with Control and the like pass on.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Space:
        pressToggle();
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        pressDelete();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return is consumed even when already editing, so it never starts a second editor.
        if (!isEditingTitle()) {
            beginTitleEditing();
            m_titleEditor->setFocus(Qt::OtherFocusReason);
        }
        return true;
    default:
        return false;
    }
}

bool TaskRowView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_line) {
        // Paint and mouse events return true, so the line does nothing of its own; focus changes
        // only move the ring and still reach the line.
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter painter(m_line);
            paintLine(painter);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            lineMouse(event);
            return true;
        case QEvent::Leave:
            m_line->unsetCursor();
            break;
        case QEvent::FocusIn:
            m_ring.focusIn(static_cast<QFocusEvent *>(event));
            m_line->update();
            break;
        case QEvent::FocusOut:
            m_ring.focusOut(static_cast<QFocusEvent *>(event));
            m_line->update();
            break;
        case QEvent::KeyPress:
            if (lineKey(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        default:
            break;
        }
    }
    // In the editor only Return and Escape are taken over; every other key reaches the field.
    if (watched == m_titleEditor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitTitleEditing();
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancelTitleEditing();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TaskRowView::lineMouse(QEvent *event) {
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->position().toPoint();
    if (event->type() == QEvent::MouseMove) {
        // Only the add-subtask and delete buttons show the pointing hand.
        if (addSubtaskRect().contains(at) || deleteRect().contains(at))
            m_line->setCursor(Qt::PointingHandCursor);
        else
            m_line->unsetCursor();
        return;
    }
    if (mouse->button() != Qt::LeftButton)
        return;
    // The first press of a double-click has already been routed as a single press; the
    // double-click itself only starts editing.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (titleRect().contains(at) && !isEditingTitle())
            beginTitleEditing();
        return;
    }
    // The chevron is hit-tested only when shown; otherwise its area falls through, since the
    // toggle starts a gap later.
    if (task_row::showsChevron(m_task) && chevronRect().contains(at))
        pressChevron();
    else if (toggleRect().contains(at))
        pressToggle();
    else if (addSubtaskRect().contains(at))
        pressAddSubtask();
    else if (deleteRect().contains(at))
        pressDelete();
}

// Actions

void TaskRowView::pressChevron() {
    m_flow.toggleExpanded(m_task.id);
}

void TaskRowView::pressToggle() {
    m_flow.toggleTaskCompletion(m_task.id);
}

void TaskRowView::pressAddSubtask() {
    // The flag is set before expanding, so when the flow's change comes back through setTask,
    // syncSubtaskArea builds the field.
    m_isAddingSubtask = true;
    if (m_task.isExpanded)
        syncSubtaskArea();
    else
        m_flow.expand(m_task.id); // comes back through setTask
}

void TaskRowView::pressDelete() {
    m_flow.deleteTask(m_task.id);
}

// The button only exists in an expanded area, so the field can be built at once.
void TaskRowView::pressAddSubtaskButton() {
    m_isAddingSubtask = true;
    syncSubtaskArea();
}

// Both callers check that no editor is open. The editor is a child of the line, laid over the
// title rect, and m_editTitleText follows each user edit.
void TaskRowView::beginTitleEditing() {
    m_editTitleText = m_task.title;
    m_titleEditor = new QLineEdit(m_editTitleText, m_line);
    m_titleEditor->setFrame(false);
    m_titleEditor->setFont(titleFont());
    QPalette colors = m_titleEditor->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, white(1));
    m_titleEditor->setPalette(colors);
    m_titleEditor->installEventFilter(this);
    connect(m_titleEditor, &QLineEdit::textEdited, this, [this](const QString &text) { m_editTitleText = text; });
    m_line->setFixedHeight(lineHeight(width()));
    const QRect title = titleRect();
    m_titleEditor->setGeometry(title.left(), padY, title.width(), m_titleEditor->sizeHint().height());
    m_titleEditor->show();
    updateGeometry();
    m_line->update();
}

void TaskRowView::dropTitleEditor() {
    if (!m_titleEditor)
        return;
    // Deleted later: this may run inside the field's own key handling.
    m_titleEditor->removeEventFilter(this);
    m_titleEditor->hide();
    m_titleEditor->deleteLater();
    m_titleEditor = nullptr;
    m_line->setFixedHeight(lineHeight(width()));
    updateGeometry();
    m_line->update();
}

void TaskRowView::commitTitleEditing() {
    // Focus is read before the editor is hidden, which takes it away, and it is handed back to the
    // line so Tab order holds.
    const bool hadFocus = m_titleEditor && m_titleEditor->hasFocus();
    dropTitleEditor();
    if (hadFocus)
        m_line->setFocus(Qt::TabFocusReason);
    // The flow is told last, after the editor is gone, so a change that comes back through setTask
    // sizes a row that is no longer editing.
    m_flow.commitTaskTitle(m_task.id, m_editTitleText);
}

void TaskRowView::cancelTitleEditing() {
    // Nothing reaches the flow; the task's title stays as it was.
    m_editTitleText.clear();
    const bool hadFocus = m_titleEditor && m_titleEditor->hasFocus();
    dropTitleEditor();
    if (hadFocus)
        m_line->setFocus(Qt::TabFocusReason);
}

void TaskRowView::setNewSubtaskText(const QString &text) {
    m_newSubtaskText = text;
    if (m_input)
        m_input->setText(text);
}

void TaskRowView::submitNewSubtask() {
    // Only an entry the flow takes clears the text; a refused one stays in the field.
    if (m_flow.addSubtask(m_task.id, m_newSubtaskText))
        setNewSubtaskText(QString());
}

void TaskRowView::cancelNewSubtask() {
    // The field goes: the keyboard it held goes back to its task, not to whatever Qt picks next.
    const bool hadFocus = m_input && m_input->field()->hasFocus();
    m_isAddingSubtask = false;
    m_newSubtaskText.clear();
    m_focusSubtaskInput = false;
    syncSubtaskArea();
    if (hadFocus)
        m_line->setFocus(Qt::TabFocusReason);
}

// The subtask area follows the task: rows by id, then the field or the button.

void TaskRowView::syncSubtaskArea() {
    // Collapsing only hides the area: the rows and any open field are kept as they are.
    const bool shown = m_task.isExpanded;
    m_area->setVisible(shown);
    if (!shown) {
        updateGeometry();
        return;
    }
    QSet<QUuid> present;
    int index = 0;
    for (const SubTask &subtask : std::as_const(m_task.subtasks)) {
        present.insert(subtask.id);
        SubtaskRowView *row = m_subtaskRows.value(subtask.id);
        if (!row) {
            row = new SubtaskRowView(m_flow, m_task.id, subtask);
            m_subtaskRows.insert(subtask.id, row);
        } else {
            row->setSubtask(subtask);
        }
        // A row is moved only when its place differs: with layout [B, A, button] and subtasks [A,
        // B], A moves to 0 and B is then already at 1.
        if (m_areaLayout->indexOf(row) != index) {
            m_areaLayout->removeWidget(row);
            m_areaLayout->insertWidget(index, row);
        }
        ++index;
    }
    // Rows whose subtasks are gone are hidden now and left to the event loop to delete.
    for (auto it = m_subtaskRows.begin(); it != m_subtaskRows.end();) {
        if (!present.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = m_subtaskRows.erase(it);
        } else {
            ++it;
        }
    }

    if (m_isAddingSubtask) {
        // Deleting a null pointer does nothing, so this is safe to run when no button exists.
        delete m_addButton;
        m_addButton = nullptr;
        if (!m_input) {
            m_input = new SubtaskInputField;
            connect(m_input, &SubtaskInputField::textEdited, this, [this](const QString &t) { m_newSubtaskText = t; });
            connect(m_input, &SubtaskInputField::submitted, this, &TaskRowView::submitNewSubtask);
            connect(m_input, &SubtaskInputField::cancelled, this, &TaskRowView::cancelNewSubtask);
            // Added after the rows, so the field or button always ends the area.
            m_areaLayout->addWidget(m_input);
        }
        m_input->setText(m_newSubtaskText);
        // std::exchange uses the request once, so later resyncs don't pull focus back into the
        // field.
        if (std::exchange(m_focusSubtaskInput, false)) {
            m_input->show(); // the layout would show it only at the next turn
            m_input->setFocus(Qt::TabFocusReason);
        }
    } else {
        if (m_input) {
            m_input->hide();
            m_input->deleteLater();
            m_input = nullptr;
        }
        if (!m_addButton) {
            m_addButton = new PlainButton;
            // The "+" key on the line stands in for this button, so it takes no Tab stop of its
            // own.
            m_addButton->setFocusPolicy(Qt::NoFocus);
            auto *label = new QHBoxLayout(m_addButton);
            label->setContentsMargins(0, addButtonPadY, 0, addButtonPadY);
            label->setSpacing(6);
            auto *plus = new SymbolView(QStringLiteral("plus"), white(0.4), addButtonSymbol);
            auto *text = new ElidedLabel(QStringLiteral("Add subtask"));
            text->setFont(theme::systemFont(addButtonText));
            text->setColor(white(0.55));
            // Clicks pass through the symbol and text to the button beneath.
            plus->setAttribute(Qt::WA_TransparentForMouseEvents);
            text->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->addWidget(plus);
            label->addWidget(text);
            label->addStretch();
            connect(m_addButton, &QAbstractButton::clicked, this, &TaskRowView::pressAddSubtaskButton);
            m_areaLayout->addWidget(m_addButton);
        }
    }
    updateGeometry();
}

void TaskRowView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The title rewraps at the new width, so both the line's height and the editor's width follow
    // it.
    const int h = lineHeight(width());
    if (m_line->height() != h)
        m_line->setFixedHeight(h);
    if (m_titleEditor) {
        const QRect title = titleRect();
        m_titleEditor->setGeometry(title.left(), padY, title.width(), m_titleEditor->sizeHint().height());
    }
}

} // namespace halvane
