#include "platform/linux/json_file_user_defaults.h"

#include "platform/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace halvane {

namespace {

QJsonObject encodeValue(const UserDefaults::Value &value) {
    QJsonObject entry;
    std::visit(
        [&entry](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                entry.insert(QStringLiteral("type"), QStringLiteral("bool"));
                entry.insert(QStringLiteral("value"), v);
            } else if constexpr (std::is_same_v<T, qint64>) {
                // Text keeps all 64 bits; a JSON number would round above 2^53.
                entry.insert(QStringLiteral("type"), QStringLiteral("int"));
                entry.insert(QStringLiteral("value"), QString::number(v));
            } else if constexpr (std::is_same_v<T, double>) {
                entry.insert(QStringLiteral("type"), QStringLiteral("double"));
                entry.insert(QStringLiteral("value"),
                             std::isfinite(v) ? QJsonValue(v) : QJsonValue(QString::number(v)));
            } else if constexpr (std::is_same_v<T, QString>) {
                entry.insert(QStringLiteral("type"), QStringLiteral("string"));
                entry.insert(QStringLiteral("value"), v);
            } else if constexpr (std::is_same_v<T, QStringList>) {
                entry.insert(QStringLiteral("type"), QStringLiteral("strings"));
                entry.insert(QStringLiteral("value"), QJsonArray::fromStringList(v));
            } else {
                entry.insert(QStringLiteral("type"), QStringLiteral("data"));
                entry.insert(QStringLiteral("value"), QString::fromLatin1(v.toBase64()));
            }
        },
        value);
    return entry;
}

std::optional<UserDefaults::Value> decodeValue(const QJsonValue &json) {
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject entry = json.toObject();
    const QString type = entry.value(QStringLiteral("type")).toString();
    const QJsonValue v = entry.value(QStringLiteral("value"));
    if (type == QLatin1String("bool") && v.isBool())
        return UserDefaults::Value(v.toBool());
    if (type == QLatin1String("int") && v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return UserDefaults::Value(n);
        return std::nullopt;
    }
    if (type == QLatin1String("double")) {
        if (v.isDouble())
            return UserDefaults::Value(v.toDouble());
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok)
            return UserDefaults::Value(d);
        return std::nullopt;
    }
    if (type == QLatin1String("string") && v.isString())
        return UserDefaults::Value(v.toString());
    if (type == QLatin1String("strings") && v.isArray()) {
        QStringList list;
        for (const QJsonValue &item : v.toArray()) {
            if (!item.isString())
                return std::nullopt;
            list.append(item.toString());
        }
        return UserDefaults::Value(list);
    }
    if (type == QLatin1String("data") && v.isString()) {
        const auto decoded =
            QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            return UserDefaults::Value(*decoded);
    }
    return std::nullopt;
}

} // namespace

JsonFileUserDefaults::JsonFileUserDefaults(QString path, QObject *parent)
    : UserDefaults(parent), m_path(std::move(path)) {
    load();
}

QString JsonFileUserDefaults::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/halvane/defaults.json");
}

QByteArray JsonFileUserDefaults::encode(const QHash<QString, Value> &values) {
    QJsonObject entries;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        entries.insert(it.key(), encodeValue(it.value()));
    QJsonObject root;
    root.insert(QStringLiteral("format"), 1);
    root.insert(QStringLiteral("values"), entries);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool JsonFileUserDefaults::decode(const QByteArray &bytes, QHash<QString, Value> &values, int &skipped) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue entries = doc.object().value(QStringLiteral("values"));
    if (!entries.isObject())
        return false;
    values.clear();
    skipped = 0;
    const QJsonObject object = entries.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (auto value = decodeValue(it.value()))
            values.insert(it.key(), std::move(*value));
        else
            ++skipped;
    }
    return true;
}

void JsonFileUserDefaults::load() {
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Unreadable but present: never replace it with our defaults.
        m_writable = false;
        Log::line(QStringLiteral("⚠️ Could not open settings file %1 (%2); settings will not be saved this run")
                      .arg(m_path, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QHash<QString, Value> loaded;
    int skipped = 0;
    if (!decode(bytes, loaded, skipped)) {
        keepAside(QStringLiteral("it is not a settings file"));
        return;
    }
    if (skipped > 0)
        keepAside(QStringLiteral("%1 unreadable value(s) were dropped").arg(skipped));
    resetValues(std::move(loaded));
}

void JsonFileUserDefaults::keepAside(const QString &reason) {
    const QString aside = m_path + QStringLiteral(".corrupt-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool kept = QFile::copy(m_path, aside);
    if (!kept)
        m_writable = false;
    Log::line(kept ? QStringLiteral("⚠️ Settings file %1 could not be read fully (%2); a copy was kept at %3")
                         .arg(m_path, reason, aside)
                   : QStringLiteral("⚠️ Settings file %1 could not be read fully (%2) nor copied aside; "
                                    "settings will not be saved this run")
                         .arg(m_path, reason));
}

void JsonFileUserDefaults::persist() {
    if (!m_writable)
        return;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        Log::line(QStringLiteral("⚠️ Could not write settings file %1: %2").arg(m_path, file.errorString()));
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(encode(values()));
    if (!file.commit())
        Log::line(QStringLiteral("⚠️ Could not write settings file %1: %2").arg(m_path, file.errorString()));
}

} // namespace halvane
