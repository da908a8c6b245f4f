#pragma once

class QPainter;
class QRegion;
class QWidget;

namespace halvane::backdrop {

// A widget that lies straight on its ancestors' backgrounds, none of them drawing anything there but its fill (a
// floating window's material, a background filled in one colour), and repaints often (a ticking time) may draw what
// lies under it itself: then it is opaque, and each repaint draws it alone, not every widget from the window down.
// Not under a graphics effect (a fade): an opaque widget's repaint is drawn alone, past the effect. One present as the
// widget shows keeps it transparent.

// Draws over `area` of `widget` what its ancestors draw there: the nearest filled background, or the floating
// window's material. False when neither can be drawn (a pattern, a plain window).
bool paintUnder(const QWidget *widget, QPainter &painter, const QRegion &area);

// Makes `widget` opaque while `on` and what lies under it can be drawn, looked at again each time it shows, where it
// then lies. Its paint event draws through paintUnder while it is opaque.
void keepOpaque(QWidget *widget, bool on);

} // namespace halvane::backdrop
