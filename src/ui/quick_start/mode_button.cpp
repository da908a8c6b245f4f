/*
 * Wraps a PlainButton that fills the widget and holds one centred title, and passes the button's
 * clicks on as clicked. The selected look, a demi-bold white title on a cyan fill, comes only from
 * setSelected; a click never selects the button by itself.
 */
#include "ui/quick_start/mode_button.h"

#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>

namespace halvane {

ModeButton::ModeButton(const QString &title, QWidget *parent) : QWidget(parent), m_button(new PlainButton(this)) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Buttons default to their full width as a minimum; these give way to the layout (long names elide).
    m_button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(m_button);
    auto *inner = new QHBoxLayout(m_button);
    inner->setContentsMargins(0, 8, 0, 8);
    m_title = new ElidedLabel(title, theme::TextStyle::subheadline);
    m_title->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_title, 1);
    m_button->setAccessibleName(title);
    connect(m_button, &QAbstractButton::clicked, this, &ModeButton::clicked);
    m_selected = true; // so the first call paints the unselected look
    setSelected(false);
}

QString ModeButton::title() const {
    return m_title->text();
}

void ModeButton::setSelected(bool selected) {
    // Repeated calls with the same state do nothing, which is why the constructor first sets
    // m_selected to true.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_title->setTextStyle(theme::TextStyle::subheadline, selected ? QFont::DemiBold : QFont::Normal);
    if (selected)
        m_title->setColor(Qt::white);
    else
        m_title->setHierarchy(theme::Hierarchy::secondary);
    const QColor fill = selected ? theme::withAlpha(theme::cyan(this), 0.3) : QColor(Qt::transparent);
    m_button->setCardLook({fill, Qt::transparent}, 6);
}

} // namespace halvane
