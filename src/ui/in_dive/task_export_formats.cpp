/*
 * Serialises a checklist title plus tasks with subtasks into export texts: Things JSON and its
 * URL, plain text, iCalendar to-dos and Markdown. Each format walks the tasks in order, writing
 * every task followed by its subtasks. The Markdown and iCalendar formats escape titles with their
 * own helpers. iCalendar content lines go through writeLine, which folds each line by bytes and
 * ends it with CR LF.
 */
#include "ui/in_dive/task_export_formats.h"

#include "platform/json_writer.h"

#include <QStringList>
#include <QUrl>

namespace halvane::task_export {

namespace {

// Plain-text and Markdown-free marker; markdown uses its own "- [x] " form.
QString textMark(bool completed) {
    return completed ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
}

// One line of inline text: a line break (of any kind an editor may show as one) becomes a space, so a title can never
// start a list item or a heading of its own; markup characters are escaped.
QString markdownEscaped(const QString &text) {
    // The backslash is itself in this list, so an existing backslash is escaped too and cannot
    // combine with the next character.
    static const QString markup = QStringLiteral("\\`*_[]<>#|~&");
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\r':
            // A CR LF pair becomes one space, not two; a lone CR becomes one too. For example,
            // "a\r\nb" gives "a b".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            [[fallthrough]];
        case '\n':
        case '\v':
        case '\f':
        // NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR are treated as line breaks as well.
        case 0x85:
        case 0x2028:
        case 0x2029:
            out.append(QLatin1Char(' '));
            continue;
        default:
            break;
        }
        if (markup.contains(c))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

void writeLine(QByteArray &out, const QString &line) {
    // Folding works on the UTF-8 bytes, because the 75-octet limit counts octets, not characters.
    out.append(foldICalLine(line.toUtf8()));
    out.append("\r\n");
}

} // namespace

QByteArray thingsJson(const QString &title, const QList<TaskItem> &tasks) {
    // Layout: an array with one project object, whose items are the to-dos.
    stored::JsonWriter json;
    json.beginArray();
    json.beginObject();
    json.key(QLatin1StringView("type"));
    json.text(u"project");
    json.key(QLatin1StringView("title"));
    json.text(title);
    json.key(QLatin1StringView("items"));
    json.beginArray();
    for (const TaskItem &task : tasks) {
        json.beginObject();
        json.key(QLatin1StringView("type"));
        json.text(u"to-do");
        json.key(QLatin1StringView("title"));
        json.text(task.title);
        json.key(QLatin1StringView("completed"));
        json.boolean(task.isCompleted);
        // The checklist-items key is written only for tasks that have subtasks, so a task without
        // any has no such key.
        if (!task.subtasks.isEmpty()) {
            json.key(QLatin1StringView("checklist-items"));
            json.beginArray();
            for (const SubTask &subtask : task.subtasks) {
                json.beginObject();
                json.key(QLatin1StringView("title"));
                json.text(subtask.title);
                json.key(QLatin1StringView("completed"));
                json.boolean(subtask.isCompleted);
                json.endObject();
            }
            json.endArray();
        }
        json.endObject();
    }
    json.endArray();
    json.endObject();
    json.endArray();
    return json.take();
}

QByteArray thingsUrl(const QString &title, const QList<TaskItem> &tasks) {
    // toPercentEncoding leaves exactly the unreserved characters (letters, digits, "-", ".", "_", "~") as they are.
    return QByteArrayLiteral("things:///add-json?data=") + thingsJson(title, tasks).toPercentEncoding();
}

QString plainText(const QString &title, const QList<TaskItem> &tasks) {
    QString text = title + QStringLiteral("\n\n");
    for (const TaskItem &task : tasks) {
        // Titles go in unescaped here, so a title with a line break spans several lines of the
        // output.
        text += textMark(task.isCompleted) + task.title + QLatin1Char('\n');
        for (const SubTask &subtask : task.subtasks)
            text += QStringLiteral("    ") + textMark(subtask.isCompleted) + subtask.title + QLatin1Char('\n');
    }
    return text;
}

QString escapeICalText(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\':
            // Backslash, semicolon and comma are the TEXT value's special characters; for example,
            // "a,b\r\nc" becomes "a\,b\nc".
            out.append(QStringLiteral("\\\\"));
            break;
        case ';':
            out.append(QStringLiteral("\\;"));
            break;
        case ',':
            out.append(QStringLiteral("\\,"));
            break;
        case '\r':
            // CR LF is one break; a lone CR is one too.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out.append(QStringLiteral("\\n"));
            break;
        case '\n':
            out.append(QStringLiteral("\\n"));
            break;
        default:
            // Control characters other than tab may not appear in a TEXT value.
            if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F)
                break;
            out.append(c);
        }
    }
    return out;
}

