/*
 * Converts between stored JSON and Qt values, and loads or saves that JSON through UserDefaults.
 * Each to* converter returns nullopt for a value of the wrong JSON type or out of range.
 * ObjectReader builds on the converters and latches one failure flag, so a decoder reads every
 * field and checks once. parse and toBytes handle only objects and arrays. A value that fails to
 * load is copied under its key plus ".corrupt" and logged before the caller starts from empty.
 */
#include "platform/stored_json.h"

#include "platform/log.h"
#include "platform/user_defaults.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace halvane::stored {

QDateTime referenceDate() {
    // A function-local static, built once on first call and in UTC, so results do not shift with
    // the local time zone.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

double fromInstant(const QDateTime &instant) {
    // Millisecond precision: an instant 1500 ms after the reference gives 1.5, and one 1500 ms
    // before it gives -1.5.
    return static_cast<double>(referenceDate().msecsTo(instant)) / 1000.0;
}

std::optional<QDateTime> toInstant(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    // Beyond a few hundred thousand years QDateTime gives up; such a number is not a date we wrote.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e13)
        return std::nullopt;
    // Rounded to the nearest millisecond: 0.0006 seconds becomes 1 ms.
    return referenceDate().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

QString fromUuid(const QUuid &uuid) {
    // Hyphenated, without braces, in upper case: 36 characters, the exact length toUuid insists
    // on.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> toUuid(const QJsonValue &value) {
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // Only the bare hyphenated form passes; braced forms and other lengths are refused here.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    // fromString signals bad text with the null UUID, so a null result is accepted only when the
    // text really is the all-zero UUID.
    if (uuid.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

std::optional<qint64> toInteger(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // 2^63 is not representable as qint64; the largest double below it is.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<double> toReal(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<bool> toBool(const QJsonValue &value) {
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QString> toText(const QJsonValue &value) {
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> toTexts(const QJsonValue &value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    // One non-string element rejects the whole list rather than being dropped.
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

// A non-object reads as an empty object with the flag already false, so every accessor returns
// defaults.
ObjectReader::ObjectReader(const QJsonValue &value) : m_object(value.toObject()), m_ok(value.isObject()) {}

template <typename T> T ObjectReader::take(const QString &key, std::optional<T> (*convert)(const QJsonValue &)) {
    std::optional<T> v = convert(m_object.value(key));
    // A missing key arrives as an undefined QJsonValue, which every converter rejects, so missing
    // and mistyped fields fail alike.
    if (!v) {
        m_ok = false;
        return T{};
    }
    return std::move(*v);
}

template <typename T>
std::optional<T> ObjectReader::takeOptional(const QString &key, std::optional<T> (*convert)(const QJsonValue &)) {
    const QJsonValue v = m_object.value(key);
    // Missing and null both mean absent and leave the flag alone. A present value of the wrong
    // type still fails the read, and its nullopt is returned as well.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    std::optional<T> converted = convert(v);
    if (!converted)
        m_ok = false;
    return converted;
}

QString ObjectReader::text(const QString &key) {
    return take<QString>(key, &toText);
}
qint64 ObjectReader::integer(const QString &key) {
    return take<qint64>(key, &toInteger);
}
double ObjectReader::real(const QString &key) {
    return take<double>(key, &toReal);
}
bool ObjectReader::boolean(const QString &key) {
    return take<bool>(key, &toBool);
}
QDateTime ObjectReader::instant(const QString &key) {
    return take<QDateTime>(key, &toInstant);
}
QUuid ObjectReader::uuid(const QString &key) {
    return take<QUuid>(key, &toUuid);
}
QStringList ObjectReader::texts(const QString &key) {
    return take<QStringList>(key, &toTexts);
}

QJsonValue ObjectReader::required(const QString &key) {
    const QJsonValue v = m_object.value(key);
    // Only absence fails here; unlike takeOptional, a null is returned as a present value.
    if (v.isUndefined())
        m_ok = false;
    return v;
}

std::optional<QString> ObjectReader::optionalText(const QString &key) {
    return takeOptional<QString>(key, &toText);
}
std::optional<qint64> ObjectReader::optionalInteger(const QString &key) {
    return takeOptional<qint64>(key, &toInteger);
}
std::optional<QDateTime> ObjectReader::optionalInstant(const QString &key) {
    return takeOptional<QDateTime>(key, &toInstant);
}
std::optional<QUuid> ObjectReader::optionalUuid(const QString &key) {
    return takeOptional<QUuid>(key, &toUuid);
}

std::optional<qint64> integerKey(const QString &key) {
    // Plain decimal only: no sign for positives, no spaces, no leading zeros but "0" itself.
    static const QRegularExpression pattern(QStringLiteral("^(0|-?[1-9][0-9]{0,18})$"));
    if (!pattern.match(key).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = key.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QByteArray toBytes(const QJsonValue &value) {
    // Anything that is not an array is written as an object, so a scalar value becomes an empty
    // object.
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

std::optional<QJsonValue> parse(const QByteArray &bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // Any other document yields nullopt, just as a syntax error does.
    if (doc.isArray())
        return QJsonValue(doc.array());
    if (doc.isObject())
        return QJsonValue(doc.object());
    return std::nullopt;
}

namespace {

template <typename T>
std::optional<T> present(UserDefaults &defaults, const QString &key, const UserDefaults::Lookup<T> &lookup) {
    // A missing value is silent; only a wrong type is moved aside and logged.
    if (lookup.status == UserDefaults::Status::Missing)
        return std::nullopt;
    if (lookup.status == UserDefaults::Status::WrongType) {
        const QString asideKey = key + QStringLiteral(".corrupt");
        // value() returns the raw value untyped, so it is copied whatever its type. The original
        // key is left as it was until a later save replaces it.
        if (const auto value = defaults.value(key))
            defaults.setValue(asideKey, *value);
        Log::line(QStringLiteral("⚠️ Stored value \"%1\" has an unexpected type; kept aside as \"%2\" and starting "
                                 "from empty")
                      .arg(key, asideKey));
        return std::nullopt;
    }
    return lookup.value;
}

} // namespace

std::optional<QByteArray> loadBytes(UserDefaults &defaults, const QString &key) {
    // Goes through dataValue, so a value stored with setDataLater is encoded here first.
    return present(defaults, key, defaults.dataValue(key));
}

std::optional<QStringList> loadTexts(UserDefaults &defaults, const QString &key) {
    return present(defaults, key, defaults.stringListValue(key));
}

void keepAside(UserDefaults &defaults, const QString &key, const QByteArray &bytes) {
    const QString asideKey = key + QStringLiteral(".corrupt");
    // The unreadable bytes go aside unchanged, and the original key keeps them until the caller
    // saves over it.
    defaults.setValue(asideKey, bytes);
    Log::line(
        QStringLiteral("⚠️ Stored value \"%1\" could not be read; kept aside as \"%2\" and starting from empty")
            .arg(key, asideKey));
}

void save(UserDefaults &defaults, const QString &key, const QJsonValue &value) {
    // Stored as data bytes, the type loadBytes expects back; any other stored type counts as
    // corrupt on the next load.
    defaults.setValue(key, toBytes(value));
}

} // namespace halvane::stored
