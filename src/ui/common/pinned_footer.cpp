/*
 * Moves a footer widget within its parent so it stays inside the view of every scroll area that
 * holds it, and puts it back at its laid-out place when that place can be seen. A PinnedFooter
 * child object remembers the layout's position in m_natural and watches the footer, each enclosing
 * scroll area's viewport and its vertical scroll bar. Scrolling places the footer at once, while
 * range changes and resizes go through queuePlace, so placing runs once after layout settles.
 * m_placing and m_placedAt let the filter tell its own moves from the layout's.
 */
#include "ui/common/pinned_footer.h"

#include "ui/common/screen_fit.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace halvane {

PinnedFooter *PinnedFooter::pin(QWidget *footer) {
    // The helper is a direct child of the footer, so a second call returns it instead of adding a
    // second filter.
    if (auto *existing = footer->findChild<PinnedFooter *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new PinnedFooter(footer);
}

PinnedFooter::PinnedFooter(QWidget *footer) : QObject(footer), m_footer(footer), m_natural(footer->pos()) {
    footer->installEventFilter(this);
    hook();
}

int PinnedFooter::coveredBottom(const QScrollArea *area, const QWidget *except) {
    const QWidget *content = area->widget();
    if (!content)
        return 0;
    const QWidget *viewport = area->viewport();
    int covered = 0;
    // Searches every descendant of the content, so nested footers count too, and the largest cover
    // wins rather than a sum: viewport 400 high, footer 60 high with natural top 380 gives 380 +
    // 60 > 400, so it covers 60.
    for (const PinnedFooter *pinned : content->findChildren<PinnedFooter *>()) {
        const QWidget *footer = pinned->m_footer;
        if (footer == except || !footer->isVisible() || !footer->parentWidget())
            continue;
        // Measured from its place in the layout, which a relayout may have put it back to for a moment.
        const int naturalTop = footer->parentWidget()->mapTo(viewport, pinned->m_natural).y();
        if (naturalTop + footer->height() > viewport->height())
            covered = std::max(covered, std::min(viewport->height(), footer->height()));
    }
    return covered;
}

bool PinnedFooter::isPinned() const {
    // An unset m_placedAt means place() has not run since the layout last moved it, so it counts
    // as at its place.
    return m_placedAt && *m_placedAt != m_natural;
}

void PinnedFooter::hook() {
    // Walks outward, so m_areas ends up innermost first; the contains check and UniqueConnection
    // keep reruns on Show and Resize from adding duplicates.
    for (QWidget *up = m_footer->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || m_areas.contains(area))
            continue;
        m_areas.append(area);
        // Scrolling places it directly so it follows without lag; range changes are queued because
        // they arrive while layout is still running.
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &PinnedFooter::place, Qt::UniqueConnection);
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &PinnedFooter::queuePlace,
                Qt::UniqueConnection);
        area->viewport()->installEventFilter(this);
    }
}

void PinnedFooter::queuePlace() {
    // Coalesces a burst of resizes and range changes into one deferred place().
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_queued = false;
            place();
        },
        Qt::QueuedConnection);
}

void PinnedFooter::place() {
    QWidget *parent = m_footer->parentWidget();
    if (!parent || m_footer->isHidden())
        return;
    // Each area, innermost first, shifts y by the gap between the top ScreenFit::pinnedTop gives
    // and its top in content coordinates, so outer areas see the inner area's shift.
    int y = m_natural.y();
    for (const QPointer<QScrollArea> &area : std::as_const(m_areas)) {
        QWidget *content = area ? area->widget() : nullptr;
        if (!content || !content->isAncestorOf(m_footer))
            continue;
        const int inContent = parent->mapTo(content, QPoint(0, y)).y();
        // Content's y in the viewport is minus the scroll offset: scrolled by 120, content y is
        // -120 and viewTop is 120.
        const int viewTop = -content->y();
        y += ScreenFit::pinnedTop(inContent, m_footer->height(), viewTop, area->viewport()->height()) - inContent;
    }
    const QPoint at(m_natural.x(), y);
    if (m_footer->pos() != at) {
        m_placing = true;
        // Set before the move as well, so a Move event delivered after m_placing is cleared still
        // matches and is taken as its own.
        m_placedAt = at;
        m_footer->move(at);
        m_placing = false;
    } else {
        m_placedAt = at;
    }
    if (isPinned())
        m_footer->raise();
}

bool PinnedFooter::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_footer) {
        switch (event->type()) {
        case QEvent::Move:
            // A move that is not its own is the layout's: the new place.
            if (!m_placing && (!m_placedAt || m_footer->pos() != *m_placedAt)) {
                m_natural = m_footer->pos();
                m_placedAt.reset();
                // At once, so it does not show at its place for a frame; again once the areas have their sizes.
                place();
                queuePlace();
            }
            break;
        case QEvent::ParentChange:
            // Old areas may no longer enclose it, so the list is built again.
            m_areas.clear();
            hook();
            queuePlace();
            break;
        case QEvent::Show:
        case QEvent::Resize:
            hook();
            queuePlace();
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::Resize) {
        // Other watched objects are viewports, whose height sets where the footer stands.
        queuePlace();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvane
