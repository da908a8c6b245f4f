#pragma once

#include "ui/common/theme.h"

#include <QString>

class QLabel;
class QScrollArea;
class QWidget;

namespace halvane::onboarding {

// Small building blocks of the setup screens, made of kit pieces and plain Qt widgets styled through the theme.

// The screens' own multi-line texts, wrapped at words (plain text), in a level of the text colour that follows the
// label's appearance.
QLabel *wrappedText(const QString &text, theme::TextStyle style, theme::Hierarchy level,
                    Qt::Alignment alignment = Qt::AlignLeft, QFont::Weight weight = QFont::Normal,
                    QWidget *parent = nullptr);

// The screens' own texts with inline emphasis: words between double asterisks are bold, the asterisks are not
// shown. Only for texts of the program, never for outside text.
QLabel *emphasizedText(const QString &text, theme::TextStyle style, theme::Hierarchy level, QWidget *parent = nullptr);
// "**Masks distractions** - …" as rich text: everything escaped, the marked words in <b>.
QString emphasisMarkup(const QString &text);

// A vertical scroll area on the window's own background, scroll indicator shown when the content is taller.
QScrollArea *verticalScrollArea(QWidget *content, QWidget *parent = nullptr);

// The height the page in `scroll` takes in a window `width` wide, measured with room for the scroll bar so the page
// fits whole when the screen allows: what a screen that takes its own height asks for.
int pageHeight(const QScrollArea *scroll, int width);

} // namespace halvane::onboarding
