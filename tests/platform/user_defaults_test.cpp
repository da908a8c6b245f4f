#include "platform/linux/json_file_user_defaults.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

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

} // namespace
