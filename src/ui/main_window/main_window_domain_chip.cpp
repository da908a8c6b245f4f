/*
 * Shows one domain as a fixed-size capsule Chip with a trailing cross. Only the cross reacts to
 * clicks, and it calls onRemove when one is given. site_chip::style colours the chip according to
 * the domain.
 */
#include "ui/main_window/main_window_domain_chip.h"

#include "ui/common/chip.h"
#include "ui/common/site_chip.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>

namespace halvane {

MainWindowDomainChip::MainWindowDomainChip(const QString &domain, std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent), m_domain(domain), m_chip(new Chip(domain, this)) {
    // Chips keep their whole text: the strip scrolls instead.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_chip);
    m_chip->setObjectName(QStringLiteral("domainChip"));
    m_chip->setAccessibleName(domain);
    m_chip->setTextStyle(theme::TextStyle::caption2);
    m_chip->setCapsule(true);
    m_chip->setPadding(6, 3);
    m_chip->setSpacing(3);
    m_chip->setTrailingSymbol(QStringLiteral("xmark.circle.fill"), 10);
    // Clicks on the domain text do nothing; only the cross removes the entry.
    m_chip->setBodyClickable(false);
    m_chip->setToolTip(QStringLiteral("Remove %1").arg(domain));
    // An entry that blocks nothing says why instead, in grey.
    site_chip::style(m_chip, domain, 0.15, 10);
    // An empty onRemove makes the cross do nothing.
    connect(m_chip, &Chip::trailingClicked, this, [onRemove = std::move(onRemove)] {
        if (onRemove)
            onRemove();
    });
}

} // namespace halvane
