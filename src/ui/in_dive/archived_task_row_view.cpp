/*
 * A read-only row for a task of an archived checklist, measured and painted by hand rather than
 * built from child widgets. The static heightFor computes a row's height from the title and, when
 * unfolded, from each subtask title wrapped at the given width, so a list can size rows it has not
 * built. heightForWidth and paintEvent run the same WrappedText layouts at the same widths, which
 * keeps measuring and painting in step. The chevron rectangle, derived from the title line's
 * height, is the only click target. Unfolding is refused for a task without subtasks, and each
 * fold change relayouts and emits expandedChanged.
 */
#include "ui/in_dive/archived_task_row_view.h"

#include "ui/common/symbol_image.h"
#include "ui/in_dive/in_dive_colors.h"
#include "ui/in_dive/task_list_flow.h"
#include "ui/in_dive/task_row_metrics.h"
#include "ui/in_dive/wrapped_text.h"

#include <QMouseEvent>
#include <QPainter>

namespace halvane {

using namespace in_dive_colors;

namespace {

using namespace task_row_metrics;

// The status icon uses the row metrics' status size.
constexpr int iconSize = statusSize;
// The subtask area: indented 34, 12 from the trailing edge, 8 below; each line padded 8 by 5, a 14-point icon.
constexpr int areaLeft = 34;
constexpr int areaRight = 12;
constexpr int areaBottom = 8;
constexpr int subPadX = 8;
constexpr int subPadY = 5;
constexpr int subIcon = 14;
// The gap between subtask lines; heightFor takes it back off after the last one.
constexpr int subSpacing = 4;

// Subtasks use a 12-point system font, both when measured and when painted.
QFont subtaskFont() {
    return theme::systemFont(12);
}

} // namespace

ArchivedTaskRowView::ArchivedTaskRowView(const TaskItem &task, QWidget *parent) : QWidget(parent), m_task(task) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets layouts call heightForWidth, since the wrapped title's height depends on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ArchivedTaskRowView::toggleExpanded() {
    // A task without subtasks has nothing to unfold, so the toggle does nothing.
    if (m_task.subtasks.isEmpty())
        return;
    setExpanded(!m_isExpanded);
}

void ArchivedTaskRowView::setExpanded(bool expanded) {
    // Forcing false for a task without subtasks keeps m_isExpanded false, so showsSubtasks and
    // heightFor agree.
    expanded = expanded && !m_task.subtasks.isEmpty();
    // Nothing is relaid out or emitted when the state is unchanged.
    if (expanded == m_isExpanded)
        return;
    m_isExpanded = expanded;
    // Folding changes the height, so the layout must ask again.
    updateGeometry();
    update();
    Q_EMIT expandedChanged(expanded);
}

qreal ArchivedTaskRowView::titleWidth(int width) {
    // The row minus padding on both sides, the chevron column, the icon and the two gaps between
    // them.
    return width - 2 * padX - chevronWidth - iconSize - 2 * spacing;
}

qreal ArchivedTaskRowView::subtaskTitleWidth(int width) {
    // The area's insets, its padding on both sides, the 14-point icon and the 8-point gap after
    // it. A 300-wide row leaves 300 - 34 - 12 - 16 - 14 - 8 = 216.
    return width - areaLeft - areaRight - 2 * subPadX - subIcon - 8;
}

int ArchivedTaskRowView::lineHeight(const TaskItem &task, int width) {
    const qreal text = WrappedText::layout(task.title, titleFont(), titleWidth(width), 0).height();
    // At least the icon's height, so a one-line title still fits the icon, plus padding above and
    // below.
    return qCeil(std::max<qreal>(text, iconSize)) + 2 * padY;
}

