/*
 * Paints a fixed-height list of installed apps with no child widgets; each row has a symbol, a
 * name and a right-aligned note. Rows whose app id is in the allowed set show a lock and the
 * always-allowed text and can never be chosen. Rows in the chosen set are tinted red and checked.
 * A click or Space/Return emits appClicked with the app id, and new sets come back only through
 * setApps. A keyboard cursor m_current stays on choosable rows: each move stores the row's
 * rectangle in the FocusInView property and asks every enclosing scroll area to reveal it, while
 * the FocusRing decides when the ring over that row shows.
 */
#include "ui/custom_session/app_picker_list.h"

#include "ui/common/focus_in_view.h"
#include "ui/common/row_keys.h"
#include "ui/common/symbol_image.h"
#include "ui/common/theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {

// Vertical padding inside a row, horizontal padding at its ends, and the gap between symbol, name
// and note.
constexpr qreal kPadV = 4;
constexpr qreal kPadH = 6;
constexpr qreal kGap = 6;

} // namespace

AppPickerList::AppPickerList(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Stays NoFocus until setApps finds a choosable row.
    setFocusPolicy(Qt::NoFocus);
}

void AppPickerList::setApps(const QList<InstalledApp> &apps, const QSet<QString> &chosen,
                            const QSet<QString> &allowed) {
    // Only a different row count changes the size hint.
    const bool resized = apps.size() != m_apps.size();
    // The current app's id is read before the list is replaced, so the cursor can follow the app
    // to its new row.
    const QString currentApp = m_current >= 0 && m_current < m_apps.size() ? m_apps.at(m_current).appId : QString();
    const int previous = m_current;
    m_apps = apps;
    m_chosen = chosen;
    m_allowed = allowed;
    // A pending press may now point at another app, so it is dropped.
    m_pressed = -1;
    // The keyboard stays on its app (a pick changes nothing of the rows); when the search took it away, on the row
    // now at its place.
    int current = -1;
    for (int row = 0; row < m_apps.size() && !currentApp.isEmpty(); ++row)
        if (m_apps.at(row).appId == currentApp)
            current = row;
    // Fallback: search from the old index clamped into the new range, forward first, then
    // backward. For example, index 7 with 5 rows now searches from 4; with no rows, or no
    // choosable row, the result is −1.
    if (current < 0 || !isChoosable(current)) {
        const int from = std::clamp(previous, 0, std::max(0, static_cast<int>(m_apps.size()) - 1));
        current = choosableFrom(from, +1);
        if (current < 0)
            current = choosableFrom(from, -1);
    }
    m_current = current;
    // The focus policy follows whether any row is choosable.
    refreshFocusPolicy();
    if (resized)
        updateGeometry();
    // The property is set here without a move, so FocusInView sees the row; an empty rectangle
    // means there is none.
    setProperty(FocusInView::focusedPartProperty, m_current >= 0 ? rowRect(m_current) : QRect());
    update();
}

bool AppPickerList::isChoosable(int row) const {
    // Out-of-range rows, including −1, are never choosable, so callers may pass any index.
    return row >= 0 && row < m_apps.size() && !m_allowed.contains(m_apps.at(row).appId);
}

int AppPickerList::choosableFrom(int from, int step) const {
    // Steps by +1 or −1 and returns −1 once it runs off either end, also when the start is out of
    // range.
    for (int row = from; row >= 0 && row < m_apps.size(); row += step)
        if (isChoosable(row))
            return row;
    return -1;
}

void AppPickerList::refreshFocusPolicy() {
    // A list with nothing to choose is passed over; the focus it held goes on to the next control.
    const bool any = choosableFrom(0, +1) >= 0;
    // The focus is passed on before the policy becomes NoFocus.
    if (!any && hasFocus())
        focusNextChild();
    setFocusPolicy(any ? Qt::StrongFocus : Qt::NoFocus);
}

void AppPickerList::setCurrentRow(int row) {
    // Rows that cannot be chosen are ignored.
    if (isChoosable(row))
        moveTo(row);
}

