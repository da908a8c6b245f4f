#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace halvane {

// Dragging a checklist tab onto another: what a drag carries and which drops a tab takes.
namespace session_tab_drag {

// Only archived tabs can be dragged.
bool canDrag(const std::optional<QUuid> &sessionId);
// The text a dragged tab carries: its session id in canonical upper-case form, or "" without one.
QString payload(const std::optional<QUuid> &sessionId);

// The session id a drop merges, or none when the tab refuses it. Only drags that started on one of this
// application's own tabs count: text dragged in from elsewhere is refused even when it reads as an id.
std::optional<QUuid> acceptedDrop(const QStringList &textItems, bool fromOwnTab,
                                  const std::optional<QUuid> &tabSessionId);

} // namespace session_tab_drag

} // namespace halvane
