/*
 * Parses JSON text in place with one cursor that each read moves past white space and the value it
 * takes. Opening a container sets m_opened and every value read clears it, so nextKey and
 * nextElement know whether a comma must come first. Any mismatch calls fail, which puts the cursor
 * at the end so that later calls find nothing and return empty. A string is first scanned to its
 * closing quote, and only one with escapes or non-ASCII bytes goes through decodeContent. skip
 * walks any value through the same public reads, with a limit on nesting depth.
 */
#include "platform/json_reader.h"

#include <charconv>
#include <cstring>

namespace halvane::stored {

namespace {

// Nesting a skipped value may have; stored values are a few levels deep, garbage may be any.
constexpr int kMaxSkipDepth = 256;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of one hex digit in either case; -1 for any other byte, which escapedUnit reads as no
// escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A UTF-8 continuation byte has the form 10xxxxxx, so masking the top two bits must leave 0x80.
bool isContinuation(unsigned char c) {
    return (c & 0xc0) == 0x80;
}

// High surrogates D800–DBFF lead a UTF-16 pair and low ones DC00–DFFF end it.
bool isHighSurrogate(int unit) {
    return unit >= 0xd800 && unit < 0xdc00;
}

bool isLowSurrogate(int unit) {
    return unit >= 0xdc00 && unit < 0xe000;
}

// A lone surrogate names no character; it is read as the replacement character, and what follows it is kept.
constexpr char16_t kReplacement = 0xfffd;

// The unit named by the \uXXXX escape at `p`; -1 when there is none.
int escapedUnit(const char *p, const char *end) {
    // The escape needs six bytes: the backslash, the u and four hex digits.
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
        return -1;
    int unit = 0;
    for (int i = 2; i < 6; ++i) {
        const int h = hexValue(p[i]);
        if (h < 0)
            return -1;
        // Digits accumulate most significant first, so "00e9" gives 0xe9, which is 233.
        unit = unit * 16 + h;
    }
    return unit;
}

// Decodes string content (between the quotes) into UTF-16; false on a bad escape, a raw control character or
// anything that is not well-formed UTF-8 (overlong forms and encoded surrogates included).
bool decodeContent(const char *p, const char *end, char16_t *out, qsizetype *length) {
    char16_t *o = out;
    while (p < end) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            // JSON allows no raw control character below 0x20 inside a string; it must come
            // escaped.
            if (b < 0x20)
                return false;
            if (b != '\\') {
                *o++ = b;
                ++p;
                continue;
            }
            // A backslash needs its escape letter inside the content.
            if (end - p < 2)
                return false;
            switch (p[1]) {
            case '"':
            case '\\':
            case '/':
                *o++ = static_cast<char16_t>(p[1]);
                break;
            case 'b':
                *o++ = u'\b';
                break;
            case 'f':
                *o++ = u'\f';
                break;
            case 'n':
                *o++ = u'\n';
                break;
            case 'r':
                *o++ = u'\r';
                break;
            case 't':
                *o++ = u'\t';
                break;
            case 'u': {
                const int unit = escapedUnit(p, end);
                if (unit < 0)
                    return false;
                if (isHighSurrogate(unit)) {
                    // Only a \u escape of a low surrogate completes it; whatever else follows is read on its own.
                    if (const int low = escapedUnit(p + 6, end); isLowSurrogate(low)) {
                        *o++ = static_cast<char16_t>(unit);
                        *o++ = static_cast<char16_t>(low);
                        // The pair used two six-byte escapes, twelve bytes, and continue skips the
                        // shared p += 2 below.
                        p += 12;
                        continue;
                    }
                    *o++ = kReplacement;
                } else if (isLowSurrogate(unit)) {
                    *o++ = kReplacement;
                } else {
                    *o++ = static_cast<char16_t>(unit);
                }
                // Together with the p += 2 after the switch, this moves past all six bytes of the
                // escape.
                p += 4;
                break;
            }
            default:
                return false;
            }
            p += 2;
            continue;
        }
        // The lead byte gives the number of continuation bytes and the top payload bits; bytes
        // 0x80–0xC1 and 0xF5 and above never lead.
        char32_t cp = 0;
        int extra = 0;
        unsigned char low = 0x80, high = 0xbf; // bounds of the first continuation byte
        if (b >= 0xc2 && b <= 0xdf) {
            cp = b & 0x1f;
            extra = 1;
        } else if (b >= 0xe0 && b <= 0xef) {
            cp = b & 0x0f;
            extra = 2;
            // After E0, a first continuation below A0 would be an overlong form; after ED, one
            // above 9F would encode a surrogate.
            if (b == 0xe0)
                low = 0xa0;
            else if (b == 0xed)
                high = 0x9f;
        } else if (b >= 0xf0 && b <= 0xf4) {
            cp = b & 0x07;
            extra = 3;
            // After F0, anything below 90 would be overlong; after F4, anything above 8F would go
            // past U+10FFFF.
            if (b == 0xf0)
                low = 0x90;
            else if (b == 0xf4)
                high = 0x8f;
        } else {
            return false;
        }
        // The lead byte and all its continuation bytes must lie before the closing quote.
        if (end - p <= extra)
            return false;
        const auto first = static_cast<unsigned char>(p[1]);
        if (first < low || first > high)
            return false;
        for (int i = 1; i <= extra; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            if (!isContinuation(c))
                return false;
            // Example: C3 A9 starts with cp 0x03 from the lead byte, then (0x03 << 6) | 0x29 gives
            // 0xE9.
            cp = (cp << 6) | (c & 0x3f);
        }
        p += extra + 1;
        // Code points beyond the BMP become a pair: U+1F600 minus 0x10000 is 0xF600, giving D83D
        // and DE00.
        if (cp >= 0x10000) {
            *o++ = static_cast<char16_t>(0xd800 + ((cp - 0x10000) >> 10));
            *o++ = static_cast<char16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff));
        } else {
            *o++ = static_cast<char16_t>(cp);
        }
    }
    *length = o - out;
    return true;
}

} // namespace

