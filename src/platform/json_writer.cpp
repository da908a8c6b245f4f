/*
 * Writes JSON into a byte buffer that grows on demand: m_size marks the end of the text, and the
 * rest of the buffer is spare capacity. Each value first calls separate, which puts a comma only
 * after a complete value; opening a container or writing a key clears that flag. writeContent
 * escapes UTF-16 or Latin-1 units and encodes them as UTF-8 in one pass. take hands over the text
 * and resets the writer.
 */
#include "platform/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace halvane::stored {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes a backslash, u and four lower-case hex digits, most significant first: 0x1f gives 001f.
char *escapeUnit(char *p, unsigned unit) {
    *p++ = '\\';
    *p++ = 'u';
    *p++ = kHex[(unit >> 12) & 0xf];
    *p++ = kHex[(unit >> 8) & 0xf];
    *p++ = kHex[(unit >> 4) & 0xf];
    *p++ = kHex[unit & 0xf];
    return p;
}

// Writes one code unit sequence as JSON string content. Lone surrogates cannot be UTF-8, so they are written as
// escapes: Qt reads them back as the same unit, the stored reader as U+FFFD.
template <typename Unit> char *writeContent(char *p, const Unit *s, const Unit *end) {
    while (s < end) {
        // Going through the unsigned unit type keeps Latin-1 bytes above 0x7f from sign extension
        // when Unit is char.
        const unsigned c = static_cast<std::make_unsigned_t<Unit>>(*s++);
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                *p++ = static_cast<char>(c);
                continue;
            }
            switch (c) {
            case '"':
            case '\\':
                *p++ = '\\';
                *p++ = static_cast<char>(c);
                break;
            case '\b':
                *p++ = '\\';
                *p++ = 'b';
                break;
            case '\f':
                *p++ = '\\';
                *p++ = 'f';
                break;
            case '\n':
                *p++ = '\\';
                *p++ = 'n';
                break;
            case '\r':
                *p++ = '\\';
                *p++ = 'r';
                break;
            case '\t':
                *p++ = '\\';
                *p++ = 't';
                break;
            // Other controls below 0x20 have no short escape and take the four-digit form.
            default:
                p = escapeUnit(p, c);
            }
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xc0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3f));
        } else if (c >= 0xd800 && c < 0xe000) {
            // At the end of the input, low is 0, which fails the low-surrogate test.
            const unsigned low = s < end ? static_cast<std::make_unsigned_t<Unit>>(*s) : 0;
            if (c < 0xdc00 && low >= 0xdc00 && low < 0xe000) {
                ++s;
                // Example: D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600, written as F0
                // 9F 98 80.
                const unsigned cp = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                *p++ = static_cast<char>(0xf0 | (cp >> 18));
                *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
                *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
                *p++ = static_cast<char>(0x80 | (cp & 0x3f));
            } else {
                p = escapeUnit(p, c);
            }
        } else {
            *p++ = static_cast<char>(0xe0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            *p++ = static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return p;
}

} // namespace

JsonWriter::JsonWriter(qsizetype expectedSize) {
    m_buffer.resize(std::max<qsizetype>(expectedSize, 16));
}

// Grows to at least twice the capacity, so a run of small writes costs amortised constant time;
// the pointer returned may move on the next reserve.
char *JsonWriter::reserve(qsizetype count) {
    if (m_size + count > m_buffer.size())
        m_buffer.resize(std::max(m_buffer.size() * 2, m_size + count));
    return m_buffer.data() + m_size;
}

void JsonWriter::separate() {
    if (m_needsComma)
        put(',');
}

void JsonWriter::beginObject() {
    separate();
    put('{');
    m_needsComma = false;
}

void JsonWriter::endObject() {
    put('}');
    m_needsComma = true;
}

void JsonWriter::beginArray() {
    separate();
    put('[');
    m_needsComma = false;
}

void JsonWriter::endArray() {
    put(']');
    m_needsComma = true;
}

template <typename Unit> void JsonWriter::quoted(const Unit *begin, qsizetype size) {
    // Six bytes per unit covers the longest escape.
    char *const start = reserve(6 * size + 2);
    char *p = start;
    *p++ = '"';
    p = writeContent(p, begin, begin + size);
    *p++ = '"';
    // Only the bytes written count; the rest of the reservation stays spare capacity.
    m_size += p - start;
}

void JsonWriter::key(QStringView name) {
    separate();
    quoted(name.utf16(), name.size());
    put(':');
    // Left false so that the member's value follows the colon with no comma.
    m_needsComma = false;
}

void JsonWriter::key(QLatin1StringView name) {
    separate();
    quoted(name.data(), name.size());
    put(':');
    m_needsComma = false;
}

void JsonWriter::text(QStringView value) {
    separate();
    quoted(value.utf16(), value.size());
    m_needsComma = true;
}

void JsonWriter::integer(qint64 value) {
    separate();
    char *const start = reserve(24);
    // 24 bytes hold any qint64 in decimal; the longest, the minimum value, takes 20 characters.
    m_size += std::to_chars(start, start + 24, value).ptr - start;
    m_needsComma = true;
}

void JsonWriter::number(double value) {
    // NaN and infinities have no JSON form: the write is marked failed, and null keeps the text
    // well formed.
    if (!std::isfinite(value)) {
        fail();
        null();
        return;
    }
    // Doubles hold every integer up to 2^53, so these read back exactly from their decimal digits.
    constexpr double kExactIntegers = 9007199254740992.0;
    // A whole 3.0 goes out as 3; the 2^53 bound keeps the cast to qint64 in range.
    if (value == std::trunc(value) && std::fabs(value) <= kExactIntegers) {
        integer(static_cast<qint64>(value));
        return;
    }
    separate();
    char *const start = reserve(32);
    m_size += std::to_chars(start, start + 32, value).ptr - start;
    m_needsComma = true;
}

void JsonWriter::boolean(bool value) {
    separate();
    const char *word = value ? "true" : "false";
    const qsizetype length = value ? 4 : 5;
    std::memcpy(reserve(length), word, length);
    m_size += length;
    m_needsComma = true;
}

void JsonWriter::null() {
    separate();
    std::memcpy(reserve(4), "null", 4);
    m_size += 4;
    m_needsComma = true;
}

QByteArray JsonWriter::take() {
    QByteArray text;
    // Growth can leave the buffer twice the text. A right-sized copy keeps the kept value small and lets the big
    // buffer go back to the heap for the next write; shrinking a large block in place made malloc map and unmap
    // fresh pages on every save.
    if (m_buffer.size() - m_size > m_size / 8) {
        // Example: 1000 bytes in a 2048-byte buffer leave 1048 spare, more than 125, so the text
        // is copied.
        text = QByteArray(m_buffer.constData(), m_size);
    } else {
        m_buffer.resize(m_size);
        text = std::move(m_buffer);
    }
    // The next write grows a new buffer through reserve.
    m_buffer = QByteArray();
    m_size = 0;
    m_needsComma = false;
    return text;
}

} // namespace halvane::stored
