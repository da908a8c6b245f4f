#include "platform/linux/json_file_user_defaults.h"
#include "platform/linux/settings_file_writer.h"
#include "support/files_not_to_read.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

TEST(UserDefaultsTest, TellsMissingFromWrongTypeAndSignalsChanges) {
    InMemoryUserDefaults defaults;
    QSignalSpy changed(&defaults, &UserDefaults::valueChanged);
    EXPECT_EQ(defaults.boolValue("a").status, UserDefaults::Status::Missing);
    defaults.setValue("a", QStringLiteral("yes"));
    EXPECT_EQ(defaults.boolValue("a").status, UserDefaults::Status::WrongType);
    EXPECT_TRUE(defaults.boolOr("a", true));
    EXPECT_EQ(defaults.stringValue("a").value, "yes");
    defaults.setValue("n", qint64(7));
    EXPECT_EQ(defaults.intOr("n", 0), 7);
    EXPECT_EQ(defaults.doubleValue("n").status, UserDefaults::Status::WrongType);
    defaults.remove("a");
    defaults.remove("a"); // already gone: no signal, no write
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(2).at(0).toString(), "a");
    EXPECT_EQ(defaults.writeCount(), 3);
}

TEST(UserDefaultsTest, APlainSettingOfTheWrongTypeFallsBackAndIsLoggedOnce) {
    InMemoryUserDefaults defaults;
    defaults.setValue("showInDock", QStringLiteral("yes"));
    defaults.setValue("limit", true);
    defaults.setValue("list", QStringList{"a"});
    LogCapture log;
    EXPECT_TRUE(defaults.boolOr("showInDock", true));
    EXPECT_TRUE(defaults.boolOr("showInDock", true));
    EXPECT_EQ(defaults.boolValue("showInDock").status, UserDefaults::Status::WrongType);
    EXPECT_EQ(defaults.intOr("limit", 5), 5);
    EXPECT_EQ(defaults.stringValue("list").value, QString());
    EXPECT_EQ(log.lines(), (QStringList{
                               "⚠️ Setting \"showInDock\" holds a text, not a Boolean; using its default",
                               "⚠️ Setting \"limit\" holds a Boolean, not an integer; using its default",
                               "⚠️ Setting \"list\" holds a list of texts, not a text; using its default",
                           }));
    // Stores read lists and data themselves and report a mistyped one in their own words.
    log.clear();
    EXPECT_EQ(defaults.dataValue("showInDock").status, UserDefaults::Status::WrongType);
    EXPECT_TRUE(log.lines().isEmpty());
    // A new wrong value is reported again; a right one reads as stored.
    defaults.setValue("showInDock", qint64(0));
    EXPECT_TRUE(defaults.boolOr("showInDock", true));
    EXPECT_EQ(log.lines(),
              QStringList{"⚠️ Setting \"showInDock\" holds an integer, not a Boolean; using its default"});
    defaults.setValue("showInDock", false);
    EXPECT_FALSE(defaults.boolOr("showInDock", true));
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(UserDefaultsTest, ADeferredDataValueIsEncodedOnlyWhenNeededAndFallsBackWhenItFails) {
    InMemoryUserDefaults defaults;
    int encodings = 0;
    defaults.setDataLater("stats", [&encodings] {
        ++encodings;
        return std::optional<QByteArray>("one");
    });
    EXPECT_EQ(encodings, 0);
    EXPECT_TRUE(defaults.contains("stats"));
    EXPECT_EQ(defaults.keys(), QStringList{"stats"});
    EXPECT_EQ(defaults.dataValue("stats").value, "one");
    EXPECT_EQ(defaults.dataValue("stats").value, "one");
    EXPECT_EQ(encodings, 1);
    defaults.setDataLater("stats", [] { return std::optional<QByteArray>(); });
    EXPECT_EQ(defaults.value("stats"), std::optional<UserDefaults::Value>(QByteArray("one")));
    defaults.remove("stats");
    EXPECT_FALSE(defaults.contains("stats"));
}

TEST(JsonFileUserDefaultsTest, EveryTypeSurvivesAReload) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/defaults.json");
    {
        JsonFileUserDefaults defaults(path);
        defaults.setValue("bool", true);
        defaults.setValue("int", qint64(9007199254740993)); // 2^53 + 1: not exact as a JSON number
        defaults.setValue("double", 0.1);
        defaults.setValue("string", QStringLiteral("ünïcode \"quoted\""));
        defaults.setValue("list", QStringList{"a", "", "c"});
        defaults.setValue("data", QByteArray("\x00\xff{", 3));
    }
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    JsonFileUserDefaults reloaded(path);
    EXPECT_TRUE(reloaded.boolValue("bool").value);
    EXPECT_EQ(reloaded.intValue("int").value, 9007199254740993);
    EXPECT_EQ(reloaded.doubleValue("double").value, 0.1);
    EXPECT_EQ(reloaded.stringValue("string").value, "ünïcode \"quoted\"");
    EXPECT_EQ(reloaded.stringListValue("list").value, (QStringList{"a", "", "c"}));
    EXPECT_EQ(reloaded.dataValue("data").value, QByteArray("\x00\xff{", 3));
}

