#pragma once

#include "ui/common/theme.h"

#include <QString>

class QWidget;

namespace halvane {

class KitButton;

// Labels shared by the first-run setup and the main window's forward buttons.

// The round badge at the top of a setup screen: a circle 80 across filled with `color` at 20 %, the symbol on it at
// 36 points in the full colour, both following the appearance.
QWidget *setupHeaderBadge(theme::SystemColor color, const QString &symbol, QWidget *parent = nullptr);

// A title followed by a symbol, side by side, as a button's label (no styling of its own).
void titleSymbolLabel(KitButton *button, const QString &title, const QString &symbol);

// The forward buttons' label: the title followed by "arrow.right", stretched to the full width, with
// `verticalPadding` added to the button's height. Call it after the button's control size is set.
void arrowButtonLabel(KitButton *button, const QString &title, int verticalPadding);

} // namespace halvane
