#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace halvane::stored {

// Writes compact UTF-8 JSON text straight into a byte array, for stores whose values are too large to go through a
// QJsonDocument on every save. The caller keeps the structure right (a key before each member value); the writer
// places the separators. Numbers that JSON cannot hold (NaN, infinities) fail the whole write.
class JsonWriter {
public:
    explicit JsonWriter(qsizetype expectedSize = 256);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QStringView name);
    void key(QLatin1StringView name);

    void text(QStringView value);
    void integer(qint64 value);
    // Whole numbers below 2^53 as integers, others in the shortest form that reads back as the same double.
    void number(double value);
    void boolean(bool value);
    void null();

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }
    // The text written so far; the writer is empty afterwards.
    QByteArray take();

private:
    char *reserve(qsizetype count);
    void put(char c) {
        *reserve(1) = c;
        ++m_size;
    }
    void separate();
    template <typename Unit> void quoted(const Unit *begin, qsizetype size);

    QByteArray m_buffer; // its size is the capacity; m_size is how much is written
    qsizetype m_size = 0;
    bool m_needsComma = false;
    bool m_ok = true;
};

} // namespace halvane::stored
