/*
 * Tests JsonReader, a pull reader of strict JSON, mostly by comparing it with QJsonDocument:
 * read() pulls one value through readAnyJson and requires finish() to succeed, readByQt parses the
 * same bytes with Qt and turns lone surrogates into U+FFFD to match the reader, and same()
 * compares the two with numbers taken as doubles. Further tests cover texts the reader must
 * refuse, exact numbers and a JsonWriter round trip, surrogate escapes, how one failure carries
 * into later calls, deep nesting, and a fixed-seed run over damaged documents.
 */
#include "platform/json_reader.h"
#include "platform/json_writer.h"
#include "support/any_json_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <random>

using namespace halvane::stored;
using halvane::test::readAnyJson;

namespace {

// Builds a QString straight from UTF-16 units, so a case can hold lone surrogates.
QString units(std::initializer_list<char16_t> list) {
    return QString(reinterpret_cast<const QChar *>(list.begin()), static_cast<qsizetype>(list.size()));
}

// Qt keeps a lone surrogate as the unit it names; the stored reader reads it as U+FFFD.
QString withoutLoneSurrogates(QString text) {
    // A well-formed high-low pair is stepped over as a whole; any other surrogate unit is
    // replaced, so U+D800 followed by x becomes U+FFFD then x.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// Applied through arrays and objects, to keys as well as values, since the reader treats keys the
// same way.
QJsonValue withoutLoneSurrogates(const QJsonValue &value) {
    if (value.isString())
        return withoutLoneSurrogates(value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(withoutLoneSurrogates(item));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            object.insert(withoutLoneSurrogates(it.key()), withoutLoneSurrogates(it.value()));
        return object;
    }
    return value;
}

QJsonValue readByQt(const QByteArray &text) {
    const QJsonDocument document = QJsonDocument::fromJson(text);
    // Only called on texts Qt accepts, where the document is an array or an object.
    return withoutLoneSurrogates(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
}

std::optional<QJsonValue> read(const QByteArray &text) {
    JsonReader r(text);
    QJsonValue value = readAnyJson(r);
    // finish() fails on text left after the value or on an earlier failure, so either gives
    // nullopt.
    if (!r.finish())
        return std::nullopt;
    return value;
}

// Equal as JSON: numbers by their double value (QJsonValue keeps whole numbers as 64-bit integers).
bool same(const QJsonValue &a, const QJsonValue &b) {
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!same(x[i], y[i]))
                return false;
        }
        return true;
    }
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject(), y = b.toObject();
        // keys() comes back sorted, so objects match whatever order their members were written in.
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it) {
            if (!same(it.value(), y.value(it.key())))
                return false;
        }
        return true;
    }
    return a == b;
}

const char *const kDocument = R"({
  "distractionAttempts": {"slack": 3, "r\u00e9ddit.com": 1},
  "dailyAttempts": {"slack": [795139200, 2, 795225600, 1]},
  "hourlyAttempts": {"9": 3, "14": 1},
  "avoidedTasks": {"slack": ["Write \"report\"", "tab\there", "😀 \ud83d\ude00", ""]},
  "completedSessions": [{"id": "6F1C2A9E-0D3B-4C1E-9A57-1B2C3D4E5F60", "duration": 1500.5, "ok": true,
                         "bad": false, "none": null, "exp": -1.25e-3, "big": 1E+21, "neg": -0}],
  "lastSessionDate": 795274215.25
})";

TEST(JsonReader, ReadsWhatQtReadsForValidJson) {
    const std::optional<QJsonValue> ours = read(kDocument);
    ASSERT_TRUE(ours);
    EXPECT_TRUE(same(*ours, readByQt(kDocument)));
    // The literal emoji and the escaped pair read as the same text.
    EXPECT_EQ(ours->toObject()["avoidedTasks"].toObject()["slack"].toArray()[2].toString(), QString::fromUtf8("😀 😀"));

    for (const char *text : {"[]", "{}", " [ 1 , [ ] , { } ] \n", "[true,false,null]", "[\"\\/\\b\\f\\n\\r\\t\"]"}) {
        const std::optional<QJsonValue> value = read(text);
        ASSERT_TRUE(value) << text;
        EXPECT_TRUE(same(*value, readByQt(text))) << text;
    }
}