TEST(JsonFileUserDefaultsTest, UnreadableFileIsMovedAsideNotOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ this is not json");
    }
    LogCapture log;
    JsonFileUserDefaults defaults(path);
    EXPECT_TRUE(defaults.keys().isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith("⚠️ Settings file"));
    const QStringList aside = QDir(dir.path()).entryList({"defaults.json.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{ this is not json");
    defaults.setValue("x", true); // the app goes on and saves a fresh file
    defaults.flush();
    EXPECT_TRUE(JsonFileUserDefaults(path).boolValue("x").value);
}

TEST(JsonFileUserDefaultsTest, ABadEntryIsDroppedButTheFileIsCopiedFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"format":1,"values":{"good":{"type":"bool","value":true},"bad":{"type":"int","value":"x"}}})");
    }
    LogCapture log;
    JsonFileUserDefaults defaults(path);
    EXPECT_TRUE(defaults.boolValue("good").value);
    EXPECT_FALSE(defaults.contains("bad"));
    EXPECT_EQ(QDir(dir.path()).entryList({"defaults.json.corrupt-*"}).size(), 1);
    EXPECT_EQ(log.lines().size(), 1);
}

// A settings folder under a temporary directory, with helpers to look at what is on disk.
struct SettingsFolder {
    QTemporaryDir dir;
    QString path = dir.filePath("defaults.json");

    QString file(const QString &name) const { return dir.filePath(name); }
    QString ownFile(const QString &key) const {
        return dir.filePath(QStringLiteral("defaults.d/") + JsonFileUserDefaults::fileNameForKey(key));
    }
    static QByteArray read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static ino_t inode(const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
    QStringList corruptCopies() const { return QDir(dir.path()).entryList({"defaults.json.corrupt-*"}); }
};

QByteArray bigValue(char fill, qsizetype size = 64 * 1024) {
    return QByteArray(size, fill);
}

// Where a settings file should be, the main one or a value's own, something that is no small regular file is never
// read (no hang, no memory growing without end): it is moved aside with one line, and the store goes on with what
// else it has and saves again.
TEST(JsonFileUserDefaultsTest, AFileThatIsNoSmallRegularFileIsMovedAsideUnread) {
    for (const FileNotToRead &c : filesNotToRead(JsonFileUserDefaults::maxFileBytes)) {
        for (const bool mainFile : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (mainFile ? " as the main file" : " as a value's file"));
            SettingsFolder folder;
            {
                JsonFileUserDefaults defaults(folder.path);
                defaults.setValue("small", true);
                defaults.setValue("big", bigValue('b'));
            }
            const QString target = mainFile ? folder.path : folder.ownFile("big");
            ASSERT_TRUE(QFile::remove(target));
            c.make(target);

            LogCapture log;
            JsonFileUserDefaults defaults(folder.path);
            // Without the main file, every value file still holds its value; without a value's file, it is gone.
            EXPECT_EQ(defaults.contains("small"), !mainFile);
            EXPECT_EQ(defaults.contains("big"), mainFile);
            const QStringList aside = QDir(QFileInfo(target).absolutePath())
                                          .entryList({QFileInfo(target).fileName() + QStringLiteral(".corrupt-*")},
                                                     QDir::AllEntries | QDir::System | QDir::Hidden);
            ASSERT_EQ(aside.size(), 1);
            const QString kept = QFileInfo(target).absolutePath() + QLatin1Char('/') + aside.first();
            EXPECT_EQ(log.lines(),
                      QStringList{QStringLiteral("⚠️ Settings file %1 was not read (%2); it was moved to %3")
                                      .arg(target, c.problem, kept)});
            defaults.setValue("after", true);
            defaults.flush();

            log.clear();
            JsonFileUserDefaults again(folder.path);
            EXPECT_TRUE(again.boolValue("after").value);
            EXPECT_EQ(again.contains("big"), mainFile);
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
            EXPECT_TRUE(QFileInfo(kept).isSymLink() || QFileInfo(kept).exists());
        }
    }
}

