/*
 * Tests the byte-exact output of the task export formats (Things JSON and URL, plain text,
 * Markdown, iCalendar) and of the TaskExporter that sends a checklist to file saving, URL opening,
 * the clipboard and user messages. The format tests call the pure task_export functions with fixed
 * inputs and compare bytes, and the iCalendar output is also parsed back with libical.
 * ExporterTest builds each TaskExporter from in-memory files, a manual clock and lambdas that
 * record what was opened, copied and reported. Those lambdas read fixture flags such as
 * openSucceeds and thingsInstalled when they are called. The last test saves into a real temporary
 * Documents folder while an AppBlocker is active, and checks that showing the saved files starts
 * nothing the blocker counts.
 */
#include "ui/in_dive/task_export_formats.h"
#include "ui/in_dive/task_exporter.h"

#include "blocking/app_blocker.h"
#include "platform/linux/documents_checklist_files.h"
#include "platform/linux/file_manager_reveal.h"
#include "support/fake_accessibility.h"
#include "support/in_memory_app_quitter.h"
#include "support/in_memory_checklist_files.h"
#include "support/in_memory_user_defaults.h"
#include "support/in_memory_workspace.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/task_items.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <libical/ical.h>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// One open task with a done subtask, then a done task without subtasks; titles with the characters that matter.
const QString kTitle = QStringLiteral("Plan \"Q3\" \\ review");
// Two tasks and one subtask, three items in all, so the iCalendar export of this list holds three
// VTODOs. The quote, ampersand and angle brackets test escaping in each format.
QList<TaskItem> checklist() {
    return {task(QStringLiteral("Call \"Bob\""), false, {sub(QStringLiteral("Agenda & <notes>"), true)}),
            task(QStringLiteral("Email"), true)};
}

} // namespace

