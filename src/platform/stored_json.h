#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace halvane {

class UserDefaults;

// The rules every stored JSON value follows: instants are seconds since 2001-01-01 00:00:00 UTC (with a fraction),
// UUIDs are upper-case hyphenated text, absent optionals are left out (and read back from missing or null),
// integer-keyed maps are objects keyed by the decimal integer, other non-text-keyed maps are arrays alternating key
// and value.
namespace stored {

QDateTime referenceDate();
double fromInstant(const QDateTime &instant);
std::optional<QDateTime> toInstant(const QJsonValue &value);
QString fromUuid(const QUuid &uuid);
std::optional<QUuid> toUuid(const QJsonValue &value);

std::optional<qint64> toInteger(const QJsonValue &value); // whole numbers within 64 bits only
std::optional<double> toReal(const QJsonValue &value);
std::optional<bool> toBool(const QJsonValue &value);
std::optional<QString> toText(const QJsonValue &value);
std::optional<QStringList> toTexts(const QJsonValue &value);

// Reads the fields of one object. The first missing or mistyped required field marks the whole read failed; the
// accessors then return empty values, so a decoder can read every field and check ok() once at the end.
class ObjectReader {
public:
    explicit ObjectReader(const QJsonValue &value);

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

    QString text(const QString &key);
    qint64 integer(const QString &key);
    double real(const QString &key);
    bool boolean(const QString &key);
    QDateTime instant(const QString &key);
    QUuid uuid(const QString &key);
    QStringList texts(const QString &key);
    QJsonValue required(const QString &key); // any JSON value but missing (null counts as present)

    std::optional<QString> optionalText(const QString &key);
    std::optional<qint64> optionalInteger(const QString &key);
    std::optional<QDateTime> optionalInstant(const QString &key);
    std::optional<QUuid> optionalUuid(const QString &key);

    // Required field decoded by `decode`; a nullopt from it fails the read.
    template <typename T, typename Decode> T field(const QString &key, Decode decode) {
        std::optional<T> v = decode(required(key));
        if (!v) {
            m_ok = false;
            return T{};
        }
        return std::move(*v);
    }

private:
    template <typename T> T take(const QString &key, std::optional<T> (*convert)(const QJsonValue &));
    template <typename T>
    std::optional<T> takeOptional(const QString &key, std::optional<T> (*convert)(const QJsonValue &));

    QJsonObject m_object;
    bool m_ok = true;
};

// Lists: all-or-nothing, or element by element (bad elements dropped and counted).
template <typename T, typename Decode> std::optional<QList<T>> toList(const QJsonValue &value, Decode decode) {
    if (!value.isArray())
        return std::nullopt;
    QList<T> list;
    for (const QJsonValue &item : value.toArray()) {
        std::optional<T> element = decode(item);
        if (!element)
            return std::nullopt;
        list.append(std::move(*element));
    }
    return list;
}

template <typename T, typename Encode> QJsonArray fromList(const QList<T> &list, Encode encode) {
    QJsonArray array;
    for (const T &item : list)
        array.append(encode(item));
    return array;
}

// Maps keyed by text: JSON objects.
template <typename V, typename Encode> QJsonObject fromTextMap(const QMap<QString, V> &map, Encode encode) {
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), encode(it.value()));
    return object;
}

template <typename V, typename Decode>
std::optional<QMap<QString, V>> toTextMap(const QJsonValue &value, Decode decode) {
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, V> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        std::optional<V> v = decode(it.value());
        if (!v)
            return std::nullopt;
        map.insert(it.key(), std::move(*v));
    }
    return map;
}

// Maps keyed by integers: objects keyed by the decimal text of the key.
template <typename V, typename Encode> QJsonObject fromIntegerMap(const QMap<qint64, V> &map, Encode encode) {
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(QString::number(it.key()), encode(it.value()));
    return object;
}

std::optional<qint64> integerKey(const QString &key);

template <typename V, typename Decode>
std::optional<QMap<qint64, V>> toIntegerMap(const QJsonValue &value, Decode decode) {
    if (!value.isObject())
        return std::nullopt;
    QMap<qint64, V> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const std::optional<qint64> key = integerKey(it.key());
        std::optional<V> v = decode(it.value());
        if (!key || !v)
            return std::nullopt;
        map.insert(*key, std::move(*v));
    }
    return map;
}

// Other maps: [key1, value1, key2, value2, ...].
template <typename K, typename V, typename EncodeK, typename EncodeV>
QJsonArray fromPairArray(const QMap<K, V> &map, EncodeK encodeKey, EncodeV encodeValue) {
    QJsonArray array;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        array.append(encodeKey(it.key()));
        array.append(encodeValue(it.value()));
    }
    return array;
}

template <typename K, typename V, typename DecodeK, typename DecodeV>
std::optional<QMap<K, V>> toPairArray(const QJsonValue &value, DecodeK decodeKey, DecodeV decodeValue) {
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    if (array.size() % 2 != 0)
        return std::nullopt;
    QMap<K, V> map;
    for (qsizetype i = 0; i < array.size(); i += 2) {
        std::optional<K> key = decodeKey(array.at(i));
        std::optional<V> v = decodeValue(array.at(i + 1));
        if (!key || !v)
            return std::nullopt;
        // Stored pairs come in key order, so the end is nearly always the right place.
        map.insert(map.cend(), std::move(*key), std::move(*v));
    }
    return map;
}

QByteArray toBytes(const QJsonValue &value); // compact UTF-8 JSON text of an object or array
std::optional<QJsonValue> parse(const QByteArray &bytes);

// Loads a JSON value kept as data under `key`. No value: nullopt, silently. A value that does not parse or that
// `decode` rejects is copied to "<key>.corrupt" (so the next save cannot lose it) and reported in one log line.
template <typename T>
std::optional<T> load(UserDefaults &defaults, const QString &key,
                      const std::function<std::optional<T>(const QJsonValue &)> &decode);

// Non-template core of load(): the stored bytes when present, or nullopt.
std::optional<QByteArray> loadBytes(UserDefaults &defaults, const QString &key);
void keepAside(UserDefaults &defaults, const QString &key, const QByteArray &bytes);
// A value kept as a string list rather than JSON: nullopt when missing, or (kept aside as above) of another type.
std::optional<QStringList> loadTexts(UserDefaults &defaults, const QString &key);
void save(UserDefaults &defaults, const QString &key, const QJsonValue &value);

template <typename T>
std::optional<T> load(UserDefaults &defaults, const QString &key,
                      const std::function<std::optional<T>(const QJsonValue &)> &decode) {
    const std::optional<QByteArray> bytes = loadBytes(defaults, key);
    if (!bytes)
        return std::nullopt;
    if (const std::optional<QJsonValue> json = parse(*bytes)) {
        if (std::optional<T> value = decode(*json))
            return value;
    }
    keepAside(defaults, key, *bytes);
    return std::nullopt;
}

// Lists of records with toJson() and static fromJson(), stored whole; one unreadable element makes the list unreadable.
template <typename T> std::optional<QList<T>> loadList(UserDefaults &defaults, const QString &key) {
    return load<QList<T>>(defaults, key, [](const QJsonValue &json) { return toList<T>(json, &T::fromJson); });
}

template <typename T> void saveList(UserDefaults &defaults, const QString &key, const QList<T> &list) {
    save(defaults, key, fromList(list, [](const T &item) { return item.toJson(); }));
}

} // namespace stored
} // namespace halvane
