#pragma once

#include <QString>

namespace halvane {

// The key's name as XKB spells it in a shortcut (the portal's triggers and GNOME's bindings): the letters and the
// few other keys the hotkey recorder allows; empty for any other key.
inline QString xkbKeyName(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral("space");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    default:
        return {};
    }
}

} // namespace halvane