TEST(TaskExportFormats, ThingsJsonAndAUrlThatCannotBeSplit) {
    // Each task becomes a "to-do" with its completed flag, and subtasks become "checklist-items"
    // without a type. All of it sits inside one "project" named after the list.
    EXPECT_EQ(
        task_export::thingsJson("T", {task("t", false, {sub("s", true)}), task("u", true)}),
        R"([{"type":"project","title":"T","items":[{"type":"to-do","title":"t","completed":false,)"
        R"("checklist-items":[{"title":"s","completed":true}]},{"type":"to-do","title":"u","completed":true}]}])");

    // Titles that would add parameters or end the value if left as they are.
    const QList<TaskItem> tricky{task(QStringLiteral("a&data=evil+b c=d#e?f/g"))};
    // The non-ASCII list title forces its UTF-8 bytes to be percent-encoded alongside the tricky
    // task title.
    const QByteArray url = task_export::thingsUrl(QStringLiteral("Ünïcode ✓"), tricky);
    ASSERT_TRUE(url.startsWith("things:///add-json?data="));
    const QByteArray value = url.mid(qsizetype(strlen("things:///add-json?data=")));
    // Every byte after "data=" must be unreserved or '%', so the '&', '=', '+', '#', '?', '/' and
    // spaces from the title can only appear as percent escapes.
    for (const char c : value)
        EXPECT_TRUE(QByteArrayView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%").contains(c))
            << c;
    const QUrl parsed = QUrl::fromEncoded(url, QUrl::StrictMode);
    ASSERT_TRUE(parsed.isValid());
    EXPECT_EQ(parsed.scheme(), "things");
    // Strict parsing rejects malformed escapes, and re-encoding to the same bytes shows that Qt
    // found nothing left to encode.
    EXPECT_EQ(parsed.toEncoded(), url);
    const QUrlQuery query(parsed);
    // A single query item proves that "&data=evil" in the title did not start a second parameter.
    ASSERT_EQ(query.queryItems().size(), 1);
    // Fully decoding the value must give back the JSON byte for byte.
    EXPECT_EQ(query.queryItemValue("data", QUrl::FullyDecoded).toUtf8(),
              task_export::thingsJson(QStringLiteral("Ünïcode ✓"), tricky));
}

TEST(TaskExportFormats, PlainTextBytes) {
    // Each task is marked "[ ]" or "[x]" and subtasks are indented four spaces. Quotes,
    // backslashes, '&' and '<' stay as typed, and the text ends with a newline.
    EXPECT_EQ(task_export::plainText(kTitle, checklist()),
              "Plan \"Q3\" \\ review\n\n[ ] Call \"Bob\"\n    [x] Agenda & <notes>\n[x] Email\n");
}

TEST(TaskExportFormats, MarkdownEscapesMarkup) {
    // The title becomes a "# " heading and tasks become "- [ ]" items. A blank line, "---" and a
    // fixed footer close the note. Parentheses are not escaped: "(y)" stays as it is.
    EXPECT_EQ(task_export::markdown(QStringLiteral("# Plan *bold*"),
                                    {task(QStringLiteral("<b>x</b> [link](y)"), false, {sub("a_b", true)})}),
              "# \\# Plan \\*bold\\*\n\n"
              "- [ ] \\<b\\>x\\</b\\> \\[link\\](y)\n"
              "    - [x] a\\_b\n"
              "\n---\nExported from Halvane\n");
}

TEST(TaskExportFormats, MarkdownEscapesEveryMarkupCharacterWherever) {
    // Each of these twelve characters must get one backslash in the title, the task and the
    // subtask. For example '|' turns "a|b" into "a\|b".
    for (const QChar c : QStringLiteral("\\`*_[]<>#|~&")) {
        SCOPED_TRACE(QString(c).toStdString());
        const QString e = QStringLiteral("\\") + c;
        EXPECT_EQ(QString::fromUtf8(task_export::markdown(
                      QStringLiteral("a%1b").arg(c),
                      {task(QStringLiteral("t%1u").arg(c), false, {sub(QStringLiteral("s%1v").arg(c), true)})})),
                  QStringLiteral("# a%1b\n\n- [ ] t%1u\n    - [x] s%1v\n\n---\nExported from Halvane\n").arg(e));
    }
    // Everything else is left as typed.
    EXPECT_EQ(task_export::markdown(QStringLiteral("x"), {task(QStringLiteral("1. (ok) + -done! {a} \"q\" ✓"))}),
              "# x\n\n- [ ] 1. (ok) + -done! {a} \"q\" ✓\n\n---\nExported from Halvane\n");
}

TEST(TaskExportFormats, MarkdownKeepsEachTitleOnItsOwnLine) {
    // Covers vertical tab, form feed, NEL, and the Unicode line and paragraph separators as well
    // as CR, LF and CRLF.
    for (const char *lineBreak : {"\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
        const QString br = QString::fromUtf8(lineBreak);
        SCOPED_TRACE(br.toUtf8().toHex().toStdString());
        // Each break, CRLF included, becomes one space. So "Agenda" with two breaks and four
        // indent spaces comes out as "Agenda" followed by six spaces.
        const QByteArray md = task_export::markdown(
            QStringLiteral("Plan") + br + QStringLiteral("# Not a heading"),
            {task(QStringLiteral("Call") + br + QStringLiteral("- [x] not an item"), false,
                  {sub(QStringLiteral("Agenda") + br + br + QStringLiteral("    - [ ] nor this"), true)})});
        // The output ends with a newline, so the split ends with an empty string.
        const QStringList lines = QString::fromUtf8(md).split(QLatin1Char('\n'));
        EXPECT_EQ(lines,
                  (QStringList{"# Plan \\# Not a heading", "", "- [ ] Call - \\[x\\] not an item",
                               "    - [x] Agenda      - \\[ \\] nor this", "", "---", "Exported from Halvane", ""}));
    }
}

TEST(TaskExportFormats, ICalendarTextDropsControlCharactersButTab) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("a\u007Fb"), QStringLiteral("ab")}, // DEL
        {QStringLiteral("a\u0000b"), QStringLiteral("ab")},
        {QStringLiteral("a\u0001b"), QStringLiteral("ab")},
        {QStringLiteral("a\u001Bb"), QStringLiteral("ab")},
        {QStringLiteral("a\u001Fb"), QStringLiteral("ab")},
        {QStringLiteral("a\tb"), QStringLiteral("a\tb")},
        {QStringLiteral("a\u0080b"), QStringLiteral("a\u0080b")}, // not an ASCII control: kept
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toUtf8().toHex().toStdString());
        // C0 controls and DEL are removed and tab is kept. U+0080 survives because only ASCII
        // controls are dropped.
        EXPECT_EQ(task_export::escapeICalText(c.in), c.out);
    }
    // The same filtering must apply to the calendar name and to each task summary. The fixed UID
    // generator keeps the output stable.
    const QByteArray calendar = task_export::iCalendar(
        QStringLiteral("List\u007F"), {task(QStringLiteral("Do\u007Fit"))},
        QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC), [] { return QStringLiteral("UID-1@halvane"); });
    EXPECT_FALSE(calendar.contains('\x7f'));
    EXPECT_TRUE(calendar.contains("X-WR-CALNAME:List\r\n"));
    EXPECT_TRUE(calendar.contains("SUMMARY:Doit\r\n"));
}

