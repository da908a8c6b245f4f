#pragma once

#include <QColor>
#include <QString>

namespace halvane {

class PlainButton;

// Small controls the in-dive windows share, composed from the kit.
namespace in_dive_controls {

// A plain button showing one symbol, with the pointing-hand cursor and an optional tooltip. It takes no focus: the
// floating timer never takes it, and the checklist keeps it for its fields.
PlainButton *symbolButton(const QString &symbol, const QColor &color, qreal pointSize, const QString &toolTip = {});

} // namespace in_dive_controls

} // namespace halvane
