#pragma once

#include "ui/common/theme.h"

#include <QString>

class QWidget;

namespace halvane {

class ElidedLabel;
class PlainButton;
class SymbolView;

// Small building blocks the main window's screens share, all made of kit pieces.
namespace window_parts {

// A plain button whose label is one symbol; the symbol view is the button's `symbol` child.
PlainButton *symbolButton(const QString &symbol, const QColor &color, qreal pointSize, const QString &accessibleName,
                          QWidget *parent = nullptr);
// The same with a colour that follows the window's appearance: a level, a name, or one worked out for the symbol.
PlainButton *symbolButton(const QString &symbol, theme::Hierarchy level, qreal pointSize,
                          const QString &accessibleName, QWidget *parent = nullptr);
PlainButton *symbolButton(const QString &symbol, theme::SystemColor color, qreal pointSize,
                          const QString &accessibleName, QWidget *parent = nullptr);
PlainButton *symbolButton(const QString &symbol, const theme::Ink &color, qreal pointSize,
                          const QString &accessibleName, QWidget *parent = nullptr);
SymbolView *buttonSymbol(PlainButton *button);

// A symbol beside a text, as the system's labels show them: 4 apart, in one style and colour level.
QWidget *iconLabel(const QString &symbol, const QString &text, theme::TextStyle style,
                   theme::Hierarchy level = theme::Hierarchy::primary, QFont::Weight weight = QFont::Normal);
// The same with an explicit colour for symbol and text.
QWidget *iconLabel(const QString &symbol, const QString &text, theme::TextStyle style, const QColor &color,
                   QFont::Weight weight = QFont::Normal);

QWidget *iconLabel(const QString &symbol, const QString &text, theme::TextStyle style, theme::SystemColor color,
                   QFont::Weight weight = QFont::Normal);

// An invisible widget as large as `like`, that keeps a title centred between a button and its twin.
QWidget *invisibleTwin(QWidget *like);

} // namespace window_parts

} // namespace halvane
