/*
 * Lays out a statistic as a SymbolView beside two ElidedLabels stacked vertically. Every setter
 * and getter forwards straight to those children, so the children hold all of the badge's state.
 */
#include "ui/common/stat_badge.h"

#include "ui/common/elided_label.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvane {

StatBadge::StatBadge(const QString &icon, const QString &value, const QString &label, std::optional<int> wiggleTrigger,
                     QWidget *parent)
    : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    // Zero margins let the badge sit flush in whatever layout holds it.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_symbol = new SymbolView(icon, QColor(), theme::pixelSize(theme::TextStyle::body), this);
    m_symbol->setHierarchy(theme::Hierarchy::secondary);
    // The first value is where the badge starts, not a change.
    m_symbol->setWiggleTrigger(wiggleTrigger.value_or(0), false);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    m_value = new ElidedLabel(value, theme::TextStyle::subheadline, this);
    // The value label is given subheadline again here, now with medium weight.
    m_value->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    m_label = new ElidedLabel(label, theme::TextStyle::caption2, this);
    m_label->setHierarchy(theme::Hierarchy::secondary);
    texts->addWidget(m_value);
    texts->addWidget(m_label);
    row->addLayout(texts);
}

void StatBadge::setValue(const QString &value) {
    m_value->setText(value);
}

void StatBadge::setLabel(const QString &label) {
    m_label->setText(label);
}

void StatBadge::setWiggleTrigger(std::optional<int> trigger) {
    // Unlike the constructor, no second argument is passed, so SymbolView's default applies. An
    // empty optional becomes 0, so clearing a trigger that was 0 is no change.
    m_symbol->setWiggleTrigger(trigger.value_or(0));
}

void StatBadge::setDrawsBackdrop(bool on) {
    // Only the two texts take the backdrop setting; the symbol is left as it is.
    m_value->setDrawsBackdrop(on);
    m_label->setDrawsBackdrop(on);
}

QString StatBadge::value() const {
    return m_value->text();
}

QString StatBadge::label() const {
    return m_label->text();
}

} // namespace halvane
