#pragma once

#include "ui/common/theme.h"

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

namespace halvane {

class PlainButton;

// A footer link: a caption-sized text in a colour, without a bezel (Settings, Clear History, Quit).
class TextLink {
public:
    static PlainButton *create(const QString &text, const QColor &color, QWidget *parent = nullptr);
    // In a level of the text colour, or a colour worked out for the link, that follow its appearance.
    static PlainButton *create(const QString &text, theme::Hierarchy level, QWidget *parent = nullptr);
    static PlainButton *create(const QString &text, std::function<QColor(const QWidget *)> ink,
                               QWidget *parent = nullptr);
};

} // namespace halvane
