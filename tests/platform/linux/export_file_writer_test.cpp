#include "platform/linux/documents_checklist_files.h"
#include "platform/linux/export_file_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ExportFileWriter, SafeNamesNeverEscapeTheFolder) {
    const struct {
        const char *title;
        const char *name;
    } cases[] = {{"Focus Session", "Focus Session"},
                 {"../../etc/passwd", "etc passwd"},
                 {"..", "Checklist"},
                 {"   ", "Checklist"},
                 {".hidden", "hidden"},
                 {"-rf", "rf"},
                 {"a/b\\c:d*e?f\"g<h>i|j", "a b c d e f g h i j"},
                 {"tab\tand\nnewline\x7f", "tab and newline"},
                 {"Ends with dots...", "Ends with dots"}};
    for (const auto &c : cases)
        EXPECT_EQ(ExportFileWriter::safeBaseName(QString::fromUtf8(c.title), "Checklist"), c.name) << c.title;
    EXPECT_EQ(ExportFileWriter::safeBaseName(QString(200, 'x'), "Checklist").size(), 80);
}

TEST(ExportFileWriter, WritesWholeFilesAndNeverReplacesOne) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Documents");
    const ExportFileWriter::Result first = ExportFileWriter::save(folder, "Taxes", "md", "one");
    ASSERT_TRUE(first.path) << first.error.toStdString();
    EXPECT_EQ(*first.path, folder + "/Taxes.md");
    const ExportFileWriter::Result second = ExportFileWriter::save(folder, "Taxes", "md", "two");
    ASSERT_TRUE(second.path);
    EXPECT_EQ(*second.path, folder + "/Taxes 2.md");
    EXPECT_EQ(readAll(folder + "/Taxes.md"), "one");
    EXPECT_EQ(readAll(folder + "/Taxes 2.md"), "two");
    // No temporary file is left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"Taxes 2.md", "Taxes.md"}));

    // A symlink planted under the name is not followed or replaced either.
    QFile::link(dir.filePath("elsewhere"), folder + "/Link.md");
    const ExportFileWriter::Result linked = ExportFileWriter::save(folder, "Link", "md", "three");
    ASSERT_TRUE(linked.path);
    EXPECT_EQ(*linked.path, folder + "/Link 2.md");
    EXPECT_FALSE(QFile::exists(dir.filePath("elsewhere")));
}

TEST(ExportFileWriter, AFolderThatCannotBeWrittenFailsWithAReason) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ExportFileWriter::Result result = ExportFileWriter::save(dir.filePath("file/sub"), "Taxes", "md", "x");
    EXPECT_FALSE(result.path);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(DocumentsChecklistFiles, CalendarTasksAndNotesAreNewFilesInTheDocumentsFolderShownOnRequest) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Documents");
    QStringList shown;
    DocumentsChecklistFiles files([&] { return folder; }, [&](const QString &path) { shown << path; });

    const ChecklistFiles::Saved calendar = files.save(ChecklistFiles::Kind::calendarTasks, "Taxes/2026", "BEGIN");
    const ChecklistFiles::Saved note = files.save(ChecklistFiles::Kind::note, "Taxes/2026", "# Taxes");
    const ChecklistFiles::Saved again = files.save(ChecklistFiles::Kind::note, "Taxes/2026", "# Again");
    ASSERT_TRUE(calendar.path && note.path && again.path);
    EXPECT_EQ(*calendar.path, folder + "/Taxes 2026.ics");
    EXPECT_EQ(*note.path, folder + "/Taxes 2026.md");
    EXPECT_EQ(*again.path, folder + "/Taxes 2026 2.md");
    EXPECT_EQ(readAll(*note.path), "# Taxes");
    EXPECT_TRUE(shown.isEmpty()) << "saving shows nothing by itself";
    files.show(*note.path);
    EXPECT_EQ(shown, QStringList{*note.path});

    // A file where the folder should be: no path, and a reason for the user.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DocumentsChecklistFiles blocked([&] { return dir.filePath("file"); }, {});
    const ChecklistFiles::Saved failed = blocked.save(ChecklistFiles::Kind::note, "Taxes", "x");
    EXPECT_FALSE(failed.path);
    EXPECT_FALSE(failed.error.isEmpty());
}

} // namespace
