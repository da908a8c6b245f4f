#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace halvane {

class PlainButton;

// A footer link: a caption-sized text in a colour, without a bezel (Settings, Clear History, Quit).
class TextLink {
public:
    static PlainButton *create(const QString &text, const QColor &color, QWidget *parent = nullptr);
};

} // namespace halvane