JsonReader::JsonReader(QByteArrayView text) : m_pos(text.data()), m_end(text.data() + text.size()) {}

// With the cursor at the end, next() returns 0 from now on, so every later read fails or returns
// empty.
void JsonReader::fail() {
    m_ok = false;
    m_pos = m_end;
}

// Skips only the four white space bytes JSON allows and leaves the cursor on the byte it returns.
char JsonReader::next() {
    while (m_pos < m_end) {
        const char c = *m_pos;
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return c;
        ++m_pos;
    }
    return 0;
}

// Judged from the first byte alone, so 't' counts as Boolean before the rest of the word is
// checked by the read.
JsonReader::Kind JsonReader::peek() {
    switch (next()) {
    case '{':
        return Kind::Object;
    case '[':
        return Kind::Array;
    case '"':
        return Kind::Text;
    case 't':
    case 'f':
        return Kind::Boolean;
    case 'n':
        return Kind::Null;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return Kind::Number;
    default:
        return Kind::Invalid;
    }
}

bool JsonReader::beginObject() {
    if (next() != '{') {
        fail();
        return false;
    }
    ++m_pos;
    // Tells nextKey that the first key needs no comma.
    m_opened = true;
    return true;
}

// A closing brace ends the object, empty or not; any other key needs a comma before it unless the
// object was just opened. For {"a":1,"b":2}, the first call reads a, number() clears m_opened, and
// the second call requires and steps over the comma before b.
std::optional<QString> JsonReader::nextKey() {
    char c = next();
    if (c == '}') {
        ++m_pos;
        m_opened = false;
        return std::nullopt;
    }
    if (!m_opened) {
        if (c != ',') {
            fail();
            return std::nullopt;
        }
        ++m_pos;
        c = next();
    }
    m_opened = false;
    QString key;
    if (c != '"' || !readString(&key) || next() != ':') {
        fail();
        return std::nullopt;
    }
    ++m_pos;
    return key;
}

bool JsonReader::beginArray() {
    if (next() != '[') {
        fail();
        return false;
    }
    ++m_pos;
    m_opened = true;
    return true;
}

// For [1,2] the calls give true, true, then false at the bracket. After a failure the cursor is at
// the end, so the result is false in either branch.
bool JsonReader::nextElement() {
    const char c = next();
    if (c == ']') {
        ++m_pos;
        m_opened = false;
        return false;
    }
    if (m_opened) {
        m_opened = false;
        return m_ok;
    }
    if (c != ',') {
        fail();
        return false;
    }
    ++m_pos;
    return true;
}

std::optional<QString> JsonReader::text() {
    QString value;
    if (next() != '"' || !readString(&value)) {
        fail();
        return std::nullopt;
    }
    return value;
}

