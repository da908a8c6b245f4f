/*
 * Wraps one Chip in a zero-margin row so a chosen application shows as a capsule tinted with the
 * given accent, with a small trailing cross. The chip's trailing click is forwarded as
 * removeRequested, which carries no arguments.
 */
#include "ui/quick_start/selected_app_chip.h"

#include "ui/common/chip.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>

namespace halvane {

SelectedAppChip::SelectedAppChip(const QString &appId, const QString &name, const QColor &accent, QWidget *parent)
    : QWidget(parent), m_appId(appId), m_chip(new Chip(name, this)) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_chip);
    m_chip->setTextStyle(theme::TextStyle::caption);
    m_chip->setTrailingSymbol(QStringLiteral("xmark.circle.fill"), 12);
    m_chip->setColors(accent, theme::withAlpha(accent, 0.2));
    m_chip->setCapsule(true);
    m_chip->setPadding(8, 4);
    m_chip->setSpacing(4);
    // Taps on the name do nothing, so only the cross, through trailingClicked below, can remove
    // the application.
    m_chip->setBodyClickable(false);
    connect(m_chip, &Chip::trailingClicked, this, &SelectedAppChip::removeRequested);
}

} // namespace halvane