QByteArray foldICalLine(const QByteArray &line) {
    // At most 75 octets per physical line, never inside a UTF-8 sequence; continuation lines start with a space.
    constexpr qsizetype limit = 75;
    // Lines of 75 bytes or fewer pass through unchanged.
    if (line.size() <= limit)
        return line;
    QByteArray out;
    qsizetype start = 0;
    qsizetype room = limit;
    while (line.size() - start > room) {
        qsizetype end = start + room;
        // Steps back past UTF-8 continuation bytes (10xxxxxx), so each split lands before a lead
        // byte and no character is cut in half.
        while (end > start && (static_cast<unsigned char>(line.at(end)) & 0xC0) == 0x80)
            --end;
        out.append(line.constData() + start, end - start);
        out.append("\r\n ");
        start = end;
        // Continuation lines start with a space, which uses up one of their 75 octets. A 200-byte
        // ASCII line therefore splits into 75, then 1 + 74, then 1 + 51.
        room = limit - 1;
    }
    out.append(line.constData() + start, line.size() - start);
    return out;
}

QByteArray iCalendar(const QString &title, const QList<TaskItem> &tasks, const QDateTime &stamp,
                     const std::function<QString()> &newUid) {
    // One UTC stamp in the basic form with a trailing Z serves every DTSTAMP and COMPLETED in the
    // file.
    const QString when = stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QByteArray out;
    const auto todo = [&](const QString &uid, const QString &summary, bool completed, const QString &parent) {
        writeLine(out, QStringLiteral("BEGIN:VTODO"));
        writeLine(out, QStringLiteral("UID:") + uid);
        writeLine(out, QStringLiteral("DTSTAMP:") + when);
        writeLine(out, QStringLiteral("SUMMARY:") + escapeICalText(summary));
        writeLine(out, QStringLiteral("STATUS:") +
                           (completed ? QStringLiteral("COMPLETED") : QStringLiteral("NEEDS-ACTION")));
        if (completed) {
            writeLine(out, QStringLiteral("COMPLETED:") + when);
            writeLine(out, QStringLiteral("PERCENT-COMPLETE:100"));
        }
        if (!parent.isEmpty())
            writeLine(out, QStringLiteral("RELATED-TO;RELTYPE=PARENT:") + parent);
        writeLine(out, QStringLiteral("END:VTODO"));
    };

    writeLine(out, QStringLiteral("BEGIN:VCALENDAR"));
    writeLine(out, QStringLiteral("VERSION:2.0"));
    writeLine(out, QStringLiteral("PRODID:-//Halvane//Checklist Export//EN"));
    writeLine(out, QStringLiteral("CALSCALE:GREGORIAN"));
    // The calendar name is escaped like any other TEXT value.
    writeLine(out, QStringLiteral("X-WR-CALNAME:") + escapeICalText(title));
    for (const TaskItem &task : tasks) {
        // The task's UID is kept so that each of its subtasks can name it as parent; newUid runs
        // once per task and once per subtask.
        const QString uid = newUid();
        todo(uid, task.title, task.isCompleted, {});
        for (const SubTask &subtask : task.subtasks)
            todo(newUid(), subtask.title, subtask.isCompleted, uid);
    }
    writeLine(out, QStringLiteral("END:VCALENDAR"));
    return out;
}

QByteArray markdown(const QString &title, const QList<TaskItem> &tasks) {
    QString text = QStringLiteral("# ") + markdownEscaped(title) + QStringLiteral("\n\n");
    const auto mark = [](bool completed) { return completed ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] "); };
    for (const TaskItem &task : tasks) {
        text += mark(task.isCompleted) + markdownEscaped(task.title) + QLatin1Char('\n');
        for (const SubTask &subtask : task.subtasks)
            text +=
                QStringLiteral("    ") + mark(subtask.isCompleted) + markdownEscaped(subtask.title) + QLatin1Char('\n');
    }
    // A horizontal rule and a footer follow the last item.
    text += QStringLiteral("\n---\nExported from Halvane\n");
    return text.toUtf8();
}

} // namespace halvane::task_export