TEST(TaskExportFormats, ICalendarEscapingAndFolding) {
    // Comma, semicolon and backslash get a backslash. LF and CRLF both become the two characters
    // "\n", \x01 is dropped and tab is kept.
    EXPECT_EQ(task_export::escapeICalText("a,b;c\\d\ne\r\nf\x01g\th"), "a\\,b\\;c\\\\d\\ne\\nfg\th");

    const QByteArray shortLine(75, 'x');
    // Exactly 75 octets is within the limit, so the line is returned unchanged.
    EXPECT_EQ(task_export::foldICalLine(shortLine), shortLine);
    // 160 octets fold as 75, then 74 and 11 behind a leading space, joined by CRLF: 75 + 74 + 11 =
    // 160.
    const QByteArray folded = task_export::foldICalLine(QByteArray(160, 'y'));
    const QList<QByteArray> parts = folded.split('\n');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts.at(0), QByteArray(75, 'y') + '\r');
    EXPECT_EQ(parts.at(1), ' ' + QByteArray(74, 'y') + '\r');
    EXPECT_EQ(parts.at(2), ' ' + QByteArray(11, 'y'));

    // Multi-byte characters are never cut in half.
    const QByteArray wide = (QStringLiteral("SUMMARY:") + QString(40, QChar(0x00E9))).toUtf8(); // 8 + 80 octets
    const QByteArray wideFolded = task_export::foldICalLine(wide);
    for (const QByteArray &line : wideFolded.split('\n')) {
        EXPECT_LE(line.size(), 76); // 75 octets and the CR
        // Decoding and re-encoding reproduce the line only when it holds no partial UTF-8
        // sequence.
        EXPECT_TRUE(QString::fromUtf8(line).toUtf8() == line) << line.toHex().constData();
    }
    // Removing every CRLF-plus-space undoes the folding and must restore the input exactly.
    EXPECT_EQ(QString::fromUtf8(wideFolded).remove(QStringLiteral("\r\n ")).toUtf8(), wide);
}

TEST(TaskExportFormats, ICalendarIsReadBackByLibical) {
    int n = 0;
    // The long title needs both escaping (comma, semicolon, backslash) and folding past 75 octets,
    // with a two-byte é along the way.
    const QString longTitle = QStringLiteral("A long task title, with commas; semicolons \\ and an accent é that runs "
                                             "well past seventy-five octets on its line");
    const QByteArray ics = task_export::iCalendar(
        kTitle,
        {task(longTitle, false, {sub(QStringLiteral("Agenda, first"), true), sub("Second")}), task("Email", true)},
        QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC),
        [&] { return QStringLiteral("uid-%1@halvane").arg(++n); });
    EXPECT_TRUE(ics.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"));
    EXPECT_TRUE(ics.endsWith("END:VCALENDAR\r\n"));
    // Every physical line, counting its CR, stays within 75 octets plus CR.
    for (const QByteArray &line : ics.split('\n'))
        EXPECT_LE(line.size(), 76);

    icalcomponent *calendar = icalparser_parse_string(ics.constData());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(icalcomponent_isa(calendar), ICAL_VCALENDAR_COMPONENT);
    // No error properties attached by libical means the escaped and folded text parsed cleanly.
    EXPECT_EQ(icalcomponent_count_errors(calendar), 0);

    struct Todo {
        QString uid, summary, parent;
        icalproperty_status status;
    };
    QList<Todo> todos;
    // VTODOs are walked in file order: the first task, its two subtasks, then "Email".
    for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
        Todo todo{QString::fromUtf8(icalcomponent_get_uid(c)),
                  QString::fromUtf8(icalcomponent_get_summary(c)),
                  {},
                  icalcomponent_get_status(c)};
        // Only subtasks carry RELATED-TO, so top-level tasks keep an empty parent.
        if (icalproperty *related = icalcomponent_get_first_property(c, ICAL_RELATEDTO_PROPERTY))
            todo.parent = QString::fromUtf8(icalproperty_get_relatedto(related));
        todos.append(todo);
    }
    // The strings were copied into QStrings above, before the component tree is freed.
    icalcomponent_free(calendar);

    // Two tasks plus two subtasks give four VTODOs. Both subtasks must point at the first task's
    // UID.
    ASSERT_EQ(todos.size(), 4);
    EXPECT_EQ(todos.at(0).summary, longTitle);
    EXPECT_EQ(todos.at(0).status, ICAL_STATUS_NEEDSACTION);
    EXPECT_EQ(todos.at(0).parent, "");
    EXPECT_EQ(todos.at(1).summary, "Agenda, first");
    EXPECT_EQ(todos.at(1).status, ICAL_STATUS_COMPLETED);
    EXPECT_EQ(todos.at(1).parent, todos.at(0).uid);
    EXPECT_EQ(todos.at(2).parent, todos.at(0).uid);
    EXPECT_EQ(todos.at(3).summary, "Email");
    EXPECT_EQ(todos.at(3).status, ICAL_STATUS_COMPLETED);
    EXPECT_EQ(todos.at(3).parent, "");
}

