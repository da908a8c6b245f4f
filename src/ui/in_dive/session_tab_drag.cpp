/*
 * Writes a session id as drag text and decides which dropped text names a session to merge into a
 * tab.
 */
#include "ui/in_dive/session_tab_drag.h"

#include <QRegularExpression>

namespace halvane::session_tab_drag {

bool canDrag(const std::optional<QUuid> &sessionId) {
    return sessionId.has_value();
}

QString payload(const std::optional<QUuid> &sessionId) {
    // Upper case without braces; no id gives an empty string.
    return sessionId ? sessionId->toString(QUuid::WithoutBraces).toUpper() : QString();
}

std::optional<QUuid> acceptedDrop(const QStringList &textItems, bool fromOwnTab,
                                  const std::optional<QUuid> &tabSessionId) {
    // Drops from elsewhere or with no items are refused; only the first item is read.
    if (!fromOwnTab || textItems.isEmpty())
        return std::nullopt;
    const QString &first = textItems.first();
    // The canonical 36-character form only (letters in either case): no braces, no other spellings.
    static const QRegularExpression canonical(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (first.isEmpty() || !canonical.match(first).hasMatch())
        return std::nullopt;
    const QUuid id = QUuid::fromString(first);
    // A tab's own id yields nothing; a tab without an id accepts any valid one.
    if (tabSessionId == id)
        return std::nullopt;
    return id;
}

} // namespace halvane::session_tab_drag
