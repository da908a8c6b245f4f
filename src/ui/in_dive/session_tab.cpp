/*
 * Draws one tab of the strip and turns the mouse into its three actions: a click selects, a click
 * on the close mark closes, and a drag carries the session's id as text to another tab, whose
 * onDrop decides whether to take it. The width follows the model: the name cut to 80 points, a
 * count badge from one task up, and a close mark only while the tab is closable and selected or
 * hovered. sizeHint, paintEvent and closeRect lay these parts out from the same constants. A left
 * press is remembered until a release or a long enough move uses it up.
 */
#include "ui/in_dive/session_tab.h"

#include "ui/common/elided_label.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/symbol_image.h"
#include "ui/in_dive/in_dive_colors.h"
#include "ui/in_dive/session_tab_drag.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace halvane {

using namespace in_dive_colors;

namespace {

// Layout in points shared by sizeHint, paintEvent and closeRect; changing one value moves the
// parts in all three.
constexpr int padX = 10;
constexpr int padY = 6;
constexpr int spacing = 4;
constexpr int iconSize = 8;
constexpr int maxNameWidth = 80;
constexpr int closeSize = 8;

QFont badgeFont() {
    return theme::font(theme::TextStyle::caption2, QFont::Medium);
}

// Drags now inside QDrag::exec; isDragging reads it so tabs removed meanwhile can be kept until
// exec returns.
int g_dragging = 0;

QString countText(qint64 count) {
    return QString::number(count);
}

// The count's advance rounded up plus 8 points of room: digits advancing 11.2 give 12 + 8 = 20.
int badgeWidth(qint64 count) {
    return qCeil(QFontMetricsF(badgeFont()).horizontalAdvance(countText(count))) + 8;
}

} // namespace

SessionTab::SessionTab(Model model, Actions actions, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_actions(std::move(actions)),
      m_hover(new HoverFeedback(this, HoverFeedback::Transition::instant)) {
    setAcceptDrops(true);
    setMouseTracking(true);
    // Hovering can show or hide the close mark, which changes the width, so the geometry is
    // refreshed as well as the picture.
    connect(m_hover, &HoverFeedback::hoveredChanged, this, [this] {
        updateGeometry();
        update();
    });
    describe();
}

void SessionTab::setModel(const Model &model) {
    m_model = model;
    describe();
    updateGeometry();
    update();
}

void SessionTab::describe() {
    // A name cut short on the tab is read whole in its tooltip, and by a screen reader always.
    setToolTip(shownName() == m_model.name ? QString() : ElidedLabel::plainToolTip(m_model.name));
    setAccessibleName(m_model.name);
}

bool SessionTab::isHovering() const {
    return m_hover->isHovered();
}

bool SessionTab::showsCloseButton() const {
    return m_model.closable && (m_model.isSelected || isHovering());
}

QFont SessionTab::nameFont() const {
    // Selection changes the weight, and with it the elided name and the width.
    return theme::systemFont(11, m_model.isSelected ? QFont::DemiBold : QFont::Normal);
}

QString SessionTab::shownName() const {
    return QFontMetricsF(nameFont()).elidedText(m_model.name, Qt::ElideRight, maxNameWidth);
}

QSize SessionTab::sizeHint() const {
    const QFontMetricsF metrics(nameFont());
    // Left pad, icon, gap and name, then the optional badge and close mark, then the right pad: a
    // 50-point name alone gives 10 + 8 + 4 + 50 + 10 = 82, and the close mark adds 4 + 8 + 4 to
    // make 98.
    qreal w = padX + iconSize + spacing + metrics.horizontalAdvance(shownName());
    if (m_model.taskCount >= 1)
        w += spacing + badgeWidth(m_model.taskCount);
    if (showsCloseButton())
        w += spacing + closeSize + 4;
    w += padX;
    return {qCeil(w), qCeil(metrics.height()) + 2 * padY};
}

QRect SessionTab::closeRect() const {
    // A 14-point square, vertically centred, ending 8 points from the right edge; paint insets it
    // by 3 for the 8-point mark, while the whole square takes clicks.
    return {width() - padX - closeSize - 4, (height() - closeSize - 6) / 2, closeSize + 6, closeSize + 6};
}

void SessionTab::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1-point inset keeps the 2-point drag-target stroke inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPainterPath shape = theme::continuousRoundedRect(box, 8);
    // Selection wins over drag target, which wins over hover.
    const QColor fill = m_model.isSelected ? accent(0.2)
                        : m_isDragTarget   ? accent(0.15)
                        : isHovering()     ? white(0.08)
                                           : white(0.05);
    p.fillPath(shape, fill);
    if (m_isDragTarget)
        p.strokePath(shape, QPen(accent(0.6), 2));

    qreal x = padX;
    const qreal mid = height() / 2.0;
    SymbolImage::paint(p, QRectF(x, mid - iconSize / 2.0, iconSize, iconSize),
                       m_model.isCurrent ? QStringLiteral("circle.fill") : QStringLiteral("archivebox.fill"),
                       m_model.isCurrent ? done() : white(0.4));
    x += iconSize + spacing;
    const QFontMetricsF metrics(nameFont());
    const QString name = shownName();
    p.setFont(nameFont());
    p.setPen(white(m_model.isSelected ? 1.0 : 0.7));
    const qreal nameWidth = metrics.horizontalAdvance(name);
    p.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    x += nameWidth + spacing;
    if (m_model.taskCount >= 1) {
        const QFontMetricsF badgeMetrics(badgeFont());
        // Font height plus 2, centred on the tab's middle.
        const QRectF badge(x, mid - (badgeMetrics.height() + 2) / 2, badgeWidth(m_model.taskCount),
                           badgeMetrics.height() + 2);
        p.fillPath(theme::capsule(badge), m_model.isSelected ? accent(0.2) : white(0.1));
        p.setFont(badgeFont());
        p.setPen(m_model.isSelected ? accent() : white(0.5));
        p.drawText(badge, Qt::AlignCenter, countText(m_model.taskCount));
    }
    if (showsCloseButton())
        SymbolImage::paint(p, QRectF(closeRect()).adjusted(3, 3, -3, -3), QStringLiteral("xmark"), white(0.4));
}

