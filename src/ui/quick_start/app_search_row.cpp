/*
 * Lays out one search result inside a PlainButton that fills the whole widget, so the check
 * symbol, name and category all sit on the button and a press anywhere on the row counts. The
 * outer widget only holds the button; the selection lives in m_selected and is redrawn by
 * setSelected, which the constructor also calls to draw the first look. Always-allowed rows differ
 * in their category text and colour, take no keyboard focus and never emit toggled.
 */
#include "ui/quick_start/app_search_row.h"

#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>

namespace halvane {

AppSearchRow::AppSearchRow(const InstalledApp &app, bool isSelected, const QColor &accent, QWidget *parent,
                           bool isAlwaysAllowed)
    : QWidget(parent), m_app(app), m_selected(isSelected), m_alwaysAllowed(isAlwaysAllowed),
      m_button(new PlainButton(this)) {
    m_button->setObjectName(QStringLiteral("appSearchRow"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Buttons default to their full width as a minimum; these give way to the layout (long names elide).
    m_button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(m_button);
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    // Placeholder symbol and colour; setSelected at the end of the constructor sets the real ones.
    m_check = new SymbolView(QStringLiteral("circle"), theme::secondary(this), 14);
    m_name = new ElidedLabel(app.name, theme::TextStyle::subheadline);
    m_category = new ElidedLabel(isAlwaysAllowed ? alwaysAllowedText() : app.category, theme::TextStyle::caption2);
    if (isAlwaysAllowed)
        m_category->setColor(theme::SystemColor::green);
    else
        m_category->setHierarchy(theme::Hierarchy::tertiary);
    // The category is never cut: the name gives way first.
    m_category->setMinimumWidth(m_category->sizeHint().width());
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    row->addWidget(m_category, 0, Qt::AlignVCenter);
    m_button->setCardLook({Qt::transparent, Qt::transparent}, {theme::withAlpha(Qt::white, 0.08), Qt::transparent}, 6);
    m_button->setAccessibleName(app.name);
    if (isAlwaysAllowed) {
        m_button->setToolTip(QStringLiteral("No dive blocks it (Settings › Blocking)"));
        m_button->setFocusPolicy(Qt::NoFocus); // nothing to change: no keyboard stop
    } else {
        // The row does not flip m_selected on a click; it only reports it, and the owner answers
        // with setSelected.
        connect(m_button, &QAbstractButton::clicked, this, &AppSearchRow::toggled);
    }
    setSelected(isSelected, accent);
}

void AppSearchRow::setSelected(bool selected, const QColor &accent) {
    m_selected = selected;
    // The lock wins over selection: an always-allowed row shows lock.fill in green even when it
    // was created as selected.
    m_check->setSymbol(m_alwaysAllowed ? QStringLiteral("lock.fill")
                       : selected      ? QStringLiteral("checkmark.circle.fill")
                                       : QStringLiteral("circle"));
    m_check->setColor(m_alwaysAllowed ? theme::green(this) : selected ? accent : theme::secondary(this));
}

bool AppSearchRow::isHovered() const {
    // The button fills the row with no margins, so its hover state is the row's.
    return m_button->isHovered();
}

} // namespace halvane