namespace {

struct ExporterTest : testing::Test {
    // A fresh exporter is built on each call. Its lambdas capture the fixture and record opened
    // URLs, clipboard text, messages and error flags.
    TaskExporter exporter() {
        return TaskExporter({files, clock,
                             [this](const QUrl &url) {
                                 opened << url;
                                 return openSucceeds;
                             },
                             [this](const QString &scheme) { return scheme == "things" && thingsInstalled; },
                             [this](const QString &text) { clipboard = text; },
                             [this](const QString &message, bool isError) {
                                 messages << message;
                                 errors << isError;
                             }});
    }

    InMemoryChecklistFiles files;
    ManualClock clock;
    LogCapture log;
    QList<QUrl> opened;
    bool openSucceeds = true;
    bool thingsInstalled = false;
    QString clipboard;
    QStringList messages;
    QList<bool> errors;
};

// Reduces menu entries to their labels so whole menus compare in one check.
QStringList labels(const QList<TaskExporter::Entry> &entries) {
    QStringList out;
    for (const auto &e : entries)
        out << e.label;
    return out;
}

} // namespace

TEST_F(ExporterTest, MenuSaysWhatHappensHereAndOffersThingsOnlyWithAHandler) {
    EXPECT_EQ(labels(exporter().entries()),
              (QStringList{"Save as Calendar Tasks (.ics)", "Save as Markdown Note (.md)", "Copy as Text"}));
    // Once the probe reports a handler, "Things 3" appears between the Markdown entry and "Copy as
    // Text".
    thingsInstalled = true;
    EXPECT_EQ(labels(exporter().entries()), (QStringList{"Save as Calendar Tasks (.ics)", "Save as Markdown Note (.md)",
                                                         "Things 3", "Copy as Text"}));
}