void SessionTab::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressAt = event->position().toPoint();
}

void SessionTab::mouseMoveEvent(QMouseEvent *event) {
    // Only the close button shows the pointing hand.
    if (showsCloseButton() && closeRect().contains(event->position().toPoint()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // A drag needs a remembered press, the left button still held and a session id; a tab without
    // an id never drags.
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton) || !session_tab_drag::canDrag(m_model.sessionId))
        return;
    if ((event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Forgetting the press stops this move from starting a second drag and the later release from
    // counting as a click.
    m_pressAt.reset();
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setText(session_tab_drag::payload(m_model.sessionId));
    drag->setMimeData(data);
    drag->setPixmap(grab());
    drag->setHotSpot(event->position().toPoint());
    ++g_dragging;
    // exec blocks in its own event loop until the drop or the cancel; the counter is raised around
    // it, and dragEnded follows either outcome.
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    --g_dragging;
    Q_EMIT dragEnded();
}

bool SessionTab::isDragging() {
    return g_dragging > 0;
}

void SessionTab::mouseReleaseEvent(QMouseEvent *event) {
    // A release without a remembered press, such as one after a drag, goes to the base class.
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return QWidget::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    m_pressAt.reset();
    // Letting go outside the tab cancels the click.
    if (!rect().contains(at))
        return;
    // The close area is checked first so that closing never also selects.
    if (showsCloseButton() && closeRect().contains(at)) {
        if (m_actions.onClose)
            m_actions.onClose();
        return;
    }
    if (m_actions.onSelect)
        m_actions.onSelect();
}

void SessionTab::setDragTarget(bool on) {
    if (m_isDragTarget == on)
        return;
    m_isDragTarget = on;
    update();
}

void SessionTab::dragEnterEvent(QDragEnterEvent *event) {
    // Any text lights the tab up; whether it is taken is decided only at the drop, by onDrop.
    if (!event->mimeData()->hasText())
        return event->ignore();
    setDragTarget(true);
    event->acceptProposedAction();
}

void SessionTab::dragLeaveEvent(QDragLeaveEvent *event) {
    setDragTarget(false);
    QWidget::dragLeaveEvent(event);
}

void SessionTab::dropEvent(QDropEvent *event) {
    setDragTarget(false);
    // Within this process the source is the dragging tab; drags from other applications have none.
    const bool fromOwnTab = qobject_cast<SessionTab *>(event->source()) != nullptr;
    const QStringList items{event->mimeData()->text()};
    // Taken only when onDrop exists and returns true; otherwise the event is ignored.
    if (m_actions.onDrop && m_actions.onDrop(items, fromOwnTab))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace halvane
