/*
 * Builds one permission row: a coloured symbol, the title with a check mark, a wrapped description
 * and an Enable button, side by side. The constructor builds the widgets once. setGranted then
 * switches the icon's colour and shows either the check mark or the button, so the row changes in
 * place when the permission does.
 */
#include "ui/popover/permission_row.h"

#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/common/wrapping_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvane {

PermissionRow::PermissionRow(const QString &icon, const QString &title, const QString &description, bool isGranted,
                             std::function<void()> action, QWidget *parent)
    : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The colour is left unset here; setGranted gives it green or orange.
    m_icon = new SymbolView(icon, QColor(), theme::pixelSize(theme::TextStyle::title2), this);
    m_icon->setFixedWidth(32);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(theme::standardSpacing);
    auto *name = new ElidedLabel(title, theme::TextStyle::subheadline, this);
    name->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    titleRow->addWidget(name);
    m_check = new SymbolView(QStringLiteral("checkmark.circle.fill"), theme::SystemColor::green,
                             theme::pixelSize(theme::TextStyle::caption), this);
    titleRow->addWidget(m_check);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto *what = new WrappingLabel(description, theme::TextStyle::caption, this);
    what->setHierarchy(theme::Hierarchy::secondary);
    texts->addWidget(what);
    row->addLayout(texts, 1);

    m_enable = new KitButton(QStringLiteral("Enable"), ButtonStyle::borderedProminent, this);
    m_enable->setControlSize(ControlSize::small);
    m_enable->setTint(theme::SystemColor::cyan);
    // An empty action leaves the button doing nothing, rather than calling an empty std::function,
    // which would throw bad_function_call.
    connect(m_enable, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    row->addWidget(m_enable, 0, Qt::AlignVCenter);
    // This seeds the opposite state so that setGranted's early return cannot skip the first
    // styling. Without it, a row that starts ungranted would keep an uncoloured icon and a visible
    // check mark.
    m_granted = !isGranted;
    setGranted(isGranted);
}

void PermissionRow::setGranted(bool granted) {
    // A repeated value changes nothing.
    if (granted == m_granted)
        return;
    m_granted = granted;
    m_icon->setColor(granted ? theme::SystemColor::green : theme::SystemColor::orange);
    m_check->setVisible(granted);
    m_enable->setVisible(!granted);
}

} // namespace halvane
