#include "ui/common/lazy_row_column.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace halvane {

namespace {

// The nth repeat of a key stands for an item of its own: the same derived key every time, so its row is kept.
QUuid repeatedKey(const QUuid &key, const QHash<QUuid, int> &taken) {
    QUuid derived = key;
    for (int n = 1; taken.contains(derived); ++n)
        derived = QUuid::createUuidV5(key, QString::number(n));
    return derived;
}

} // namespace

LazyRowColumn::LazyRowColumn(Rows rows, QWidget *parent) : QWidget(parent), m_rows(std::move(rows)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Focus moving between rows builds the new focus's neighbours at once, before the next key press.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const bool into = now && isAncestorOf(now);
        if (into)
            m_pinned.reset(); // what showItem kept for the focus now holds it
        if (into || (old && isAncestorOf(old)))
            arrange();
    });
}

void LazyRowColumn::setSpacing(int spacing) {
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    m_topsValid = false;
    arrange();
}

void LazyRowColumn::setExpectedSize(const QSize &size) {
    m_expected = size;
}

void LazyRowColumn::setItems(const QList<QUuid> &keys, const QSet<QUuid> &changed) {
    {
        // Tearing a row down may move the focus, which arranges: not while the items are half replaced.
        const QScopedValueRollback guard(m_arranging, true);
        replaceItems(keys, changed);
    }
    m_arrangeAgain = false;
    arrange();
    updateGeometry();
}

void LazyRowColumn::replaceItems(const QList<QUuid> &keys, const QSet<QUuid> &changed) {
    std::vector<Item> items;
    items.reserve(keys.size());
    QHash<QUuid, int> indexOf;
    indexOf.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QUuid key = keys.at(i);
        if (indexOf.contains(key))
            key = repeatedKey(key, indexOf);
        indexOf.insert(key, int(i));
        Item item{key};
        const int old = m_indexOf.value(key, -1);
        if (old >= 0) {
            Item &was = m_items[old];
            item.row = std::exchange(was.row, nullptr);
            if (!changed.contains(keys.at(i)))
                item.measured = was.measured;
        }
        items.push_back(item);
    }
    for (Item &gone : m_items)
        if (gone.row)
            retire(std::exchange(gone.row, nullptr));
    m_items = std::move(items);
    m_indexOf = std::move(indexOf);
    m_topsValid = false;
    m_rowIndex.clear();
    for (int i = 0; i < count(); ++i) {
        if (QWidget *row = m_items[i].row) {
            m_rowIndex.insert(row, i);
            if (m_rows.update && changed.contains(keys.at(i)))
                m_rows.update(row, i);
        }
    }
}

void LazyRowColumn::resetItems(const QList<QUuid> &keys) {
    {
        const QScopedValueRollback guard(m_arranging, true);
        for (Item &item : m_items)
            if (item.row)
                retire(std::exchange(item.row, nullptr));
        m_items.clear();
        m_indexOf.clear();
        m_rowIndex.clear();
    }
    setItems(keys);
}

QWidget *LazyRowColumn::row(int index) const {
    return index >= 0 && index < count() ? m_items[index].row : nullptr;
}

QList<QWidget *> LazyRowColumn::builtRows() const {
    QList<std::pair<int, QWidget *>> rows;
    rows.reserve(m_rowIndex.size());
    for (auto it = m_rowIndex.cbegin(); it != m_rowIndex.cend(); ++it)
        rows.append({it.value(), const_cast<QWidget *>(it.key())});
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QWidget *> ordered;
    ordered.reserve(rows.size());
    for (const auto &[index, row] : rows)
        ordered.append(row);
    return ordered;
}

int LazyRowColumn::indexOfRow(const QWidget *row) const {
    return m_rowIndex.value(row, -1);
}

QRect LazyRowColumn::itemRect(int index) const {
    if (index < 0 || index >= count())
        return {};
    auto *self = const_cast<LazyRowColumn *>(this);
    const int width = rowWidth();
    self->totalAt(width);
    return {0, m_tops[index], width, m_tops[index + 1] - m_tops[index] - m_spacing};
}

QWidget *LazyRowColumn::showItem(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    m_pinned = m_items[index].key;
    arrange();
    if (QWidget *shown = row(index))
        keepInView(shown);
    return row(index);
}

// Geometry

int LazyRowColumn::rowWidth() const {
    // Until a layout places it in a shown view, a column's width is a guess of Qt's.
    return isVisible() && m_placed ? width() : m_expected.width();
}