TEST(JsonReader, RejectsWhatIsNotStrictJson) {
    // Some of these QJsonDocument lets through; nothing we write looks like them.
    const char *const cases[] = {
        "",
        "[",
        "[1",
        "[1,]",
        "[,1]",
        "[1 2]",
        "[1}",
        "{\"a\":1]",
        "{\"a\" 1}",
        "{\"a\":1,}",
        "{,}",
        "{1:2}",
        "{\"a\":1}}",
        "[1] x",
        "[01]",
        "[1.]",
        "[.5]",
        "[-]",
        "[1e]",
        "[1e+]",
        "[+1]",
        "[NaN]",
        "[Infinity]",
        "[-Infinity]",
        "[1e400]",
        "[tru]",
        "[nul]",
        "[True]",
        "[\"\\x\"]",
        "[\"\\u12\"]",
        "[\"\\u12g4\"]",
        "[\"a\tb\"]",
        "[\"a\nb\"]",
        "[\"unterminated]",
        "[\"\\\"]",
        "[\"\xff\"]",             // not UTF-8 at all
        "[\"\xc0\x80\"]",         // overlong NUL
        "[\"\xed\xa0\x80\"]",     // an encoded surrogate
        "[\"\xe2\x82\"]",         // cut short
        "[\"\xf4\x90\x80\x80\"]", // beyond U+10FFFF
        "\xef\xbb\xbf[1]",        // byte order mark
    };
    // Each must make read() return nullopt, whether the error comes mid-value or at finish().
    for (const char *text : cases)
        EXPECT_FALSE(read(text)) << text;
}

