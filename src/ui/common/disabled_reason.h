#pragma once

#include <QString>

class QWidget;

namespace halvane {

// Enables `control`, or disables it and lets it say why: `why` becomes its tooltip and accessible description
// (read on hover and by screen readers) until it is enabled again, when the tooltip it had before comes back.
void setEnabledOrSayWhy(QWidget *control, bool enabled, const QString &why);

} // namespace halvane
