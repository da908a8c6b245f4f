/*
 * Lays a symbol and a text label side by side in the widget's own layout and paints a capsule
 * behind them. setText and text pass straight through to the label, so the badge keeps no copy of
 * the text.
 */
#include "ui/common/info_badge.h"

#include "ui/common/elided_label.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace halvane {

InfoBadge::InfoBadge(const QString &icon, const QString &text, QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Maximum horizontally: a layout may narrow the badge below its hint but never widens it past
    // it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    m_symbol = new SymbolView(icon, QColor(), theme::pixelSize(theme::TextStyle::caption2), this);
    m_symbol->setHierarchy(theme::Hierarchy::secondary);
    m_text = new ElidedLabel(text, theme::TextStyle::caption, this);
    m_text->setHierarchy(theme::Hierarchy::secondary);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
}

void InfoBadge::setText(const QString &text) {
    m_text->setText(text);
}

QString InfoBadge::text() const {
    return m_text->text();
}

void InfoBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::quaternary(this));
    // The capsule fills the whole rect, and the translucent background leaves the corners outside
    // it unpainted.
    painter.drawPath(theme::capsule(QRectF(rect())));
}

} // namespace halvane
