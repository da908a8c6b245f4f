/*
 * Builds one statistics row of symbol, secondary label and right-aligned value, and drives its
 * entrance through RevealEffect. The constructor first holds the row hidden and then applies the
 * requested show state. A row created with showAnimation true therefore springs in at once after
 * its delay.
 */
#include "ui/popover/stat_row.h"

#include "ui/common/elided_label.h"
#include "ui/common/motion.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/popover/reveal_effect.h"

#include <QHBoxLayout>

namespace halvane {

namespace {
// Hidden start: transparent, unscaled, shifted 20 to the right.
constexpr RevealEffect::From hidden{0, 1, 20};
} // namespace

StatRow::StatRow(const QString &icon, const QColor &iconColor, const QString &label, const QString &value,
                 bool showAnimation, double delay, QWidget *parent)
    : QWidget(parent), m_show(false), m_delay(delay) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::standardSpacing);
    m_symbol = new SymbolView(icon, iconColor, theme::pixelSize(theme::TextStyle::title3), this);
    m_symbol->setFixedWidth(30);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_label = new ElidedLabel(label, theme::TextStyle::subheadline, this);
    m_label->setHierarchy(theme::Hierarchy::secondary);
    row->addWidget(m_label, 1);
    m_value = new ElidedLabel(value, theme::TextStyle::headline, this);
    m_value->setTextStyle(theme::TextStyle::headline, QFont::DemiBold);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_value, 0);
    RevealEffect::hold(this, hidden);
    setShowAnimation(showAnimation);
}

void StatRow::setShowAnimation(bool show) {
    // Repeating the current state does nothing, so a running entrance is not restarted.
    if (show == m_show)
        return;
    m_show = show;
    // Only the streak's flame pulses, once the rows are shown.
    m_symbol->setBreathing(show && m_symbol->symbol() == QLatin1String("flame.fill"));
    // True springs the row in after m_delay. False returns it to the hidden state at once, without
    // an exit animation.
    if (show)
        RevealEffect::reveal(this, hidden, MotionCurve::spring(0.4, 0.7), m_delay);
    else
        RevealEffect::hold(this, hidden);
}

QString StatRow::label() const {
    return m_label->text();
}

QString StatRow::value() const {
    return m_value->text();
}

} // namespace halvane
