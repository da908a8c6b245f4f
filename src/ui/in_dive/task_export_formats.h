#pragma once

#include "session/task_item.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace halvane {

// The texts a checklist is exported as. Each walks the list in order: a task, then its subtasks; ids and the
// expanded flag are not exported.
namespace task_export {

// Compact JSON of one Things project with its to-dos and their checklist items.
QByteArray thingsJson(const QString &title, const QList<TaskItem> &tasks);
// "things:///add-json?data=" and the JSON percent-encoded as one query value: only unreserved characters stay, so
// no title can add parameters or change the data.
QByteArray thingsUrl(const QString &title, const QList<TaskItem> &tasks);

// The title, a blank line, then "[x] " or "[ ] " lines; subtasks indented by four spaces; every line ends with a
// line feed.
QString plainText(const QString &title, const QList<TaskItem> &tasks);

// An iCalendar object (RFC 5545) of one VTODO per task and subtask, each subtask related to its task; the calendar
// is named after the title. `newUid` makes each item's unique id.
QByteArray iCalendar(const QString &title, const QList<TaskItem> &tasks, const QDateTime &stamp,
                     const std::function<QString()> &newUid);
// TEXT value escaping and line folding as RFC 5545 gives them.
QString escapeICalText(const QString &text);
QByteArray foldICalLine(const QByteArray &line);

// A Markdown checklist under the title as a heading; markup characters in titles are escaped.
QByteArray markdown(const QString &title, const QList<TaskItem> &tasks);

} // namespace task_export

} // namespace halvane
