/*
 * Builds a chip for one blocked domain: a caption-sized capsule styled by site_chip with a
 * trailing cross, where only the cross reacts and calls onRemove when one was given.
 */
#include "ui/popover/blocked_domain_chip.h"

#include "ui/common/chip.h"
#include "ui/common/site_chip.h"
#include "ui/common/theme.h"

namespace halvane {

Chip *BlockedDomainChip::create(const QString &domain, std::function<void()> onRemove, QWidget *parent) {
    auto *chip = new Chip(domain, parent);
    chip->setAccessibleName(domain);
    chip->setTextStyle(theme::TextStyle::caption2);
    site_chip::style(chip, domain, 0.15, 10);
    chip->setCapsule(true);
    chip->setPadding(6, 3);
    chip->setSpacing(3);
    chip->setTrailingSymbol(QStringLiteral("xmark.circle.fill"), 10);
    chip->setBodyClickable(false);
    QObject::connect(chip, &Chip::trailingClicked, chip, [onRemove = std::move(onRemove)] {
        if (onRemove)
            onRemove();
    });
    return chip;
}

} // namespace halvane
