/*
 * Draws one subtask row and sends its clicks to TaskListFlow by task and subtask id. The row
 * paints a toggle, a wrapped title and a delete glyph, and reports a height that depends on its
 * width. While an editor is open, the row's height comes from the editor's size hint and the
 * editor sits over the title area. A committed title goes to the flow, and the store's change then
 * reaches this row through setSubtask.
 */
#include "ui/in_dive/subtask_row_view.h"

#include "ui/common/motion.h"
#include "ui/common/symbol_image.h"
#include "ui/in_dive/in_dive_colors.h"
#include "ui/in_dive/task_list_flow.h"
#include "ui/in_dive/wrapped_text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace halvane {

using namespace in_dive_colors;

namespace {

// Unscaled pixel sizes; only the toggle and delete glyph sizes pass through theme::scaled.
constexpr int padX = 8;
constexpr int padY = 5;
constexpr int spacing = 8;
constexpr int toggleSize = 14;
constexpr int deleteSize = 9;

QFont titleFont() {
    return theme::systemFont(12);
}

} // namespace

SubtaskRowView::SubtaskRowView(TaskListFlow &flow, const QUuid &taskId, const SubTask &subtask, QWidget *parent)
    : QWidget(parent), m_flow(flow), m_taskId(taskId), m_subtask(subtask) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
}

void SubtaskRowView::setSubtask(const SubTask &subtask) {
    if (subtask == m_subtask)
        return;
    m_subtask = subtask;
    updateGeometry();
    update();
}

qreal SubtaskRowView::titleWidth(int width) {
    // The title gets what is left after both paddings, the toggle, the delete glyph and two gaps;
    // if scaling leaves sizes unchanged, width 240 gives 240 - 16 - 14 - 9 - 16 = 185.
    return width - 2 * padX - theme::scaled(toggleSize) - theme::scaled(deleteSize) - 2 * spacing;
}

int SubtaskRowView::heightWith(qreal titleHeight) {
    // The row is at least as tall as the toggle box (toggle + 2). For example, an unscaled toggle
    // and a 15 px title give max(15, 16) = 16, plus 10 padding, for 26.
    return qCeil(std::max<qreal>(titleHeight, theme::scaled(toggleSize) + 2)) + 2 * padY;
}

int SubtaskRowView::heightFor(const SubTask &subtask, int width) {
    return heightWith(WrappedText::layout(subtask.title, titleFont(), titleWidth(width), 0).height());
}

int SubtaskRowView::heightForWidth(int width) const {
    // While editing, the editor's own size hint sets the height, because the wrapped title is not
    // drawn then.
    return isEditing() ? heightWith(m_editor->sizeHint().height()) : heightFor(m_subtask, width);
}

QSize SubtaskRowView::sizeHint() const {
    // Before the first layout the width is 0, so a nominal 240 stands in to get a usable height.
    const int w = width() > 0 ? width() : 240;
    return {w, heightForWidth(w)};
}

QRect SubtaskRowView::toggleRect() const {
    // A square of toggle + 2, centred vertically, whatever the title's height.
    return {padX, (height() - theme::scaled(toggleSize) - 2) / 2, theme::scaled(toggleSize) + 2,
            theme::scaled(toggleSize) + 2};
}

QRect SubtaskRowView::titleRect() const {
    return {padX + theme::scaled(toggleSize) + spacing, padY, qRound(titleWidth(width())), height() - 2 * padY};
}

QRect SubtaskRowView::deleteRect() const {
    // The hit box is 6 px larger than the glyph; paintEvent insets it by 2 on each side before
    // drawing the glyph.
    return {width() - padX - theme::scaled(deleteSize) - 4, (height() - theme::scaled(deleteSize) - 6) / 2,
            theme::scaled(deleteSize) + 6, theme::scaled(deleteSize) + 6};
}

void SubtaskRowView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool done = m_subtask.isCompleted;
    SymbolImage::paint(p, QRectF(toggleRect()),
                       done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                       done ? in_dive_colors::done() : white(0.3));
    // The editor covers the title while editing, so the wrapped title is skipped to avoid drawing
    // it twice.
    if (!isEditing()) {
        p.setFont(titleFont());
        const QRect title = titleRect();
        const WrappedText text = WrappedText::layout(m_subtask.title, titleFont(), title.width(), 0);
        // The title is centred vertically in the whole row and drawn dimmer when the subtask is
        // done.
        text.paint(p, QPointF(title.left(), (height() - text.height()) / 2), title.width(), white(done ? 0.3 : 0.8),
                   done, white(0.2));
    }
    SymbolImage::paint(p, QRectF(deleteRect()).adjusted(2, 2, -2, -2), QStringLiteral("xmark"), white(0.2));
}

void SubtaskRowView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A left click that misses both the toggle and the delete box is consumed without doing
    // anything.
    const QPoint at = event->position().toPoint();
    if (toggleRect().contains(at)) {
        // The flow looks the subtask up by id in the store, and the new state comes back through
        // setSubtask.
        m_flow.toggleSubtask(m_taskId, m_subtask.id);
    } else if (deleteRect().contains(at)) {
        m_flow.deleteSubtask(m_taskId, m_subtask.id);
    }
}

void SubtaskRowView::mouseDoubleClickEvent(QMouseEvent *event) {
    // Overriding this replaces QWidget's default, which would call mousePressEvent again; that way
    // a double click on the toggle flips it only once.
    if (event->button() == Qt::LeftButton && titleRect().contains(event->position().toPoint()) && !isEditing())
        beginEditing();
}

void SubtaskRowView::beginEditing() {
    // The edit text starts as the current title, so committing with no keystrokes writes the same
    // title back.
    m_editText = m_subtask.title;
    m_editor = new QLineEdit(m_editText, this);
    m_editor->setFrame(false);
    m_editor->setFont(titleFont());
    QPalette colors = m_editor->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, white(0.8));
    m_editor->setPalette(colors);
    m_editor->installEventFilter(this);
    // Only user edits are tracked; commitEditing reads m_editText after the editor is gone.
    connect(m_editor, &QLineEdit::textEdited, this, [this](const QString &text) { m_editText = text; });
    m_editor->setGeometry(titleRect());
    m_editor->show();
    // heightForWidth now follows the editor, so the layout must ask again.
    updateGeometry();
    update();
}

void SubtaskRowView::commitEditing() {
    // The field goes first: the store's change comes back to this row at once.
    dropEditor();
    // A blank edit text is ignored by the flow, which leaves the old title in place.
    m_flow.commitSubtaskTitle(m_taskId, m_subtask.id, m_editText);
    updateGeometry();
    update();
}

void SubtaskRowView::cancelEditing() {
    // Clearing means a later editText() read cannot return the abandoned text.
    m_editText.clear();
    dropEditor();
    updateGeometry();
    update();
}

void SubtaskRowView::dropEditor() {
    if (!m_editor)
        return;
    // Deleted later: this may run inside the field's own key handling.
    m_editor->removeEventFilter(this);
    m_editor->hide();
    m_editor->deleteLater();
    // Clearing the pointer is what makes isEditing() false and switches heightForWidth and
    // painting back to the title.
    m_editor = nullptr;
}

void SubtaskRowView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_editor)
        m_editor->setGeometry(titleRect());
}

bool SubtaskRowView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return, Enter and Escape are matched whatever modifiers are held; all other keys go on
        // to the editor.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitEditing();
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancelEditing();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace halvane