// Each save is shown through the file store and reported as "Saved to <path>" without an error
// flag. The URL opener is never used for saved files.
TEST_F(ExporterTest, CalendarTasksAndANoteAreSavedAndShownButNeverOpened) {
    exporter().exportToReminders(QStringLiteral("Taxes/2026"), checklist());
    exporter().exportToNotes(QStringLiteral("Taxes/2026"), checklist());
    ASSERT_EQ(files.files.size(), 2);
    EXPECT_EQ(files.files[0].kind, ChecklistFiles::Kind::calendarTasks);
    EXPECT_EQ(files.files[0].title, QStringLiteral("Taxes/2026"));
    EXPECT_TRUE(files.files[0].contents.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_EQ(files.files[0].contents.count("BEGIN:VTODO"), 3);
    EXPECT_EQ(files.files[1].kind, ChecklistFiles::Kind::note);
    EXPECT_EQ(files.files[1].contents, task_export::markdown(QStringLiteral("Taxes/2026"), checklist()));
    EXPECT_EQ(files.shown, (QStringList{files.files[0].path, files.files[1].path}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages, (QStringList{"Saved to " + files.files[0].path, "Saved to " + files.files[1].path}));
    EXPECT_EQ(errors, (QList<bool>{false, false}));
}

TEST_F(ExporterTest, FailuresTellTheUserOnce) {
    // A file that cannot be saved: the log line and one message, nothing shown.
    files.failure = QStringLiteral("The folder cannot be written.");
    exporter().exportToReminders(kTitle, checklist());
    EXPECT_EQ(messages, QStringList{"The calendar tasks could not be saved. The folder cannot be written."});
    EXPECT_EQ(errors, (QList<bool>{true}));
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Export failed: The folder cannot be written.")));
    messages.clear();
    exporter().exportToNotes(kTitle, checklist());
    EXPECT_EQ(messages, QStringList{"The note could not be saved. The folder cannot be written."});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(files.shown.isEmpty());

    // Things refused by the desktop.
    messages.clear();
    // With the opener returning false, Things export reports one failure message.
    openSucceeds = false;
    exporter().exportToThings(kTitle, checklist());
    EXPECT_EQ(messages, (QStringList{"Things could not be opened to take the checklist."}));
}

TEST_F(ExporterTest, ThingsAndClipboard) {
    thingsInstalled = true;
    exporter().exportToThings(kTitle, checklist());
    ASSERT_EQ(opened.size(), 1);
    // The URL handed to the opener must encode to exactly the bytes thingsUrl builds.
    EXPECT_EQ(opened.first().toEncoded(), task_export::thingsUrl(kTitle, checklist()));

    exporter().copyAsText(kTitle, checklist());
    EXPECT_EQ(clipboard, task_export::plainText(kTitle, checklist()));
    // Copying as text posts no message.
    EXPECT_TRUE(messages.isEmpty());
}

namespace {

// The desktop as a user has it: opening a Markdown or calendar file starts the editor registered for it (a terminal
// editor, say, that a dive blocks), opening a folder starts the file manager.
struct FakeDesktop {
    InMemoryWorkspace &workspace;
    // Pids start at 500 and increase, and the start time copies the pid, so each launched app is
    // distinct.
    qint32 nextPid = 500;

    bool open(const QUrl &url) {
        // A folder starts the file manager and anything else starts the blocked editor. Opening
        // always reports success.
        const bool isFolder = QFileInfo(url.toLocalFile()).isDir();
        RunningApp app;
        app.pid = nextPid++;
        app.startTime = static_cast<quint64>(app.pid);
        app.appId = isFolder ? QStringLiteral("org.gnome.Nautilus") : QStringLiteral("org.example.Zutty");
        app.localizedName = isFolder ? QStringLiteral("Files") : QStringLiteral("Zutty");
        workspace.launch(app);
        return true;
    }
};

} // namespace

// The editor is blocked during the dive. If saving opened the saved files, the editor would launch
// and be counted, so only folder reveals are expected.
TEST(ExportDuringADive, LeavesNoProcessBehindThatTheBlockerCounts) {
    QTemporaryDir dir;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    InMemoryWorkspace workspace;
    InMemoryAppQuitter quitter;
    FakeAccessibility accessibility;
    InMemoryUserDefaults defaults;
    LogCapture log;
    FakeDesktop desktop{workspace};
    AppBlocker blocker(workspace, quitter, accessibility, defaults, scheduler);
    QStringList counted;
    blocker.onAppBlocked = [&](const QString &name) { counted << name; };
    blocker.activate({QStringLiteral("org.example.Zutty")});

    // No file manager on the bus: the folder is opened instead.
    const QDBusConnection noBus = QDBusConnection::connectToBus("unix:path=/nonexistent/halvane-bus", "halvane-none");
    FileManagerReveal reveal(noBus, [&](const QUrl &folder) { return desktop.open(folder); });
    // Files are saved under the temporary Documents folder, and each saved path goes through the
    // reveal to the desktop.
    DocumentsChecklistFiles files([&] { return dir.filePath("Documents"); },
                                  [&](const QString &path) { reveal.show(path); });
    QStringList messages;
    // No scheme probe or clipboard is given, since only the two file exports run.
    TaskExporter exporter({files,
                           clock,
                           [&](const QUrl &url) { return desktop.open(url); },
                           {},
                           {},
                           [&](const QString &message, bool) { messages << message; }});
    exporter.exportToNotes(kTitle, checklist());
    exporter.exportToReminders(kTitle, checklist());
    // Advancing the manual clock lets any scheduled blocker work run before the assertions.
    scheduler.advance(5);

    EXPECT_TRUE(counted.isEmpty());
    EXPECT_TRUE(blocker.blockedAppNames().isEmpty());
    QStringList running;
    for (const RunningApp &app : workspace.runningApplications())
        running << app.displayName();
    // One file manager per saved file, and no editor process.
    EXPECT_EQ(running, (QStringList{"Files", "Files"}));
    const QString folder = dir.filePath("Documents");
    EXPECT_EQ(messages,
              (QStringList{"Saved to " + folder + "/Plan Q3 review.md", "Saved to " + folder + "/Plan Q3 review.ics"}));
    // Deactivating the blocker and closing the named connection keep state from leaking into later
    // tests.
    blocker.deactivate();
    QDBusConnection::disconnectFromBus("halvane-none");
}
