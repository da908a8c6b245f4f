// Arbitrary bytes through the JSON text reader: it never crashes, and whatever it accepts the writer writes back as
// text that reads as the same value.
#include "platform/json_reader.h"
#include "platform/json_writer.h"
#include "support/any_json_value.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdlib>

using namespace halvane::stored;
using halvane::test::readAnyJson;

namespace {

// Writes a parsed value back through the writer, recursing into objects and arrays; object keys
// come out in QJsonObject's sorted order.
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
    // Covers both Null and Undefined, and both are written as null.
    default:
        w.null();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    JsonReader reader(QByteArrayView(data, static_cast<qsizetype>(size)));
    const QJsonValue value = readAnyJson(reader);
    // Inputs the reader rejects, or whose top level is not an object or array, end the run without
    // failing.
    if (!reader.finish() || !(value.isObject() || value.isArray()))
        return 0;
    JsonWriter writer;
    writeAny(writer, value);
    // Failing to write a value the reader itself produced counts as a crash.
    if (!writer.ok())
        std::abort();
    const QByteArray text = writer.take();
    JsonReader again(text);
    // The round trip must give an equal value, and the second reader must also consume all of the
    // text.
    if (readAnyJson(again) != value || !again.finish())
        std::abort();
    return 0;
}
