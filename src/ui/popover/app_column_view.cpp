/*
 * Lists installed apps through a model that mirrors m_apps row for row, painted by AppTableRow, or
 * draws the empty text when the list is empty. A click, or Space or Return on the current row,
 * calls the tap callback with that app unless the row carries the locked role, which setApps sets
 * from the always-allowed rule. The hovered row comes from viewport hover events and the keyboard
 * row from the focus ring; changing either only repaints, since the delegate reads both while
 * painting. The rule must be set before setApps for locks to appear.
 */
#include "ui/popover/app_column_view.h"

#include "ui/common/slim_scroll_bar.h"
#include "ui/common/theme.h"
#include "ui/popover/app_table_row.h"

#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace halvane {

AppColumnView::AppColumnView(bool isAllowed, std::function<void(const InstalledApp &)> onTap, QWidget *parent)
    : QListView(parent), m_isAllowed(isAllowed), m_onTap(std::move(onTap)) {
    setModel(&m_model);
    // The delegate is parented to this view and reads hoveredRow and keyboardRow from it on every
    // paint.
    setItemDelegate(new AppTableRow(this, isAllowed));
    setFrameShape(QFrame::NoFrame);
    // Rows differ in height where a long name wraps; they are laid out again when the column's width changes.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab reaches it; a click moves an app and leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Makes the viewport deliver the hover events that viewportEvent turns into the hovered row.
    viewport()->setAttribute(Qt::WA_Hover);
    SlimScrollBar::install(this, SlimScrollBar::popoverLook);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // Out-of-range and locked rows hand nothing on.
        if (index.row() >= 0 && index.row() < m_apps.size() && m_onTap && !isLocked(index.row()))
            m_onTap(m_apps.at(index.row()));
    });
}

void AppColumnView::setApps(const QList<InstalledApp> &apps, const QString &emptyText) {
    // Taken before the model is cleared, since clearing drops the current index.
    const int current = currentIndex().row();
    m_apps = apps;
    m_emptyText = emptyText;
    // Reset because the old row number may point at a different app in the new list.
    m_hovered = -1;
    m_model.clear();
    QList<QStandardItem *> items;
    items.reserve(apps.size());
    for (const InstalledApp &app : apps) {
        auto *item = new QStandardItem(app.name);
        item->setEditable(false);
        if (m_isAlwaysAllowed && m_isAlwaysAllowed(app.appId)) {
            item->setData(true, lockedRole);
            item->setToolTip(lockedToolTip());
        }
        items.append(item);
    }
    m_model.invisibleRootItem()->appendRows(items);
    // The row that takes the place of the one handed on stays current, so the keyboard goes on where it was.
    if (current >= 0 && !m_apps.isEmpty())
        setCurrentIndex(m_model.index(std::min<int>(current, static_cast<int>(m_apps.size()) - 1), 0));
    // An empty column leaves the Tab chain, and regains its stop once it lists something.
    setFocusPolicy(m_apps.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    if (m_apps.isEmpty() && hasFocus())
        focusNextChild(); // nothing left to walk here
    viewport()->update();
}

bool AppColumnView::isLocked(int row) const {
    // Reads the role set by setApps rather than asking the rule again, so a rule changed later
    // applies only from the next setApps; an out-of-range row gives an invalid index and so false.
    return m_model.index(row, 0).data(lockedRole).toBool();
}

QStringList AppColumnView::names() const {
    QStringList list;
    for (const InstalledApp &app : m_apps)
        list.append(app.name);
    return list;
}

QRect AppColumnView::rowRect(const QString &name) const {
    for (int row = 0; row < m_apps.size(); ++row) {
        if (m_apps.at(row).name == name)
            return visualRect(m_model.index(row, 0));
    }
    // Also the answer when the name is not listed; with duplicate names the first row wins.
    return {};
}

void AppColumnView::setHoveredRow(int row) {
    if (row == m_hovered)
        return;
    m_hovered = row;
    viewport()->update();
}

int AppColumnView::keyboardRow() const {
    // -1 while unfocused or while the ring is hidden, so the delegate draws no keyboard highlight
    // then.
    return showsFocusRing() ? currentIndex().row() : -1;
}

bool AppColumnView::showsFocusRing() const {
    return hasFocus() && m_ring.isShown(*this);
}

void AppColumnView::focusInEvent(QFocusEvent *event) {
    m_ring.focusIn(event);
    // Focus arriving with no current row puts the keyboard on the first row.
    if (!currentIndex().isValid() && !m_apps.isEmpty())
        setCurrentIndex(m_model.index(0, 0));
    QListView::focusInEvent(event);
    viewport()->update();
}

void AppColumnView::focusOutEvent(QFocusEvent *event) {
    m_ring.focusOut(event);
    QListView::focusOutEvent(event);
    viewport()->update();
}

void AppColumnView::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        const int row = currentIndex().row();
        if (!showsFocusRing()) {
            // Focus the keyboard did not bring: the first key shows where it is and moves nothing.
            m_ring.showForKeyboard();
            viewport()->update();
        } else if (row >= 0 && row < m_apps.size() && m_onTap && !isLocked(row)) {
            m_onTap(m_apps.at(row));
        }
        event->accept();
        return;
    }
    // Other keys go to the list view; the ring appears only when the current row actually moved,
    // so a key that does nothing leaves pointer-brought focus without a ring.
    const int before = currentIndex().row();
    QListView::keyPressEvent(event);
    if (currentIndex().row() != before)
        m_ring.showForKeyboard();
    viewport()->update();
}

bool AppColumnView::viewportEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // Over the space below the last row indexAt gives an invalid index, row -1, which clears
        // the hover.
        setHoveredRow(indexAt(static_cast<QHoverEvent *>(event)->position().toPoint()).row());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHoveredRow(-1);
        break;
    default:
        break;
    }
    // Always passed on so the list view still handles these events itself.
    return QListView::viewportEvent(event);
}

void AppColumnView::paintEvent(QPaintEvent *event) {
    // The base class paints the rows through the delegate; with no rows only the empty text is
    // drawn, 8 pixels down and centred across the viewport.
    if (!m_apps.isEmpty()) {
        QListView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    painter.setFont(theme::font(theme::TextStyle::caption));
    painter.setPen(theme::tertiary(this));
    const QFontMetrics metrics(painter.font());
    painter.drawText(QRect(0, 8, viewport()->width(), metrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                     m_emptyText);
}

} // namespace halvane
