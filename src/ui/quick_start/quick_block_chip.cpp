/*
 * Builds a toggle chip for one site group: an outer layout holding a single PlainButton, and
 * inside the button a row with the group's symbol, its elided name and a check symbol. A click is
 * only forwarded as toggled(); the chip never flips its own state, so the owner decides and calls
 * setSelected with the accent colour. setSelected recolours the three parts and swaps the button's
 * card look, and the constructor calls it once so a new chip starts unselected in the theme's
 * cyan.
 */
#include "ui/quick_start/quick_block_chip.h"

#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>

namespace halvane {

QuickBlockChip::QuickBlockChip(const QString &name, const QString &icon, QWidget *parent)
    : QWidget(parent), m_name(name), m_button(new PlainButton(this)) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Buttons default to their full width as a minimum; these give way to the layout (long names elide).
    m_button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(m_button);
    // The row's layout belongs to the button itself, so the icon, name and check mark are drawn on
    // the button's face.
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(6);
    // The icon and check start with a null colour; the setSelected call at the end of the
    // constructor gives them their real colours.
    m_icon = new SymbolView(icon, QColor(), 11);
    m_label = new ElidedLabel(name, theme::TextStyle::caption);
    m_check = new SymbolView(QStringLiteral("circle"), QColor(), 12);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    m_button->setAccessibleName(name);
    connect(m_button, &QAbstractButton::clicked, this, &QuickBlockChip::toggled);
    setSelected(false, theme::cyan(this));
}

QString QuickBlockChip::checkSymbol() const {
    return m_check->symbol();
}

void QuickBlockChip::setSelected(bool selected, const QColor &accent) {
    m_selected = selected;
    const QColor content = selected ? QColor(Qt::white) : theme::secondary(this);
    m_icon->setColor(content);
    m_label->setColor(content);
    // The check symbol is how the selection shows besides colour; checkSymbol() reads it back.
    m_check->setSymbol(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_check->setColor(selected ? accent : theme::secondary(this));
    const PlainButton::Look look =
        selected ? PlainButton::Look{theme::withAlpha(accent, 0.15), theme::withAlpha(accent, 0.4)}
                 : PlainButton::Look{theme::withAlpha(Qt::white, 0.05), theme::withAlpha(Qt::white, 0.1)};
    m_button->setCardLook(look, 6);
}

} // namespace halvane
