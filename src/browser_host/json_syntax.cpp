/*
 * Validates JSON syntax without building anything. One forward pointer walks the bytes: object()
 * demands a top-level object followed only by white space, and value() dispatches on the next
 * byte, recursing into objects and arrays with one more level of depth. Each helper advances m_p
 * past what it accepts and returns false at the first byte that breaks the grammar, and that false
 * ends the whole check.
 */
#include "json_syntax.h"

namespace halvane::host {

namespace {

class Checker {
public:
    Checker(std::string_view text, int maxDepth)
        : m_p(text.data()), m_end(text.data() + text.size()), m_max(maxDepth) {}

    bool object() {
        skipSpace();
        // The brace is checked here because value() alone would also accept an array, string,
        // number or literal at the top.
        if (!peek('{') || !value(0))
            return false;
        skipSpace();
        // Anything after the object except white space fails, so "{}{}" is rejected.
        return m_p == m_end;
    }

private:
    bool peek(char c) const { return m_p < m_end && *m_p == c; }
    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    bool word(std::string_view w) {
        // Length is checked before comparing, so a literal cut short at the end, like "tru", fails
        // without reading past m_end.
        if (static_cast<size_t>(m_end - m_p) < w.size() || std::string_view(m_p, w.size()) != w)
            return false;
        m_p += w.size();
        return true;
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool string() {
        // Callers reach here only with m_p on a quote, so it is skipped unchecked.
        ++m_p; // opening quote
        while (m_p < m_end) {
            const auto c = static_cast<unsigned char>(*m_p++);
            if (c == '"')
                return true;
            // Raw bytes below 0x20, such as a literal tab or newline, are not allowed inside a
            // string; they must be escaped.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (m_p >= m_end)
                    return false;
                const char e = *m_p++;
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i)
                        if (m_p >= m_end || !isHex(*m_p++))
                            return false;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
        }
        return false;
    }

    bool number() {
        if (peek('-'))
            ++m_p;
        // A leading zero takes no more digits: in "01" only the 0 is read, and the 1 left behind
        // fails in the enclosing container, which expects a comma or closing bracket.
        if (peek('0')) {
            ++m_p;
        } else {
            if (m_p >= m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (peek('.')) {
            ++m_p;
            if (m_p >= m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (peek('e') || peek('E')) {
            ++m_p;
            if (peek('+') || peek('-'))
                ++m_p;
            if (m_p >= m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        return true;
    }

    bool value(int depth) {
        skipSpace();
        if (m_p >= m_end)
            return false;
        switch (*m_p) {
        case '{': {
            // The top object is depth 0, so with maxDepth 64 sixty-four nested containers pass and
            // the sixty-fifth opening bracket fails; maxDepth 0 rejects every input.
            if (depth >= m_max)
                return false;
            ++m_p;
            skipSpace();
            if (peek('}')) {
                ++m_p;
                return true;
            }
            for (;;) {
                skipSpace();
                // Keys must be strings; after a comma this also rejects a trailing comma such as
                // {"a":1,}.
                if (!peek('"') || !string())
                    return false;
                skipSpace();
                if (!peek(':'))
                    return false;
                ++m_p;
                if (!value(depth + 1))
                    return false;
                skipSpace();
                if (peek('}')) {
                    ++m_p;
                    return true;
                }
                if (!peek(','))
                    return false;
                ++m_p;
            }
        }
        case '[': {
            if (depth >= m_max)
                return false;
            ++m_p;
            skipSpace();
            if (peek(']')) {
                ++m_p;
                return true;
            }
            for (;;) {
                // An element is required after each comma, so [1,] fails when value() sees the ']'
                // and passes it to number().
                if (!value(depth + 1))
                    return false;
                skipSpace();
                if (peek(']')) {
                    ++m_p;
                    return true;
                }
                if (!peek(','))
                    return false;
                ++m_p;
            }
        }
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            // Any byte not handled above goes to number(), which rejects it unless it starts a
            // valid number.
            return number();
        }
    }

    const char *m_p;
    const char *m_end;
    int m_max;
};

} // namespace

bool isJsonObject(std::string_view text, int maxDepth) {
    return Checker(text, maxDepth).object();
}

} // namespace halvane::host