// Expects the cursor on the opening quote. The scan steps over the byte after each backslash, so
// an escaped quote does not end the string, and notes whether any byte needs decoding.
bool JsonReader::readString(QString *out) {
    const char *const start = m_pos + 1;
    const char *close = start;
    bool plain = true; // printable ASCII only, no escapes
    while (close < m_end && *close != '"') {
        const auto c = static_cast<unsigned char>(*close);
        if (c == '\\') {
            plain = false;
            ++close;
        } else if (c < 0x20 || c >= 0x80) {
            plain = false;
        }
        ++close;
    }
    // No closing quote before the end of the text.
    if (close >= m_end)
        return false;
    m_pos = close + 1;
    m_opened = false;
    // Printable ASCII maps one to one onto UTF-16, so Latin-1 conversion gives the same text
    // without decoding.
    if (plain) {
        *out = QString::fromLatin1(start, close - start);
        return true;
    }
    // UTF-16 never needs more units than the UTF-8 bytes.
    QString decoded(close - start, Qt::Uninitialized);
    qsizetype length = 0;
    if (!decodeContent(start, close, reinterpret_cast<char16_t *>(decoded.data()), &length))
        return false;
    // Escapes and multi-byte sequences take fewer UTF-16 units than bytes, so the string is cut to
    // the units written.
    decoded.truncate(length);
    *out = std::move(decoded);
    return true;
}

std::optional<double> JsonReader::number() {
    next();
    const char *const start = m_pos;
    const char *p = start;
    if (p < m_end && *p == '-')
        ++p;
    const char *const digits = p;
    // Up to 15 digits are exact in a double, so the common whole number needs no general conversion.
    quint64 whole = 0; // wraps harmlessly past 15 digits, where it goes unused
    // A leading 0 ends the whole part, so in 012 only the 0 is read and the 1 is left for the next
    // read.
    if (p < m_end && *p == '0') {
        ++p;
    } else {
        while (p < m_end && isDigit(*p))
            whole = whole * 10 + static_cast<unsigned>(*p++ - '0');
    }
    const qsizetype wholeDigits = p - digits;
    // No digit after an optional minus sign, as in a bare -, is no number.
    if (wholeDigits == 0) {
        fail();
        return std::nullopt;
    }
    const bool fraction = p < m_end && *p == '.';
    if (fraction) {
        const char *const first = ++p;
        while (p < m_end && isDigit(*p))
            ++p;
        if (p == first) {
            fail();
            return std::nullopt;
        }
    }
    const bool exponent = p < m_end && (*p == 'e' || *p == 'E');
    if (exponent) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        const char *const first = p;
        while (p < m_end && isDigit(*p))
            ++p;
        if (p == first) {
            fail();
            return std::nullopt;
        }
    }
    m_pos = p;
    m_opened = false;
    // Example: -42 has two whole digits and no fraction or exponent, so whole is 42 and the sign
    // comes from the minus before the digits.
    if (!fraction && !exponent && wholeDigits <= 15)
        return start == digits ? static_cast<double>(whole) : -static_cast<double>(whole);
    double value = 0;
    const std::from_chars_result result = std::from_chars(start, p, value);
    // A value out of double range, such as 1e999, makes from_chars report an error, and the reader
    // fails.
    if (result.ec != std::errc() || result.ptr != p) {
        fail();
        return std::nullopt;
    }
    return value;
}

// A shorter remaining text fails before memcmp could read past the end.
bool JsonReader::expectWord(const char *word, int length) {
    if (m_end - m_pos < length || std::memcmp(m_pos, word, length) != 0) {
        fail();
        return false;
    }
    m_pos += length;
    m_opened = false;
    return true;
}

std::optional<bool> JsonReader::boolean() {
    const char c = next();
    if (c == 't' && expectWord("true", 4))
        return true;
    if (c == 'f' && expectWord("false", 5))
        return false;
    fail();
    return std::nullopt;
}

// After a wrong first byte, fail() has cleared m_ok, so the word is not compared.
bool JsonReader::null() {
    if (next() != 'n')
        fail();
    return m_ok && expectWord("null", 4);
}

void JsonReader::skip() {
    skipValue(0);
}

// Each nested container adds one to depth; past kMaxSkipDepth the reader fails instead of
// recursing further, which bounds the stack on deeply nested input.
void JsonReader::skipValue(int depth) {
    if (depth > kMaxSkipDepth) {
        fail();
        return;
    }
    switch (peek()) {
    case Kind::Object:
        beginObject();
        // A failure inside makes nextKey return nullopt, so the loop also ends on bad input.
        while (nextKey())
            skipValue(depth + 1);
        break;
    case Kind::Array:
        beginArray();
        while (nextElement())
            skipValue(depth + 1);
        break;
    case Kind::Text:
        text();
        break;
    case Kind::Number:
        number();
        break;
    case Kind::Boolean:
        boolean();
        break;
    case Kind::Null:
        null();
        break;
    case Kind::Invalid:
        fail();
        break;
    }
}

// next() returns 0 both at the end and on a NUL byte; the position check tells them apart, so
// trailing white space passes and anything else fails.
bool JsonReader::finish() {
    if (next() != 0 || m_pos != m_end)
        fail();
    return m_ok;
}

} // namespace halvane::stored
