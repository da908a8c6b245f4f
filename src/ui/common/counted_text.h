#pragma once

#include <QString>

namespace halvane {

// A count with its noun in the right number: "1 app", "3 apps", "0 sites".
inline QString countedText(qsizetype count, const QString &one, const QString &many) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

} // namespace halvane