int LazyRowColumn::builtHeight(QWidget *row, int width) const {
    int height = row->hasHeightForWidth() ? row->heightForWidth(width) : -1;
    if (height < 0)
        height = row->sizeHint().height();
    return std::clamp(height, row->minimumHeight(), row->maximumHeight());
}

int LazyRowColumn::slotFor(int width) {
    int slot = int(std::find(m_widths.cbegin(), m_widths.cend(), width) - m_widths.cbegin());
    if (slot == widthsKept) {
        // The width used longest ago makes room.
        slot = int(std::min_element(m_widthUsed.cbegin(), m_widthUsed.cend()) - m_widthUsed.cbegin());
        m_widths[slot] = width;
        for (Item &item : m_items)
            item.measured[slot] = -1;
    }
    m_widthUsed[slot] = ++m_uses;
    return slot;
}

int LazyRowColumn::itemHeight(int index, int width, int slot) {
    Item &item = m_items[index];
    if (item.row)
        return builtHeight(item.row, width);
    int &measured = item.measured[slot];
    if (measured < 0)
        measured = std::max(0, m_rows.measure(index, width));
    return measured;
}

int LazyRowColumn::totalAt(int width) {
    if (m_topsValid && width == m_topsWidth)
        return m_total;
    const int slot = slotFor(width);
    const bool keepTops = width == rowWidth();
    if (keepTops) {
        m_tops.resize(m_items.size() + 1);
        m_topsWidth = width;
    }
    int y = 0;
    for (int i = 0; i < count(); ++i) {
        if (keepTops)
            m_tops[i] = y;
        y += itemHeight(i, width, slot) + m_spacing;
    }
    const int total = m_items.empty() ? 0 : y - m_spacing;
    if (keepTops) {
        m_tops[m_items.size()] = y;
        m_total = total;
        m_topsValid = true;
    }
    return total;
}

int LazyRowColumn::heightForWidth(int width) const {
    // Before the view shows, a layout may ask at any width: the expected one answers for it.
    if (!isVisible())
        width = m_expected.width();
    return const_cast<LazyRowColumn *>(this)->totalAt(width);
}

QSize LazyRowColumn::sizeHint() const {
    // At the width the rows have: a layout that asks for the height at the hinted width then finds it measured.
    const int width = rowWidth();
    return {width, heightForWidth(width)};
}

QSize LazyRowColumn::minimumSizeHint() const {
    return {0, 0};
}

// Which rows are built

std::pair<int, int> LazyRowColumn::band() const {
    int top = 0;
    int height = m_expected.height();
    if (m_area) {
        top = -mapTo(m_area->viewport(), QPoint(0, 0)).y();
        if (m_area->isVisible())
            height = m_area->viewport()->height();
    }
    const int margin = qRound(height * marginInViews);
    return {top - margin, top + height + margin};
}

std::pair<int, int> LazyRowColumn::indicesWithin(int from, int to) const {
    // The first item whose bottom lies below `from`, the last whose top lies above `to`.
    const auto ends = m_tops.cbegin() + 1;
    const int first = int(std::upper_bound(ends, m_tops.cend(), from + m_spacing) - ends);
    const int last = int(std::lower_bound(m_tops.cbegin(), m_tops.cend() - 1, to) - m_tops.cbegin()) - 1;
    return {first, last};
}

int LazyRowColumn::rowHolding(const QWidget *widget) const {
    while (widget && widget->parentWidget() != this)
        widget = widget->parentWidget();
    return widget ? m_rowIndex.value(widget, -1) : -1;
}

void LazyRowColumn::arrange(bool retireUnwanted) {
    if (m_arranging) {
        m_arrangeAgain = true;
        return;
    }
    // Hidden on purpose (another list shows in its place): nothing to build until it shows again.
    if (isHidden())
        return;
    watchScrollArea();
    bool unwantedLeft = false;
    {
        const QScopedValueRollback guard(m_arranging, true);
        for (int pass = 0; pass < 3 && arrangeOnce(retireUnwanted, unwantedLeft); ++pass) {
        }
    }
    if (std::exchange(m_arrangeAgain, false))
        arrange(retireUnwanted);
    // Rows out of view go a turn later, once layouts have settled: while a window comes up or a list changes, the
    // column may stand for a moment where it will not stay, and rows torn down then would only be built again.
    if (unwantedLeft && !m_retireQueued) {
        m_retireQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_retireQueued = false;
                arrange(true);
            },
            Qt::QueuedConnection);
    }
    if (std::exchange(m_rowsChanged, false))
        Q_EMIT rowsChanged();
}