void AppPickerList::moveTo(int row) {
    if (m_current >= 0)
        update(rowRect(m_current));
    m_current = row;
    const QRect box = rowRect(row);
    setProperty(FocusInView::focusedPartProperty, box);
    update(box);
    // Each scrolling part around the list, the innermost first, so the outer ones see where the row has gone.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(this))
            FocusInView::of(area)->reveal(this);
}

int AppPickerList::rowHeight() const {
    const QFontMetricsF metrics(theme::font(theme::TextStyle::caption));
    // The caption font's height plus top and bottom padding, rounded up.
    return static_cast<int>(std::ceil(metrics.height() + 2 * kPadV));
}

QRect AppPickerList::rowRect(int row) const {
    // Rows repeat every rowHeight + rowSpacing pixels and span the full width.
    return QRect(0, row * (rowHeight() + rowSpacing), width(), rowHeight());
}

int AppPickerList::rowAt(const QPoint &point) const {
    if (point.x() < 0 || point.x() >= width() || point.y() < 0)
        return -1;
    const int pitch = rowHeight() + rowSpacing;
    const int row = point.y() / pitch;
    // A point in the spacing below a row hits nothing. Say rowHeight is 24 and rowSpacing 2: y =
    // 25 gives row 0, and 25 ≥ 24 returns −1.
    if (row >= m_apps.size() || point.y() - row * pitch >= rowHeight())
        return -1;
    return row;
}

QSize AppPickerList::sizeHint() const {
    const int rows = static_cast<int>(m_apps.size());
    // n rows have n − 1 gaps between them; the width 200 is only a hint, as the policy is
    // Preferred horizontally.
    const int height = rows == 0 ? 0 : rows * rowHeight() + (rows - 1) * rowSpacing;
    return QSize(200, height);
}

QSize AppPickerList::minimumSizeHint() const {
    return QSize(60, sizeHint().height());
}

void AppPickerList::paintEvent(QPaintEvent *event) {
    if (m_apps.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = theme::font(theme::TextStyle::caption);
    const QFont categoryFont = theme::font(theme::TextStyle::caption2);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF categoryMetrics(categoryFont);
    const QColor red = theme::red(this);
    const int pitch = rowHeight() + rowSpacing;
    // Only the rows the dirty rectangle crosses are drawn.
    const int first = std::max(0, event->rect().top() / pitch);
    const int last = std::min<int>(static_cast<int>(m_apps.size()) - 1, event->rect().bottom() / pitch);
    for (int row = first; row <= last; ++row) {
        const InstalledApp &app = m_apps.at(row);
        const bool allowed = m_allowed.contains(app.appId);
        // Allowed wins over chosen, so an allowed app is never shown as chosen.
        const bool chosen = !allowed && m_chosen.contains(app.appId);
        const QRectF box = rowRect(row);
        if (chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::withAlpha(red, 0.05));
            painter.drawPath(theme::continuousRoundedRect(box, 4));
        }
        // The symbol is a square as tall as the name's line, centred vertically in the row.
        const qreal symbolSize = nameMetrics.height();
        const QRectF symbolRect(box.left() + kPadH, box.center().y() - symbolSize / 2, symbolSize, symbolSize);
        SymbolImage::paint(painter, symbolRect,
                           allowed  ? QStringLiteral("lock.fill")
                           : chosen ? QStringLiteral("checkmark.circle.fill")
                                    : QStringLiteral("circle"),
                           allowed  ? theme::green(this)
                           : chosen ? red
                                    : theme::secondary(this));

        const QString note = allowed ? alwaysAllowedText() : app.category;
        // The note in full up to half the row ("Always allowed" says why the row takes no click; a category cut
        // short says nothing): a long name is elided instead, as the narrow popover needs.
        const qreal categoryWidth = std::min(categoryMetrics.horizontalAdvance(note), box.width() / 2);
        const QRectF categoryRect(box.right() - kPadH - categoryWidth, box.top(), categoryWidth, box.height());
        painter.setFont(categoryFont);
        painter.setPen(allowed ? theme::green(this) : theme::tertiary(this));
        painter.drawText(categoryRect, Qt::AlignRight | Qt::AlignVCenter,
                         categoryMetrics.elidedText(note, Qt::ElideRight, categoryRect.width()));

        const qreal nameLeft = symbolRect.right() + kGap;
        // The name gets what is left between symbol and note, never a negative width.
        const QRectF nameRect(nameLeft, box.top(), std::max<qreal>(0, categoryRect.left() - kGap - nameLeft),
                              box.height());
        painter.setFont(nameFont);
        painter.setPen(theme::primary(this));
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(app.name, Qt::ElideRight, nameRect.width()));
        // The ring sits 1.5 px inside the row, on the keyboard row only and only while the ring is
        // shown.
        if (row == m_current && m_ring.isShown(*this))
            FocusRing::paint(painter, *this, box.adjusted(1.5, 1.5, -1.5, -1.5), 4, false,
                             chosen ? theme::withAlpha(red, 0.05) : QColor(Qt::transparent));
    }
}

