#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace halvane::stored {

// Reads strict JSON text (RFC 8259, UTF-8) value by value, for decoders that fill records straight from stored bytes
// instead of going through a QJsonDocument. The decoder asks for the value it expects; anything else (bad syntax,
// another kind of value, invalid UTF-8, a number beyond double range) fails the reader, and from then on every call
// returns empty, so a decoder can read on and check ok() once when done.
//
//   r.beginObject();
//   while (std::optional<QString> key = r.nextKey()) { if (*key == u"n") n = r.number(); else r.skip(); }
//   r.finish();
class JsonReader {
public:
    enum class Kind { Object, Array, Text, Number, Boolean, Null, Invalid };

    explicit JsonReader(QByteArrayView text);

    bool ok() const { return m_ok; }
    void fail();

    // The kind of the next value, without reading it; Invalid when none can follow here.
    Kind peek();

    bool beginObject();
    // The key of the next member, its value to be read next; nullopt after the closing brace.
    std::optional<QString> nextKey();
    bool beginArray();
    // Whether another element follows, to be read next; false after the closing bracket.
    bool nextElement();

    std::optional<QString> text();
    std::optional<double> number();
    std::optional<bool> boolean();
    // Reads a null; fails on anything else.
    bool null();
    // Reads past the next value, whatever it is, checking its syntax.
    void skip();

    // Checks that nothing but white space follows the value read; the reader's verdict on the whole text.
    bool finish();
    // Where the reader stands in the text: after peek(), the start of the next value; after reading or skipping a
    // value, its end. With the two, a caller can keep a value's text to read on its own later.
    const char *position() const { return m_pos; }

private:
    char next(); // the next byte after white space, or 0 at the end
    bool expectWord(const char *word, int length);
    bool readString(QString *out);
    void skipValue(int depth);

    const char *m_pos;
    const char *m_end;
    bool m_ok = true;
    bool m_opened = false; // a container was just opened, so its first element or key needs no comma
};

} // namespace halvane::stored
