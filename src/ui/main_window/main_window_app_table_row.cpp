/*
 * Paints one application name as a clickable row with a fixed-size icon box at the right, wrapping
 * the name over as many lines as the column width needs. Pointer hover and the keyboard focus ring
 * give the same tint and arrow, except on a locked row, which shows a green lock instead. Sizes
 * come from the font: sizeHint fits the name on one line, and heightForWidth lays it out with the
 * same wrapping and text width the painter uses, so measured and painted lines agree. The click
 * handler runs only while the row is unlocked.
 */
#include "ui/main_window/main_window_app_table_row.h"

#include "ui/common/focus_ring.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/symbol_image.h"
#include "ui/common/theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

#include <cmath>

namespace halvane {

namespace {

constexpr int padH = 10;
constexpr int padV = 7;
constexpr int gap = 4;

qreal arrowBox() {
    // The icon box is 1.3 times the caption2 pixel size, so it grows with the text size setting.
    return theme::pixelSize(theme::TextStyle::caption2) * 1.3;
}

// Words break where they may, and a word longer than the line anywhere: no name is ever cut.
QTextOption nameWrapping() {
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

MainWindowAppTableRow::MainWindowAppTableRow(const QString &name, bool isAllowed, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_name(name), m_isAllowed(isAllowed), m_hover(new HoverFeedback(this)) {
    setObjectName(QStringLiteral("appRow"));
    setAccessibleName(name);
    setToolTip(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(theme::font(theme::TextStyle::caption));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Checked at click time, so a setLocked call made after construction still stops the callback.
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        if (onTap && !m_locked)
            onTap();
    });
}

void MainWindowAppTableRow::setLocked(bool locked) {
    m_locked = locked;
    // A locked row does nothing: no Tab stop.
    setFocusPolicy(locked ? Qt::NoFocus : Qt::TabFocus);
    setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Locked rows get a tooltip saying why a click does nothing; unlocking restores the plain
    // name.
    setToolTip(locked ? m_name + QStringLiteral(" — always allowed: no dive blocks it (Settings › Blocking)") : m_name);
    update();
}

QString MainWindowAppTableRow::arrowSymbol() const {
    return m_isAllowed ? QStringLiteral("arrow.right") : QStringLiteral("arrow.left");
}

bool MainWindowAppTableRow::isHovered() const {
    return m_hover->isHovered();
}

qreal MainWindowAppTableRow::arrowOpacity() const {
    // Keyboard focus counts the same as the pointer, matching the painted arrow.
    return m_hover->isHovered() || showsFocusRing() ? 1.0 : 0.0;
}

QColor MainWindowAppTableRow::hoverFill() const {
    // The tint is the colour of the destination column: red on an allowed row, green on a blocked
    // one.
    return theme::withAlpha(m_isAllowed ? theme::red(this) : theme::green(this), 0.15);
}

QSize MainWindowAppTableRow::sizeHint() const {
    const QFontMetricsF metrics(font());
    const int text = static_cast<int>(std::ceil(metrics.horizontalAdvance(m_name)));
    // Height is the taller of one text line and the icon box, plus 7 above and below.
    const int height = static_cast<int>(std::ceil(std::max(metrics.height(), arrowBox()))) + 2 * padV;
    // Width is the one-line name, 10 of padding each side, the 4 gap and the icon box.
    return {text + 2 * padH + gap + static_cast<int>(std::ceil(arrowBox())), height};
}

QSize MainWindowAppTableRow::minimumSizeHint() const {
    // Without the text the row can narrow down to padding, gap and icon; heightForWidth then adds
    // the lines the wrapped name needs.
    return {2 * padH + gap + static_cast<int>(std::ceil(arrowBox())), sizeHint().height()};
}

int MainWindowAppTableRow::heightForWidth(int width) const {
    // Kept at least 1 so a width below the padding and icon box still yields a positive line
    // width.
    const qreal textWidth = std::max<qreal>(1, width - 2 * padH - gap - arrowBox());
    QTextLayout layout(m_name, font());
    layout.setTextOption(nameWrapping());
    layout.beginLayout();
    qreal text = 0;
    // Lines are created at the text width until the name runs out, and their heights are summed.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        text += line.height();
    }
    layout.endLayout();
    // Never shorter than the one-line height, so a short name keeps room for the icon box.
    return std::max(sizeHint().height(), static_cast<int>(std::ceil(text)) + 2 * padV);
}

void MainWindowAppTableRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Reached by the keyboard it shows, as under the pointer, where Space sends it.
    const bool hovered = (m_hover->isHovered() || showsFocusRing()) && !m_locked;
    if (hovered)
        painter.fillRect(rect(), hoverFill());
    if (showsFocusRing())
        FocusRing::paint(painter, *this, QRectF(rect()), 4, false);
    const qreal box = arrowBox();
    // Matches the text width in heightForWidth, so the painted lines fit the height the layout
    // gave.
    const QRectF textRect(padH, 0, width() - 2 * padH - gap - box, height());
    painter.setFont(font());
    painter.setPen(theme::primary(this));
    painter.drawText(textRect, m_name, nameWrapping());
    // The lock shows all the time on a locked row, the arrow only while hovered or focused.
    if (hovered || m_locked) {
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolImage::paint(painter, QRectF(width() - padH - box, (height() - box) / 2, box, box),
                           m_locked ? QStringLiteral("lock.fill") : arrowSymbol(),
                           m_locked ? theme::green(this) : theme::tertiary(this));
    }
}

bool MainWindowAppTableRow::showsFocusRing() const {
    return m_ring.isShown(*this);
}

void MainWindowAppTableRow::focusInEvent(QFocusEvent *event) {
    m_ring.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

void MainWindowAppTableRow::focusOutEvent(QFocusEvent *event) {
    m_ring.focusOut(event);
    QAbstractButton::focusOutEvent(event);
}

void MainWindowAppTableRow::keyPressEvent(QKeyEvent *event) {
    // The focus ring sees keys first; only the ones it does not consume reach the button's own
    // handling.
    if (!m_ring.keyPress(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void MainWindowAppTableRow::keyReleaseEvent(QKeyEvent *event) {
    if (!m_ring.keyRelease(*this, event))
        QAbstractButton::keyReleaseEvent(event);
}

} // namespace halvane
