// Arbitrary bytes through the JSON text reader: it never crashes, and whatever it accepts the writer writes back as
// text that reads as the same value.
#include "platform/json_reader.h"
#include "platform/json_writer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdlib>

using namespace halvane::stored;

namespace {

QJsonValue readAny(JsonReader &r, int depth) {
    if (depth > 64) {
        r.skip();
        return {};
    }
    switch (r.peek()) {
    case JsonReader::Kind::Object: {
        QJsonObject object;
        r.beginObject();
        while (const std::optional<QString> key = r.nextKey())
            object.insert(*key, readAny(r, depth + 1));
        return object;
    }
    case JsonReader::Kind::Array: {
        QJsonArray array;
        r.beginArray();
        while (r.nextElement())
            array.append(readAny(r, depth + 1));
        return array;
    }
    case JsonReader::Kind::Text:
        return r.text().value_or(QString());
    case JsonReader::Kind::Number:
        return r.number().value_or(0);
    case JsonReader::Kind::Boolean:
        return r.boolean().value_or(false);
    case JsonReader::Kind::Null:
        r.null();
        return QJsonValue::Null;
    case JsonReader::Kind::Invalid:
        r.fail();
        break;
    }
    return {};
}

void writeAny(JsonWriter &w, const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        w.beginObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            w.key(it.key());
            writeAny(w, it.value());
        }
        w.endObject();
        break;
    }
    case QJsonValue::Array:
        w.beginArray();
        for (const QJsonValue &item : value.toArray())
            writeAny(w, item);
        w.endArray();
        break;
    case QJsonValue::String:
        w.text(value.toString());
        break;
    case QJsonValue::Double:
        w.number(value.toDouble());
        break;
    case QJsonValue::Bool:
        w.boolean(value.toBool());
        break;
    default:
        w.null();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    JsonReader reader(QByteArrayView(data, static_cast<qsizetype>(size)));
    const QJsonValue value = readAny(reader, 0);
    if (!reader.finish() || !(value.isObject() || value.isArray()))
        return 0;
    JsonWriter writer;
    writeAny(writer, value);
    if (!writer.ok())
        std::abort();
    const QByteArray text = writer.take();
    JsonReader again(text);
    if (readAny(again, 0) != value || !again.finish())
        std::abort();
    return 0;
}