bool LazyRowColumn::arrangeOnce(bool retireUnwanted, bool &unwantedLeft) {
    const int width = rowWidth();
    const int totalBefore = m_total;
    totalAt(width);
    const int n = count();
    std::vector<char> wanted(n, 0);
    const auto [from, to] = band();
    const auto [first, last] = indicesWithin(from, to);
    for (int i = std::max(0, first); i <= std::min(last, n - 1); ++i)
        wanted[i] = 1;
    auto keepAround = [&](int index) {
        for (int i = std::max(0, index - 1); i <= std::min(n - 1, index + 1); ++i)
            wanted[i] = 1;
    };
    if (n > 0) {
        wanted[0] = 1;
        wanted[n - 1] = 1;
    }
    const int focused = window() ? rowHolding(window()->focusWidget()) : -1;
    if (focused >= 0)
        keepAround(focused);
    if (const int pinned = m_pinned ? m_indexOf.value(*m_pinned, -1) : -1; pinned >= 0)
        keepAround(pinned);
    for (int i = 0; i < n; ++i)
        if (m_items[i].row && m_rows.isBusy && m_rows.isBusy(m_items[i].row))
            keepAround(i);

    bool heightsMoved = false;
    for (int i = 0; i < n; ++i) {
        Item &item = m_items[i];
        if (wanted[i] && !item.row) {
            const int measured = m_tops[i + 1] - m_tops[i] - m_spacing;
            item.row = build(i);
            heightsMoved = heightsMoved || builtHeight(item.row, width) != measured;
        } else if (!wanted[i] && item.row) {
            if (!retireUnwanted) {
                unwantedLeft = true;
                continue;
            }
            retire(std::exchange(item.row, nullptr));
            // Its state may have changed its height (an archived row unfolded): measured again when next asked.
            item.measured.fill(-1);
            m_topsValid = false;
        }
    }
    if (heightsMoved) {
        m_topsValid = false;
        totalAt(width);
    }
    for (int i = 0; i < n; ++i) {
        if (QWidget *row = m_items[i].row) {
            const QRect place(0, m_tops[i], width, m_tops[i + 1] - m_tops[i] - m_spacing);
            if (row->geometry() != place)
                row->setGeometry(place);
            // A new row shows once in its place, laid out at its own width.
            if (row->isHidden())
                row->show();
        }
    }
    if (m_total != totalBefore)
        updateGeometry();
    // A row built with another height than measured moves the rows below it: see again what is in view.
    return heightsMoved;
}

QWidget *LazyRowColumn::build(int index) {
    QWidget *row = m_rows.build(index);
    row->setParent(this);
    m_rowIndex.insert(row, index);
    // A row reached by Tab or Backtab is brought into view (see eventFilter).
    QList<QWidget *> stops = row->findChildren<QWidget *>();
    stops.prepend(row);
    for (QWidget *stop : std::as_const(stops))
        if (stop->focusPolicy() & Qt::TabFocus)
            stop->installEventFilter(this);
    m_rowsChanged = true;
    return row;
}

void LazyRowColumn::retire(QWidget *row) {
    m_rowIndex.remove(row);
    // Later: the row may be the one whose click or key removed it.
    row->hide();
    row->deleteLater();
    m_rowsChanged = true;
}

// Following the view

void LazyRowColumn::watchScrollArea() {
    if (m_area)
        return;
    for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(p);
        if (!area || !area->viewport()->isAncestorOf(this))
            continue;
        m_area = area;
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { arrange(); });
        area->viewport()->installEventFilter(this);
        return;
    }
}

void LazyRowColumn::keepInView(QWidget *widget) {
    if (auto *area = qobject_cast<QScrollArea *>(m_area.data()))
        area->ensureWidgetVisible(widget);
}

bool LazyRowColumn::event(QEvent *event) {
    // A row asked for another size (its content or its state changed).
    if (event->type() == QEvent::LayoutRequest) {
        m_topsValid = false;
        arrange();
        return true;
    }
    if (event->type() == QEvent::ParentChange) {
        if (m_area) {
            disconnect(m_area->verticalScrollBar(), nullptr, this, nullptr);
            m_area->viewport()->removeEventFilter(this);
            m_area = nullptr;
        }
    }
    return QWidget::event(event);
}

void LazyRowColumn::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Also the size a layout gave it while hidden, delivered as it shows.
    m_placed = true;
    arrange();
}

void LazyRowColumn::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    arrange();
}

void LazyRowColumn::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_placed = false;
}

bool LazyRowColumn::eventFilter(QObject *watched, QEvent *event) {
    if (m_area && watched == m_area->viewport()) {
        if (event->type() == QEvent::Resize)
            arrange();
    } else if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            keepInView(static_cast<QWidget *>(watched));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace halvane