int ArchivedTaskRowView::heightFor(const TaskItem &task, bool expanded, int width) {
    int h = lineHeight(task, width);
    if (expanded && !task.subtasks.isEmpty()) {
        for (const SubTask &subtask : task.subtasks) {
            const qreal text = WrappedText::layout(subtask.title, subtaskFont(), subtaskTitleWidth(width), 0).height();
            // Each subtask line takes its text or icon height, whichever is larger, rounded up,
            // plus 5 above and below and a 4-point gap. A 15.2-tall text gives 16 + 10 + 4 = 30.
            h += qCeil(std::max<qreal>(text, subIcon)) + 2 * subPadY + subSpacing;
        }
        // Swaps the last line's trailing gap for the bottom inset: it adds 8 and takes back 4.
        h += areaBottom - subSpacing;
    }
    return h;
}

int ArchivedTaskRowView::heightForWidth(int width) const {
    return heightFor(m_task, m_isExpanded, width);
}

QSize ArchivedTaskRowView::sizeHint() const {
    // Before the row has a width, it is measured at 280.
    const int w = width() > 0 ? width() : 280;
    return {w, heightForWidth(w)};
}

QRect ArchivedTaskRowView::chevronRect() const {
    // Derived from the title line's height alone, which does not depend on folding, so unfolding
    // leaves the chevron where it was.
    return task_row_metrics::chevronRect(lineHeight(m_task, width()));
}

void ArchivedTaskRowView::mousePressEvent(QMouseEvent *event) {
    // Only a left click inside the chevron of a task with subtasks folds or unfolds the row; other
    // presses are ignored.
    if (event->button() == Qt::LeftButton && !m_task.subtasks.isEmpty() &&
        chevronRect().contains(event->position().toPoint()))
        toggleExpanded();
}

void ArchivedTaskRowView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything in the row is drawn at 80 % opacity, on top of each colour's own alpha.
    p.setOpacity(0.8);
    p.fillPath(theme::continuousRoundedRect(QRectF(rect()), 10), white(0.04));

    // The title line's height at the current width. The icon and the title are centred vertically
    // in it, and the subtasks start just below it.
    const int line = lineHeight(m_task, width());
    if (!m_task.subtasks.isEmpty())
        paintChevron(p, chevronRect(), m_isExpanded);
    const bool completed = m_task.isCompleted;
    const int iconLeft = padX + chevronWidth + spacing;
    // The icon sits after the chevron column and one gap, centred in the title line.
    SymbolImage::paint(p, QRectF(iconLeft, (line - iconSize) / 2.0, iconSize, iconSize),
                       task_row::archivedStatusSymbol(m_task), completed ? done(0.7) : white(0.3));
    const qreal left = iconLeft + iconSize + spacing;
    p.setFont(titleFont());
    const WrappedText title = WrappedText::layout(m_task.title, titleFont(), titleWidth(width()), 0);
    // Completed titles are drawn in 0.4 white instead of 0.8. The completed flag and a 0.3 colour
    // are passed on to WrappedText::paint.
    title.paint(p, QPointF(left, (line - title.height()) / 2), titleWidth(width()), white(completed ? 0.4 : 0.8),
                completed, white(0.3));

    if (!showsSubtasks())
        return;
    // Subtasks start right below the title line, in the same order as heightFor sums them.
    qreal y = line;
    p.setFont(subtaskFont());
    for (const SubTask &subtask : m_task.subtasks) {
        const WrappedText text = WrappedText::layout(subtask.title, subtaskFont(), subtaskTitleWidth(width()), 0);
        // The same height rule as heightFor, kept unrounded for centring the icon and text inside
        // the line.
        const qreal h = std::max<qreal>(text.height(), subIcon) + 2 * subPadY;
        const qreal x = areaLeft + subPadX;
        SymbolImage::paint(p, QRectF(x, y + (h - subIcon) / 2, subIcon, subIcon),
                           subtask.isCompleted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                           subtask.isCompleted ? done(0.7) : white(0.2));
        text.paint(p, QPointF(x + subIcon + 8, y + (h - text.height()) / 2), subtaskTitleWidth(width()),
                   white(subtask.isCompleted ? 0.3 : 0.6), subtask.isCompleted, white(0.2));
        // This step equals heightFor's addition for each subtask, so painted lines land where the
        // measured height expects them.
        y += qCeil(h) + subSpacing;
    }
}

} // namespace halvane
