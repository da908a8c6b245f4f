/*
 * Checks JsonWriter's output byte for byte and, wherever a value can be parsed, reads it back
 * through QJsonDocument to show it survives. The helper runs a writing lambda against a fresh
 * writer, expects ok(), and returns what take() yields. The tests cover text escaping, number
 * formatting, refusal of NaN and infinities, separators between nested containers, and texts long
 * enough to make the output grow.
 */
#include "platform/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace halvane::stored;

namespace {

// Runs write against a writer constructed with 4, expects it to end ok, and returns take(). A
// failed write still hands back bytes, but the EXPECT has already marked the test failed.
QByteArray written(const std::function<void(JsonWriter &)> &write) {
    JsonWriter writer(4);
    write(writer);
    EXPECT_TRUE(writer.ok());
    return writer.take();
}

// Builds a QString from raw UTF-16 code units, so a case can hold lone surrogates and control
// units that a literal would not carry cleanly. The cast works because QChar is one 16-bit unit,
// as char16_t is.
QString units(std::initializer_list<char16_t> list) {
    return QString(reinterpret_cast<const QChar *>(list.begin()), static_cast<qsizetype>(list.size()));
}

TEST(JsonWriter, TextIsEscapedOnlyWhereJsonRequires) {
    const struct {
        QString text;
        const char *expected;
    } cases[] = {
        {"plain / <b>", R"("plain / <b>")"},
        {"quote \" backslash \\", R"("quote \" backslash \\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {units({0x01, 0x1f, 0x7f}), "\"\\u0001\\u001f\x7f\""},
        {"é€", "\"\xc3\xa9\xe2\x82\xac\""},
        {units({0xd83d, 0xde00}), "\"\xf0\x9f\x98\x80\""},
        // Lone surrogates have no UTF-8 form; the escape reads back as the same unit.
        {units({0xd800, u'a', 0xdc00}), R"("\ud800a\udc00")"},
        {units({0xdbff}), R"("\udbff")"},
        {"", R"("")"},
    };
    // Each case is checked twice: once for the exact bytes, and once by parsing the bytes wrapped
    // in brackets as a one-element array, whose element must equal the input text, lone surrogates
    // included.
    for (const auto &c : cases) {
        const QByteArray text = written([&](JsonWriter &w) { w.text(c.text); });
        EXPECT_EQ(text, QByteArray(c.expected)) << c.expected;
        const QJsonDocument parsed = QJsonDocument::fromJson("[" + text + "]");
        EXPECT_EQ(parsed.array().at(0).toString(), c.text) << c.expected;
    }
}

// -0.0 is expected as "0", and its read-back still passes because 0.0 == -0.0. Large and tiny
// magnitudes switch to exponent form with at least two exponent digits (1e-07), while 2^53 stays
// in plain digits.
TEST(JsonWriter, NumbersReadBackExactly) {
    const double max = std::numeric_limits<double>::max();
    const struct {
        double value;
        const char *expected;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {42, "42"},
        {-3, "-3"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {818506800.123, "818506800.123"},
        {9007199254740992.0, "9007199254740992"},
        {1e300, "1e+300"},
        {1e-7, "1e-07"},
        {max, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
    };
    for (const auto &c : cases) {
        const QByteArray text = written([&](JsonWriter &w) { w.number(c.value); });
        EXPECT_EQ(text, QByteArray(c.expected)) << c.expected;
        // Exact equality after parsing means the printed digits must round back to the same
        // double, not some near value; 818506800.123 needs all twelve of its significant digits
        // for that.
        EXPECT_EQ(QJsonDocument::fromJson("[" + text + "]").array().at(0).toDouble(), c.value) << c.expected;
    }
    // integer() takes qint64 and writes both extremes in full, which a double could not hold
    // exactly.
    EXPECT_EQ(written([](JsonWriter &w) { w.integer(std::numeric_limits<qint64>::min()); }), "-9223372036854775808");
    EXPECT_EQ(written([](JsonWriter &w) { w.integer(std::numeric_limits<qint64>::max()); }), "9223372036854775807");
}

TEST(JsonWriter, NumbersJsonCannotHoldFailTheWrite) {
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        // A writer built with no arguments. ok() must turn false after a non-finite number even
        // though the array around it is closed normally.
        JsonWriter writer;
        writer.beginArray();
        writer.integer(1);
        writer.number(bad);
        writer.endArray();
        EXPECT_FALSE(writer.ok()) << bad;
    }
}

// Commas come only between siblings, never after an opening bracket or before a closing one, and
// each key is followed by a colon. The key containing a quote shows that keys are escaped the same
// way as text.
TEST(JsonWriter, SeparatorsFollowTheStructure) {
    const QByteArray text = written([](JsonWriter &w) {
        w.beginObject();
        w.key(QLatin1StringView("a"));
        w.beginArray();
        w.integer(1);
        w.beginObject();
        w.key(u"b\"");
        w.null();
        w.endObject();
        w.beginArray();
        w.endArray();
        w.endArray();
        w.key(QLatin1StringView("c"));
        w.boolean(true);
        w.key(QLatin1StringView("d"));
        w.boolean(false);
        w.key(QLatin1StringView("e"));
        w.beginObject();
        w.endObject();
        w.endObject();
    });
    EXPECT_EQ(text, QByteArray(R"({"a":[1,{"b\"":null},[]],"c":true,"d":false,"e":{}})"));
}

TEST(JsonWriter, LargeTextsComeOutWhole) {
    // Three texts of 100000 two-byte UTF-8 characters make about 600000 bytes of output. Parsing
    // the last one back whole shows nothing is cut off as the output grows.
    QString long_(100000, QChar(u'é'));
    const QByteArray text = written([&](JsonWriter &w) {
        w.beginArray();
        for (int i = 0; i < 3; ++i)
            w.text(long_);
        w.endArray();
    });
    const QJsonArray parsed = QJsonDocument::fromJson(text).array();
    ASSERT_EQ(parsed.size(), 3);
    EXPECT_EQ(parsed.at(2).toString(), long_);
}

} // namespace
