#pragma once

#include "platform/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace halvane::test {

// Any JSON value through the text reader alone, as a QJsonValue to compare with what QJsonDocument makes of the same
// text. Past `maxDepth` levels the rest is only skipped (checked, not kept), so garbage cannot exhaust the stack.
inline QJsonValue readAnyJson(stored::JsonReader &r, int maxDepth = 64) {
    using Kind = stored::JsonReader::Kind;
    if (maxDepth <= 0) {
        r.skip();
        return {};
    }
    switch (r.peek()) {
    case Kind::Object: {
        QJsonObject object;
        r.beginObject();
        while (const std::optional<QString> key = r.nextKey())
            object.insert(*key, readAnyJson(r, maxDepth - 1));
        return object;
    }
    case Kind::Array: {
        QJsonArray array;
        r.beginArray();
        while (r.nextElement())
            array.append(readAnyJson(r, maxDepth - 1));
        return array;
    }
    case Kind::Text:
        return r.text().value_or(QString());
    case Kind::Number:
        return r.number().value_or(0);
    case Kind::Boolean:
        return r.boolean().value_or(false);
    case Kind::Null:
        r.null();
        return QJsonValue::Null;
    case Kind::Invalid:
        r.fail();
        break;
    }
    return {};
}

} // namespace halvane::test
