#pragma once

#include <QString>

namespace halvane {

class Chip;

// The chip of one entry of a blocked-site list, the same in every editor (Settings, the popover, the main window, the
// custom form): an entry that blocks nothing (a stored "com", or "*." with no site left) is shown, not hidden, so it
// can be removed, and says why it is not applied.
namespace site_chip {

// Why a listed entry blocks nothing; empty when it blocks its site.
QString notAppliedReason(const QString &entry);

// Gives a chip the editor made for `entry`, in the editor's own shape and sizes, its colours: orange, filled at
// `fillOpacity`; or, for an entry that blocks nothing, grey, "· not applied" after the entry, a warning sign in front
// (`symbolSize` points) and the reason as its tooltip and accessible description.
void style(Chip *chip, const QString &entry, qreal fillOpacity, qreal symbolSize);

} // namespace site_chip

} // namespace halvane