TEST(JsonReader, NumbersAndUnicodeComeOutExactly) {
    const struct {
        const char *text;
        double value;
    } numbers[] = {
        {"0", 0},
        {"-0", 0},
        {"-12", -12},
        {"1500.25", 1500.25},
        {"1E2", 100},
        {"2.5e-3", 0.0025},
        {"999999999999999", 999999999999999.0},
        {"9007199254740993", 9007199254740992.0}, // nearest double, as QJsonValue::toDouble gives
        {"-9223372036854775808", -9223372036854775808.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    // Each text is read as one bare number that finish() must accept; 9007199254740993 is one past
    // 2^53 and rounds down to it, and the last has more digits than a 64-bit integer holds.
    for (const auto &n : numbers) {
        JsonReader r(QByteArrayView(n.text, qstrlen(n.text)));
        EXPECT_EQ(r.number(), n.value) << n.text;
        EXPECT_TRUE(r.finish()) << n.text;
    }

    // Mixes multi-byte characters, characters JSON must escape, a lone high and a lone low
    // surrogate around x, and a control character; after writer and reader only the two surrogates
    // change, to U+FFFD.
    const QString tricky = QStringLiteral("é€😀\"\\\n") + QChar(0xd800) + QChar(u'x') + QChar(0xdfff) + QChar(0x01);
    JsonWriter writer;
    writer.text(tricky);
    const QByteArray text = writer.take();
    JsonReader r(text);
    EXPECT_EQ(r.text(), QStringLiteral("é€😀\"\\\n\ufffdx\ufffd") + QChar(0x01));
    EXPECT_TRUE(r.finish());
}

// A surrogate escape that is not half of a pair names no character: it reads as U+FFFD, and whatever follows it is
// read as it stands, in texts and keys alike.
TEST(JsonReader, ALoneSurrogateReadsAsTheReplacementCharacterAndKeepsWhatFollows) {
    // Traced: a lone half becomes U+FFFD and the next unit is read on its own, so three escapes
    // starting with a lone high give U+FFFD then the pair; a lone high at the very end also gives
    // U+FFFD.
    const struct {
        const char *text;
        QString expected;
    } cases[] = {
        {R"("s\ud800ur")", units({u's', 0xfffd, u'u', u'r'})},
        {R"("s\udc00ur")", units({u's', 0xfffd, u'u', u'r'})},
        {R"("s\ud800\u0041r")", units({u's', 0xfffd, u'A', u'r'})},
        {R"("\ud800\ud800\udc00")", units({0xfffd, 0xd800, 0xdc00})},
        {R"("\ud800\ud800")", units({0xfffd, 0xfffd})},
        {R"("\ude00\ud83d")", units({0xfffd, 0xfffd})},
        {R"("\ud800\n\udfff")", units({0xfffd, u'\n', 0xfffd})},
        {R"("\ud800\"")", units({0xfffd, u'"'})},
        {"\"\\ud800\xc3\xa9\"", units({0xfffd, u'\u00e9'})},
        {R"("\uDBFF\uDFFFz")", units({0xdbff, 0xdfff, u'z'})},
        {R"("\ud83d\ude00")", units({0xd83d, 0xde00})},
        {R"("end\ud800")", units({u'e', u'n', u'd', 0xfffd})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray text(c.text);
        JsonReader r(text);
        EXPECT_EQ(r.text(), c.expected);
        EXPECT_TRUE(r.finish());
        // Wraps the same string as a key, so nextKey is held to the same rule.
        const QByteArray object = "{" + text + ":1}";
        JsonReader keys(object);
        ASSERT_TRUE(keys.beginObject());
        EXPECT_EQ(keys.nextKey(), c.expected);
    }
    // The escape after a high surrogate is still checked.
    for (const char *bad : {R"("\ud800\u12")", R"("\ud800\uzzzz")", R"("\ud800\x")"}) {
        // A high surrogate does not excuse a malformed escape after it: the whole text fails.
        JsonReader r{QByteArrayView(bad, qstrlen(bad))};
        EXPECT_EQ(r.text(), std::nullopt) << bad;
    }
}

TEST(JsonReader, AWrongKindFailsTheReaderAndEverythingAfter) {
    // "n" holds text where a number is asked; from then on ok() stays false and every later read
    // gives nullopt, even on valid input.
    JsonReader r(R"({"n":"4","m":5})");
    ASSERT_TRUE(r.beginObject());
    EXPECT_EQ(r.nextKey(), "n");
    EXPECT_EQ(r.number(), std::nullopt);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.nextKey(), std::nullopt);
    EXPECT_EQ(r.text(), std::nullopt);
    EXPECT_FALSE(r.finish());

    JsonReader twice(R"({"a":1})");
    twice.beginObject();
    twice.nextKey();
    EXPECT_EQ(twice.nextKey(), std::nullopt); // the value was never read
    EXPECT_FALSE(twice.ok());
}

TEST(JsonReader, DeepNestingFailsWithoutExhaustingTheStack) {
    // skip() is given 100000 nested arrays; the reader must refuse them through finish() rather
    // than exhaust the stack, while 100 levels still read.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    JsonReader r(deep);
    r.skip();
    EXPECT_FALSE(r.finish());

    const QByteArray fine = QByteArray(100, '[') + QByteArray(100, ']');
    JsonReader ok(fine);
    ok.skip();
    EXPECT_TRUE(ok.finish());
}

// Random damage to a valid document: the reader never accepts what QJsonDocument refuses, and where it accepts,
// both read the same value.
TEST(JsonReader, DamagedTextIsNeverReadDifferentlyThanByQt) {
    const QByteArray original(kDocument);
    // Mixes JSON's structural characters, digits, letters of the literals, whitespace and raw
    // bytes outside printable ASCII, so edits break syntax and encoding alike.
    const char alphabet[] = "{}[],:\"\\/-+.eE0123456789tfnulraxyz \t\n\x01\x7f\xc3\xa9\xed\xf0\x80";
    // A fixed seed applies the same damage on every run, so a failure can be reproduced.
    std::mt19937 random(20261214);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray text = original;
        // One to four edits a round; each overwrites, inserts or removes one byte, or cuts the
        // text off at a random point.
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const qsizetype at = static_cast<qsizetype>(random() % text.size());
            // sizeof minus one keeps the string's terminating NUL out of the draw.
            const char c = alphabet[random() % (sizeof(alphabet) - 1)];
            switch (random() % 4) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.insert(at, c);
                break;
            case 2:
                text.remove(at, 1);
                break;
            default:
                text.truncate(at);
            }
        }
        // A bare number or text is JSON too, but QJsonDocument takes only objects and arrays.
        const std::optional<QJsonValue> ours = read(text);
        // Only accepted objects and arrays are compared, since Qt refuses a top-level scalar the
        // reader accepts.
        if (!ours || !(ours->isObject() || ours->isArray()))
            continue;
        ++accepted;
        QJsonParseError error{};
        QJsonDocument::fromJson(text, &error);
        // Any object or array the reader accepts must also parse under Qt without error and read
        // the same.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << text.constData();
        ASSERT_TRUE(same(*ours, readByQt(text))) << text.constData();
    }
    EXPECT_GT(accepted, 100); // the damage leaves enough valid texts to compare
}

} // namespace