void AppPickerList::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        // The pressed row is remembered: a click counts only if the release lands on the same row.
        m_pressed = rowAt(event->position().toPoint());
        if (isChoosable(m_pressed)) {
            // The pointer took over: Space first shows where the keyboard now is, as after any click.
            m_ring.hideForClick();
            moveTo(m_pressed);
        }
    }
    // Every press is accepted, so none reaches the widgets underneath.
    event->accept();
}

void AppPickerList::mouseReleaseEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    const int pressed = m_pressed;
    m_pressed = -1;
    // rowAt returns only rows in range, and allowed rows never emit.
    if (event->button() == Qt::LeftButton && row >= 0 && row == pressed && !m_allowed.contains(m_apps.at(row).appId))
        emit appClicked(m_apps.at(row).appId);
    event->accept();
}

void AppPickerList::keyPressEvent(QKeyEvent *event) {
    // Keys with other modifiers, such as Ctrl+Down, go to the base; so does every key when no row
    // is current.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (!plain || m_current < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (const row_keys::Move move = row_keys::moveOf(event); move != row_keys::Move::none) {
        // row_keys gives a choosable target, or −1 when there is none.
        const int target = row_keys::target(move, m_current, static_cast<int>(m_apps.size()),
                                            [this](int row) { return isChoosable(row); });
        // At the first or last row the arrow stays there: the keys never scroll the view on their own.
        m_ring.showForKeyboard();
        moveTo(target >= 0 ? target : m_current);
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // As on the kit's buttons: a key on a row the user cannot see as focused only shows where the keyboard is.
        if (!m_ring.isShown(*this)) {
            // Return and Enter go on to the base, which passes them to the parent, while Space
            // only shows the ring.
            if (event->key() != Qt::Key_Space) {
                QWidget::keyPressEvent(event);
                return;
            }
            m_ring.showForKeyboard();
            update(rowRect(m_current));
        } else {
            // m_current is at least 0 here, checked on entry.
            emit appClicked(m_apps.at(m_current).appId);
        }
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
}

void AppPickerList::focusInEvent(QFocusEvent *event) {
    m_ring.focusIn(event);
    // Tab lands on the first choosable row and Backtab on the last; other reasons keep the current
    // row unless there is none.
    if (event->reason() == Qt::TabFocusReason || m_current < 0)
        m_current = choosableFrom(0, +1);
    else if (event->reason() == Qt::BacktabFocusReason)
        m_current = choosableFrom(static_cast<int>(m_apps.size()) - 1, -1);
    if (m_current >= 0)
        moveTo(m_current);
    QWidget::focusInEvent(event);
}

void AppPickerList::focusOutEvent(QFocusEvent *event) {
    m_ring.focusOut(event);
    if (m_current >= 0)
        update(rowRect(m_current));
    QWidget::focusOutEvent(event);
}

// Tab and Backtab first walk the choosable rows and leave the list only past either end.
bool AppPickerList::focusNextPrevChild(bool next) {
    if (hasFocus() && m_current >= 0) {
        const int step = next ? +1 : -1;
        if (const int row = choosableFrom(m_current + step, step); row >= 0) {
            m_ring.showForKeyboard();
            moveTo(row);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void AppPickerList::changeEvent(QEvent *event) {
    // Colours and fonts are read at paint time, so these changes only need a repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace halvane
