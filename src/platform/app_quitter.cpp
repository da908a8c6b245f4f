/*
 * Turns an AppQuitter outcome into the word the log prints; a value outside the enumeration gives
 * empty text.
 */
#include "platform/app_quitter.h"

namespace halvane {

QString AppQuitter::describe(Outcome outcome) {
    switch (outcome) {
    case Outcome::sent:
        return QStringLiteral("sent");
    case Outcome::notRunning:
        return QStringLiteral("not running");
    case Outcome::refused:
        return QStringLiteral("refused");
    }
    return QString();
}

} // namespace halvane
