#include "platform/stored_json.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace halvane;
using namespace halvane::test;

namespace {

QJsonValue json(const char *text) {
    return *stored::parse(QByteArray(text));
}

TEST(StoredJson, InstantsCountSecondsFrom2001) {
    const QDateTime epoch2001(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(stored::fromInstant(epoch2001), 0.0);
    EXPECT_EQ(stored::fromInstant(epoch2001.addMSecs(1500)), 1.5);
    EXPECT_EQ(stored::fromInstant(epoch2001.addSecs(-60)), -60.0);
    EXPECT_EQ(*stored::toInstant(QJsonValue(86400.25)), epoch2001.addMSecs(86400250));
    for (const QJsonValue &bad : {QJsonValue("0"), QJsonValue(), QJsonValue(1e300), QJsonValue(true)})
        EXPECT_FALSE(stored::toInstant(bad)) << QJsonDocument(QJsonArray{bad}).toJson().constData();
}

TEST(StoredJson, UuidsAreUpperCaseText) {
    const QUuid uuid = QUuid::fromString(QStringLiteral("{6f1c2a9e-0d3b-4c1e-9a57-1b2c3d4e5f60}"));
    EXPECT_EQ(stored::fromUuid(uuid), "6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60");
    EXPECT_EQ(*stored::toUuid(QJsonValue("6f1c2a9e-0d3b-4c1e-9a57-1b2c3d4e5f60")), uuid);
    EXPECT_FALSE(stored::toUuid(QJsonValue("{6f1c2a9e-0d3b-4c1e-9a57-1b2c3d4e5f60}")));
    EXPECT_FALSE(stored::toUuid(QJsonValue("not-a-uuid-not-a-uuid-not-a-uuid-xx")));
}

TEST(StoredJson, IntegersMustBeWholeAndInRange) {
    EXPECT_EQ(*stored::toInteger(QJsonValue(42.0)), 42);
    EXPECT_EQ(*stored::toInteger(QJsonValue(-3.0)), -3);
    for (double bad : {1.5, std::numeric_limits<double>::infinity(), std::nan(""), 1e19})
        EXPECT_FALSE(stored::toInteger(QJsonValue(bad))) << bad;
    EXPECT_FALSE(stored::toInteger(QJsonValue("4")));
}

TEST(StoredJson, ObjectReaderFailsOnAnyMissingOrMistypedRequiredField) {
    stored::ObjectReader ok(json(R"({"a":"x","n":3,"opt":null,"list":["p","q"]})"));
    EXPECT_EQ(ok.text("a"), "x");
    EXPECT_EQ(ok.integer("n"), 3);
    EXPECT_FALSE(ok.optionalText("opt"));
    EXPECT_FALSE(ok.optionalInteger("absent"));
    EXPECT_EQ(ok.texts("list"), (QStringList{"p", "q"}));
    EXPECT_TRUE(ok.ok());

    stored::ObjectReader missing(json(R"({"a":"x"})"));
    missing.text("a");
    missing.integer("n");
    EXPECT_FALSE(missing.ok());

    stored::ObjectReader mistypedOptional(json(R"({"opt":5})"));
    mistypedOptional.optionalText("opt");
    EXPECT_FALSE(mistypedOptional.ok());

    EXPECT_FALSE(stored::ObjectReader(json("[1]")).ok());
}

TEST(StoredJson, MapsFollowTheirKeyKinds) {
    QMap<qint64, qint64> hours{{9, 2}, {14, 5}};
    const QJsonObject hoursJson = stored::fromIntegerMap(hours, [](qint64 v) { return QJsonValue(v); });
    EXPECT_EQ(hoursJson, json(R"({"9":2,"14":5})").toObject());
    EXPECT_EQ(*stored::toIntegerMap<qint64>(hoursJson, stored::toInteger), hours);
    for (const char *bad : {R"({"09":1})", R"({"x":1})", R"({" 9":1})", R"({"9.0":1})"})
        EXPECT_FALSE(stored::toIntegerMap<qint64>(json(bad), stored::toInteger)) << bad;

    const QDateTime day(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC);
    QMap<QDateTime, qint64> days{{day, 3}};
    const QJsonArray pairs = stored::fromPairArray(
        days, [](const QDateTime &d) { return stored::fromInstant(d); }, [](qint64 v) { return QJsonValue(v); });
    EXPECT_EQ(pairs, json("[86400,3]").toArray());
    EXPECT_EQ((*stored::toPairArray<QDateTime, qint64>(pairs, stored::toInstant, stored::toInteger)), days);
    EXPECT_FALSE((stored::toPairArray<QDateTime, qint64>(json("[86400]"), stored::toInstant, stored::toInteger)));
}

TEST(StoredJson, LoadKeepsUnreadableBytesAsideWithOneLogLine) {
    InMemoryUserDefaults defaults;
    const std::function<std::optional<qint64>(const QJsonValue &)> decode = [](const QJsonValue &v) {
        return stored::toInteger(v.toObject().value("n"));
    };
    LogCapture log;
    EXPECT_FALSE(stored::load(defaults, "k", decode));
    EXPECT_TRUE(log.lines().isEmpty()); // nothing stored: silent

    stored::save(defaults, "k", QJsonObject{{"n", 4}});
    EXPECT_EQ(*stored::load(defaults, "k", decode), 4);

    defaults.setValue("k", QByteArray(R"({"n":"four"})"));
    EXPECT_FALSE(stored::load(defaults, "k", decode));
    EXPECT_EQ(defaults.dataValue("k.corrupt").value, QByteArray(R"({"n":"four"})"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains("k.corrupt"));

    defaults.setValue("k", QStringLiteral("text, not data"));
    EXPECT_FALSE(stored::load(defaults, "k", decode));
    EXPECT_EQ(defaults.stringValue("k.corrupt").value, "text, not data");
}

} // namespace
