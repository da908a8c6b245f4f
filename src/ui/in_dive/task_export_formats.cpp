#include "ui/in_dive/task_export_formats.h"

#include "platform/json_writer.h"
#include "platform/script_runner.h"

#include <QStringList>
#include <QUrl>

namespace halvane::task_export {

namespace {

QString quoted(const QString &text) {
    return ScriptRunner::escapeForLiteral(text);
}

QString done(bool completed) {
    return completed ? QStringLiteral("true") : QStringLiteral("false");
}

QString noteMark(bool completed) {
    return completed ? QStringLiteral("\u2611\uFE0F") : QStringLiteral("\u2610");
}

QString textMark(bool completed) {
    return completed ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
}

// One line of inline text: a line break (of any kind an editor may show as one) becomes a space, so a title can never
// start a list item or a heading of its own; markup characters are escaped.
QString markdownEscaped(const QString &text) {
    static const QString markup = QStringLiteral("\\`*_[]<>#|~&");
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\r':
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            [[fallthrough]];
        case '\n':
        case '\v':
        case '\f':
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
    out.append(foldICalLine(line.toUtf8()));
    out.append("\r\n");
}

} // namespace

QString remindersScript(const QString &title, const QList<TaskItem> &tasks) {
    QStringList lines;
    lines << QStringLiteral("tell application \"Reminders\"")
          << QStringLiteral("    set newList to make new list with properties {name:\"%1\"}").arg(quoted(title));
    for (const TaskItem &task : tasks) {
        lines << QStringLiteral("tell newList")
              << QStringLiteral("    set newReminder to make new reminder with properties {name:\"%1\", completed:%2}")
                     .arg(quoted(task.title), done(task.isCompleted));
        for (const SubTask &subtask : task.subtasks) {
            lines << QStringLiteral("    tell newReminder")
                  << QStringLiteral("        make new reminder with properties {name:\"%1\", completed:%2}")
                         .arg(quoted(subtask.title), done(subtask.isCompleted))
                  << QStringLiteral("    end tell");
        }
        lines << QStringLiteral("end tell");
    }
    lines << QStringLiteral("end tell");
    return lines.join(QLatin1Char('\n'));
}

QString notesScript(const QString &title, const QList<TaskItem> &tasks) {
    // The body is one line of script text: each "\n" is a backslash and an n that the script turns into a break.
    const QString breakMark = QStringLiteral("\\n");
    const auto inBody = [](const QString &text) { return quoted(escapeHtml(text)); };
    QString body = QStringLiteral("# ") + inBody(title) + breakMark + breakMark;
    for (const TaskItem &task : tasks) {
        body += noteMark(task.isCompleted) + QLatin1Char(' ') + inBody(task.title) + breakMark;
        for (const SubTask &subtask : task.subtasks)
            body += QStringLiteral("    ") + noteMark(subtask.isCompleted) + QLatin1Char(' ') + inBody(subtask.title) +
                    breakMark;
    }
    body += breakMark + QStringLiteral("---") + breakMark + QStringLiteral("Exported from Halvane");

    QStringList lines;
    lines << QStringLiteral("tell application \"Notes\"") << QStringLiteral("    activate")
          << QStringLiteral("    tell account \"iCloud\"")
          << QStringLiteral("        make new note at folder \"Notes\" with properties {name:\"%1\", body:\"%2\"}")
                 .arg(quoted(title), body)
          << QStringLiteral("    end tell") << QStringLiteral("end tell");
    return lines.join(QLatin1Char('\n'));
}

QByteArray thingsJson(const QString &title, const QList<TaskItem> &tasks) {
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
    if (line.size() <= limit)
        return line;
    QByteArray out;
    qsizetype start = 0;
    qsizetype room = limit;
    while (line.size() - start > room) {
        qsizetype end = start + room;
        while (end > start && (static_cast<unsigned char>(line.at(end)) & 0xC0) == 0x80)
            --end;
        out.append(line.constData() + start, end - start);
        out.append("\r\n ");
        start = end;
        room = limit - 1;
    }
    out.append(line.constData() + start, line.size() - start);
    return out;
}

QByteArray iCalendar(const QString &title, const QList<TaskItem> &tasks, const QDateTime &stamp,
                     const std::function<QString()> &newUid) {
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
    writeLine(out, QStringLiteral("X-WR-CALNAME:") + escapeICalText(title));
    for (const TaskItem &task : tasks) {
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
    text += QStringLiteral("\n---\nExported from Halvane\n");
    return text.toUtf8();
}

QString escapeHtml(const QString &text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

} // namespace halvane::task_export