TEST(JsonFileUserDefaultsTest, KeysBecomeSafeFileNames) {
    const struct {
        QString key;
        QString name;
    } cases[] = {
        {"halvane.focusPatterns", "halvane.focusPatterns.data"},
        {"a/b", "a%2Fb.data"},
        {"..", "%2E..data"},
        {".hidden", "%2Ehidden.data"},
        {"ü ~", "%C3%BC%20%7E.data"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonFileUserDefaults::fileNameForKey(c.key), c.name) << c.key.toStdString();
}

TEST(SettingsFileWriterTest, ATemporaryNameTellsTheFileItWasWrittenFor) {
    const struct {
        const char *name;
        std::optional<const char *> writtenFor;
    } cases[] = {
        {".defaults.json.halvane-write-0123456789ab", "defaults.json"},
        {".big.data.halvane-write-00ff00ff00ff", "big.data"},
        {"...halvane-write-00ff00ff00ff", "."},
        {"..halvane-write-00ff00ff00ff", std::nullopt}, // no name before the marker
        {".defaults.json.halvane-write-0123456789", std::nullopt},
        {".defaults.json.halvane-write-0123456789abc", std::nullopt},
        {".defaults.json.halvane-write-0123456789AB", std::nullopt},
        {"defaults.json.halvane-write-0123456789ab", std::nullopt},
        {".defaults.json.halvane-wrote-0123456789ab", std::nullopt},
        {"defaults.json", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<QStringView> found = SettingsFileWriter::temporaryFor(QString::fromUtf8(c.name));
        EXPECT_EQ(found.has_value(), c.writtenFor.has_value()) << c.name;
        if (found && c.writtenFor) {
            EXPECT_EQ(found->toString(), QString::fromUtf8(*c.writtenFor)) << c.name;
        }
    }
    const QString fresh = SettingsFileWriter::temporaryName("defaults.json");
    EXPECT_EQ(SettingsFileWriter::temporaryFor(fresh).value_or(QStringView()).toString(), "defaults.json");
}

TEST(JsonFileUserDefaultsTest, TemporaryFilesOfAnInterruptedWriteAreRemovedAtStart) {
    SettingsFolder folder;
    {
        JsonFileUserDefaults defaults(folder.path);
        defaults.setValue("flag", true);
        defaults.setValue("big", bigValue('b'));
    }
    // What a write killed before its rename leaves, next to files that must stay: the user's own backups among
    // them, whose names look like a random suffix.
    const QString written = SettingsFileWriter::temporaryName("defaults.json");
    const QString corruptCopyWritten = ".defaults.json.corrupt-20250101-000000.halvane-write-00ff00ff00ff";
    const QStringList strays{written, corruptCopyWritten, "defaults.d/.big.data.halvane-write-00ff00ff00ff"};
    const QStringList keep{"defaults.json.corrupt-20250101-000000",
                           "defaults.json.bak",
                           "defaults.json.backup",
                           "defaults.json.a1B2c3",
                           "defaults.d/notes.data.backup",
                           "defaults.d/big.data.Zz9Yy8",
                           ".defaults.json.halvane-write-0123456789",
                           ".other.json.halvane-write-0123456789ab",
                           ".defaults.json.halvane-write-0123456789AB",
                           ".defaults.json.corrupt-x1.halvane-write-00ff00ff00ff",
                           ".defaults.json.corrupt-.halvane-write-00ff00ff00ff",
                           "defaults.d/..data.halvane-write-00ff00ff00ff",
                           "defaults.d/.big.data.halvane-write-00ff00ff00ff0",
                           "notes.txt"};
    for (const QString &name : strays + keep)
        SettingsFolder::write(folder.file(name), "{ half written");
    LogCapture log;
    JsonFileUserDefaults defaults(folder.path);
    for (const QString &name : strays)
        EXPECT_FALSE(QFile::exists(folder.file(name))) << name.toStdString();
    for (const QString &name : keep)
        EXPECT_TRUE(QFile::exists(folder.file(name))) << name.toStdString();
    EXPECT_TRUE(defaults.boolValue("flag").value);
    EXPECT_EQ(defaults.dataValue("big").value, bigValue('b'));
    EXPECT_EQ(log.lines(), QStringList{"🧹 Removed unfinished settings writes left by an interrupted run: " +
                                       corruptCopyWritten + ", " + written + ", .big.data.halvane-write-00ff00ff00ff"});
}

TEST(JsonFileUserDefaultsTest, OneCorruptCopyIsKeptPerDistinctContent) {
    SettingsFolder folder;
    SettingsFolder::write(folder.path, "{ this is not json");
    for (int start = 0; start < 3; ++start) {
        LogCapture log;
        JsonFileUserDefaults defaults(folder.path);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(
            log.lines().first().contains(start == 0 ? "a copy was kept at" : "the same content is already kept"))
            << log.lines().first().toStdString();
    }
    EXPECT_EQ(folder.corruptCopies().size(), 1);
    // Another bad content, even within the same second, gets its own copy; each copy holds what it replaced.
    SettingsFolder::write(folder.path, "{ still not json");
    {
        JsonFileUserDefaults defaults(folder.path);
        defaults.setValue("x", true); // the store stays writable
    }
    const QStringList copies = folder.corruptCopies();
    ASSERT_EQ(copies.size(), 2);
    QStringList contents;
    for (const QString &copy : copies)
        contents << QString::fromUtf8(SettingsFolder::read(folder.file(copy)));
    contents.sort();
    EXPECT_EQ(contents, (QStringList{"{ still not json", "{ this is not json"}));
    EXPECT_TRUE(JsonFileUserDefaults(folder.path).boolValue("x").value);
}

TEST(JsonFileUserDefaultsTest, ALargeValueHasItsOwnFileSoChangingItLeavesTheMainFileAlone) {
    SettingsFolder folder;
    {
        JsonFileUserDefaults defaults(folder.path);
        defaults.setValue("flag", true);
        defaults.setValue("small", QByteArray("tiny"));
        defaults.setValue("big", bigValue('a'));
    }
    EXPECT_EQ(SettingsFolder::read(folder.ownFile("big")), bigValue('a')); // raw bytes, readable as they are
    EXPECT_FALSE(QFile::exists(folder.ownFile("small")));
    EXPECT_EQ(QFile(folder.ownFile("big")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    const QByteArray mainBytes = SettingsFolder::read(folder.path);
    EXPECT_LT(mainBytes.size(), 1024);
    const ino_t mainInode = SettingsFolder::inode(folder.path);

    {
        JsonFileUserDefaults defaults(folder.path);
        EXPECT_EQ(defaults.dataValue("big").value, bigValue('a'));
        defaults.setValue("big", bigValue('c', 100)); // stays in its file while it shrinks
        defaults.flush();
        EXPECT_EQ(SettingsFolder::read(folder.ownFile("big")), bigValue('c', 100));
        EXPECT_EQ(SettingsFolder::inode(folder.path), mainInode); // not rewritten
        defaults.setValue("big", true);                           // no longer data: back in the main file
    }
    EXPECT_FALSE(QFile::exists(folder.ownFile("big")));
    JsonFileUserDefaults reloaded(folder.path);
    EXPECT_TRUE(reloaded.boolValue("big").value);
    EXPECT_EQ(reloaded.dataValue("small").value, "tiny");
    EXPECT_TRUE(reloaded.boolValue("flag").value);
}

TEST(JsonFileUserDefaultsTest, ChangesAreReadAtOnceAndWrittenTogetherWithinTheDelay) {
    SettingsFolder folder;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    JsonFileUserDefaults defaults(folder.path, &scheduler);
    for (qint64 n = 0; n < 50; ++n) {
        defaults.setValue("n", n);
        defaults.setValue("big", bigValue(char('a' + n % 26)));
        EXPECT_EQ(defaults.intValue("n").value, n); // memory is the truth
    }
    int encodings = 0;
    defaults.setDataLater("stats", [&encodings] {
        ++encodings;
        return std::optional<QByteArray>(bigValue('s'));
    });
    defaults.remove("stats");
    static_assert(JsonFileUserDefaults::writeDelaySeconds == 0.5);
    scheduler.advance(0.4);
    defaults.waitForWrites();
    EXPECT_FALSE(QFile::exists(folder.path));
    scheduler.advance(0.1);
    defaults.waitForWrites();
    EXPECT_EQ(defaults.writesDone(), 1);
    EXPECT_EQ(encodings, 0); // removed before it was written: never encoded
    JsonFileUserDefaults onDisk(folder.path, &scheduler);
    EXPECT_EQ(onDisk.intValue("n").value, 49);
    EXPECT_EQ(onDisk.dataValue("big").value, bigValue('a' + 49 % 26));
    EXPECT_FALSE(onDisk.contains("stats"));
}

TEST(JsonFileUserDefaultsTest, PendingChangesAreWrittenWhenTheApplicationQuits) {
    SettingsFolder folder;
    ManualClock clock;
    ManualScheduler scheduler(clock); // never advanced: only the quit can write
    JsonFileUserDefaults defaults(folder.path, &scheduler);
    defaults.setValue("flag", true);
    defaults.setDataLater("stats", [] { return std::optional<QByteArray>(bigValue('q')); });
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    JsonFileUserDefaults onDisk(folder.path, &scheduler);
    EXPECT_TRUE(onDisk.boolValue("flag").value);
    EXPECT_EQ(SettingsFolder::read(folder.ownFile("stats")), bigValue('q'));
}

TEST(JsonFileUserDefaultsTest, AFileWithLargeDataInsideMovesItToItsOwnFile) {
    SettingsFolder folder;
    const QHash<QString, UserDefaults::Value> old{{"flag", true}, {"big", bigValue('m')}, {"tiny", QByteArray("t")}};
    SettingsFolder::write(folder.path, JsonFileUserDefaults::encode(old));
    {
        LogCapture log;
        JsonFileUserDefaults defaults(folder.path);
        EXPECT_EQ(defaults.dataValue("big").value, bigValue('m'));
        EXPECT_TRUE(log.lines().isEmpty());
    }
    EXPECT_EQ(SettingsFolder::read(folder.ownFile("big")), bigValue('m'));
    EXPECT_LT(SettingsFolder::read(folder.path).size(), 1024);
    EXPECT_TRUE(folder.corruptCopies().isEmpty());
    JsonFileUserDefaults reloaded(folder.path);
    EXPECT_EQ(reloaded.dataValue("big").value, bigValue('m'));
    EXPECT_EQ(reloaded.dataValue("tiny").value, "t");
    EXPECT_TRUE(reloaded.boolValue("flag").value);
}

TEST(JsonFileUserDefaultsTest, ValueFilesSurviveABadMainFileAndAMissingOneIsReported) {
    SettingsFolder folder;
    {
        JsonFileUserDefaults defaults(folder.path);
        defaults.setValue("stats", bigValue('k'));
        defaults.setValue("other", bigValue('o'));
    }
    // A main file that cannot be read loses none of the values kept beside it.
    SettingsFolder::write(folder.path, "garbage");
    {
        LogCapture log;
        JsonFileUserDefaults defaults(folder.path);
        EXPECT_EQ(defaults.dataValue("stats").value, bigValue('k'));
        EXPECT_EQ(defaults.dataValue("other").value, bigValue('o'));
        EXPECT_EQ(log.lines().size(), 1);
    }
    EXPECT_EQ(folder.corruptCopies().size(), 1);
    EXPECT_EQ(JsonFileUserDefaults(folder.path).dataValue("stats").value, bigValue('k'));

    // A value file the main file names but that is gone: the main file is copied aside first, the rest loads.
    QFile::remove(folder.ownFile("other"));
    LogCapture log;
    JsonFileUserDefaults defaults(folder.path);
    EXPECT_FALSE(defaults.contains("other"));
    EXPECT_EQ(defaults.dataValue("stats").value, bigValue('k'));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains("the value file(s) of other are missing"));
    EXPECT_EQ(folder.corruptCopies().size(), 2);
}

// A value file that cannot be written holds back the main file, which keeps naming the state on disk; the write
// after it carries every value again, not only the ones changed since.
TEST(JsonFileUserDefaultsTest, AFailedValueFileKeepsTheOldStateAndTheNextWriteCarriesEverything) {
    SettingsFolder folder;
    {
        JsonFileUserDefaults defaults(folder.path);
        defaults.setValue("flag", true);
        defaults.setValue("note", QStringLiteral("first"));
    }
    const QByteArray before = SettingsFolder::read(folder.path);
    // A folder where the value file should go: no rename can replace it, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(folder.ownFile("big")));

    ManualClock clock;
    ManualScheduler scheduler(clock);
    JsonFileUserDefaults defaults(folder.path, &scheduler);
    LogCapture log;
    defaults.setValue("big", bigValue('f'));
    defaults.setValue("flag", false);
    defaults.flush();
    EXPECT_EQ(SettingsFolder::read(folder.path), before);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith("⚠️ Could not write settings file " + folder.ownFile("big") + ": "))
        << log.lines().first().toStdString();
    EXPECT_TRUE(QDir(folder.file("defaults.d")).entryList(QDir::Files | QDir::Hidden).isEmpty()); // no temp left
    {
        JsonFileUserDefaults onDisk(folder.path, &scheduler);
        EXPECT_TRUE(onDisk.boolValue("flag").value);
        EXPECT_FALSE(onDisk.contains("big"));
    }

    // Once the way is clear, one unrelated change writes all of it.
    ASSERT_TRUE(QDir().rmdir(folder.ownFile("big")));
    defaults.setValue("note", QStringLiteral("second"));
    scheduler.advance(JsonFileUserDefaults::writeDelaySeconds);
    defaults.waitForWrites();
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines().last(), QStringLiteral("✅ Settings are saved again in ") + folder.path);
    EXPECT_EQ(defaults.saveProblem(), std::nullopt);
    JsonFileUserDefaults onDisk(folder.path, &scheduler);
    EXPECT_FALSE(onDisk.boolValue("flag").value);
    EXPECT_EQ(onDisk.dataValue("big").value, bigValue('f'));
    EXPECT_EQ(onDisk.stringValue("note").value, "second");
}

// A disk that refuses the writes is published with its reason, retried quietly on a slowing timer without any
// further change, and caught up with as soon as it takes them again.
TEST(JsonFileUserDefaultsTest, ARefusedWriteIsPublishedAndRetriedByItselfUntilItLands) {
    SettingsFolder folder;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    LogCapture log;
    JsonFileUserDefaults defaults(folder.path, &scheduler);
    QSignalSpy changes(&defaults, &UserDefaults::saveProblemChanged);
    defaults.setValue("flag", true);
    defaults.flush();
    EXPECT_EQ(defaults.saveProblem(), std::nullopt);
    EXPECT_EQ(changes.count(), 0);

    ASSERT_TRUE(QDir().mkpath(folder.ownFile("big")));
    defaults.setValue("big", bigValue('b'));
    scheduler.advance(JsonFileUserDefaults::writeDelaySeconds);
    defaults.waitForWrites();
    ASSERT_TRUE(defaults.saveProblem());
    EXPECT_EQ(defaults.saveProblem()->reason, UserDefaults::SaveProblem::Reason::other);
    EXPECT_EQ(defaults.saveProblem()->systemError, QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_EQ(defaults.saveProblem()->folder, folder.dir.path());
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(log.lines().size(), 1);

    // Each retry fails quietly, each after twice the wait of the one before.
    for (const double wait : {JsonFileUserDefaults::firstRetrySeconds, 2 * JsonFileUserDefaults::firstRetrySeconds}) {
        const int before = defaults.writesDone();
        scheduler.advance(wait - 0.1);
        defaults.waitForWrites();
        EXPECT_EQ(defaults.writesDone(), before);
        scheduler.advance(0.1);
        defaults.waitForWrites();
        EXPECT_EQ(defaults.writesDone(), before + 1);
    }
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_EQ(changes.count(), 1);

    ASSERT_TRUE(QDir().rmdir(folder.ownFile("big")));
    scheduler.advance(4 * JsonFileUserDefaults::firstRetrySeconds);
    defaults.waitForWrites();
    EXPECT_EQ(defaults.saveProblem(), std::nullopt);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(log.lines().last(), QStringLiteral("✅ Settings are saved again in ") + folder.path);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    JsonFileUserDefaults onDisk(folder.path, &scheduler);
    EXPECT_EQ(onDisk.dataValue("big").value, bigValue('b'));
}

TEST(SettingsFileWriterBatch, TheLaterOfARemovalAndAWriteOfOneFileWins) {
    const auto bytes = [](const char *text) { return [text] { return std::optional<QByteArray>(QByteArray(text)); }; };
    SettingsFileWriter::Batch removedThenWritten;
    removedThenWritten.removed.insert("a.data");
    SettingsFileWriter::Batch writeAgain;
    writeAgain.values.insert("a.data", bytes("again"));
    removedThenWritten.merge(std::move(writeAgain));
    EXPECT_TRUE(removedThenWritten.removed.isEmpty());
    ASSERT_TRUE(removedThenWritten.values.contains("a.data"));
    EXPECT_EQ(removedThenWritten.values.value("a.data")(), "again");

    SettingsFileWriter::Batch writtenThenRemoved;
    writtenThenRemoved.values.insert("a.data", bytes("first"));
    writtenThenRemoved.values.insert("b.data", bytes("other"));
    SettingsFileWriter::Batch removal;
    removal.removed.insert("a.data");
    writtenThenRemoved.merge(std::move(removal));
    EXPECT_EQ(writtenThenRemoved.removed, QSet<QString>{"a.data"});
    EXPECT_EQ(writtenThenRemoved.values.keys(), QStringList{"b.data"});
}

// Removed and set again while the writer is still busy with earlier batches: the value and its file stay.
TEST(JsonFileUserDefaultsTest, AKeyRemovedAndSetAgainIsKept) {
    SettingsFolder folder;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    {
        JsonFileUserDefaults defaults(folder.path, &scheduler);
        defaults.setValue("big", bigValue('1'));
        defaults.flush();
        ASSERT_TRUE(QFile::exists(folder.ownFile("big")));
        for (int round = 0; round < 20; ++round) {
            defaults.remove("big");
            scheduler.advance(JsonFileUserDefaults::writeDelaySeconds);
            defaults.setValue("big", bigValue(char('a' + round)));
            scheduler.advance(JsonFileUserDefaults::writeDelaySeconds);
        }
        defaults.waitForWrites();
        EXPECT_EQ(SettingsFolder::read(folder.ownFile("big")), bigValue('t'));
    }
    JsonFileUserDefaults onDisk(folder.path, &scheduler);
    EXPECT_EQ(onDisk.dataValue("big").value, bigValue('t'));
}

// Killed at random moments while writing, the store always starts again with readable files and the latest
// values up to the last moments.
TEST(JsonFileUserDefaultsTest, KilledWhileWritingEveryFileStaysReadable) {
    const QByteArray childPath = qgetenv("HALVANE_SETTINGS_WRITER");
    if (!childPath.isEmpty()) {
        JsonFileUserDefaults defaults(QString::fromUtf8(childPath));
        for (qint64 n = defaults.intOr("n", 0) + 1;; ++n) {
            defaults.setValue("n", n);
            defaults.setValue("big", QByteArray(8192 + n % 1000, char('a' + n % 26)));
            defaults.setValue("note", QStringLiteral("write %1").arg(n));
            defaults.flush();
            if (n % 20 == 0)
                std::printf("written %lld\n", static_cast<long long>(n)), std::fflush(stdout);
        }
    }
    SettingsFolder folder;
    qint64 last = 0;
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HALVANE_SETTINGS_WRITER", folder.path);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=JsonFileUserDefaultsTest.KilledWhileWritingEveryFileStaysReadable"});
        // gtest prints first; the first "written" line says a write round is on disk.
        QByteArray output;
        while (!output.contains("written") && child.waitForReadyRead(10000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("written"));
        QThread::msleep(QRandomGenerator::global()->bounded(5, 60));
        child.kill();
        child.waitForFinished();

        LogCapture log;
        JsonFileUserDefaults defaults(folder.path);
        for (const QString &line : log.lines())
            EXPECT_FALSE(line.contains("could not be read")) << line.toStdString();
        const qint64 n = defaults.intValue("n").value;
        EXPECT_GT(n, last);
        const QByteArray big = defaults.dataValue("big").value;
        EXPECT_GE(big.size(), 8192);
        EXPECT_EQ(big, QByteArray(big.size(), big.at(0)));
        EXPECT_TRUE(defaults.stringValue("note").value.startsWith("write "));
        EXPECT_TRUE(folder.corruptCopies().isEmpty());
        last = n;
    }
}

} // namespace
