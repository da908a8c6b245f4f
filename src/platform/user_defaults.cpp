/*
 * Keeps settings in two in-memory tables: plain typed values, and deferred data whose encoder runs
 * only when the bytes are first read. Reading a deferred key through dataValue or value encodes it
 * once and moves the bytes into the plain table. Each change clears the key's once-only wrong-type
 * report, calls persist and then emits valueChanged. resetValues alone replaces content without
 * persist or the signal.
 */
#include "platform/user_defaults.h"

#include "platform/log.h"

namespace halvane {

namespace {

QString describe(const UserDefaults::Value &value) {
    static const char *const names[] = {"a Boolean", "an integer", "a number", "a text", "a list of texts", "data"};
    // Indexed by the variant's alternative, so the names must stay in the order of Value's types.
    return QString::fromLatin1(names[value.index()]);
}

} // namespace

std::optional<UserDefaults::Value> UserDefaults::value(const QString &key) const {
    // A deferred key is read through dataValue, which encodes and caches it. If both the encoder
    // and the previous bytes fail, the key is dropped and reads as missing.
    if (m_deferred.contains(key)) {
        const Lookup<QByteArray> data = dataValue(key);
        return data ? std::optional<Value>(data.value) : std::nullopt;
    }
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

QStringList UserDefaults::keys() const {
    QStringList all = m_values.keys();
    // A key is never in both tables at once, since every setter and dataValue move it between
    // them, so appending cannot duplicate a key.
    all.reserve(all.size() + m_deferred.size());
    for (auto it = m_deferred.cbegin(); it != m_deferred.cend(); ++it)
        all.append(it.key());
    return all;
}

UserDefaults::Lookup<QByteArray> UserDefaults::dataValue(const QString &key) const {
    const auto deferred = m_deferred.constFind(key);
    if (deferred != m_deferred.cend()) {
        // A failed encode falls back to the data bytes the key held before it was first deferred.
        std::optional<QByteArray> bytes = deferred->encode();
        if (!bytes)
            bytes = deferred->previous;
        // Erased either way, so a failing encoder is never retried on a later read.
        m_deferred.erase(deferred);
        if (!bytes)
            return {};
        m_values.insert(key, *bytes);
        return {Status::Present, *bytes};
    }
    return lookup<QByteArray>(key);
}

bool UserDefaults::boolOr(const QString &key, bool fallback) const {
    const auto v = boolValue(key);
    // Missing and WrongType both give the fallback; the lookup has already logged a wrong type.
    return v ? v.value : fallback;
}

qint64 UserDefaults::intOr(const QString &key, qint64 fallback) const {
    const auto v = intValue(key);
    return v ? v.value : fallback;
}

QString UserDefaults::stringOr(const QString &key, const QString &fallback) const {
    const auto v = stringValue(key);
    return v ? v.value : fallback;
}

void UserDefaults::setValue(const QString &key, Value value) {
    forget(key);
    m_deferred.remove(key);
    m_values.insert(key, std::move(value));
    persist(key);
    Q_EMIT valueChanged(key);
}

void UserDefaults::setDataLater(const QString &key, Encoder encode) {
    forget(key);
    Deferred deferred{std::move(encode), std::nullopt};
    // Deferring again before any read inherits the earlier previous, since the earlier encoder
    // never produced bytes.
    if (const auto old = m_deferred.constFind(key); old != m_deferred.cend()) {
        deferred.previous = old->previous;
    } else if (const auto plain = m_values.constFind(key); plain != m_values.cend()) {
        // Only a data value is worth keeping; a previous text or number leaves previous empty.
        if (const QByteArray *bytes = std::get_if<QByteArray>(&*plain))
            deferred.previous = *bytes;
    }
    m_values.remove(key);
    m_deferred.insert(key, std::move(deferred));
    persist(key);
    Q_EMIT valueChanged(key);
}

void UserDefaults::setSaveProblem(std::optional<SaveProblem> problem) {
    // An unchanged problem (same reason, folder and error text) emits nothing.
    if (problem == m_saveProblem)
        return;
    m_saveProblem = std::move(problem);
    Q_EMIT saveProblemChanged();
}

void UserDefaults::remove(const QString &key) {
    // Nothing removed means nothing changed: no persist and no signal.
    if (m_values.remove(key) + m_deferred.remove(key) == 0)
        return;
    forget(key);
    persist(key);
    Q_EMIT valueChanged(key);
}

void UserDefaults::resetValues(QHash<QString, Value> values) {
    m_values = std::move(values);
    m_deferred.clear();
    m_reportedWrongType.clear();
}

void UserDefaults::forget(const QString &key) {
    m_reportedWrongType.remove(key);
}

void UserDefaults::reportWrongType(const QString &key, const char *expected) const {
    if (m_reportedWrongType.contains(key))
        return;
    m_reportedWrongType.insert(key);
    const auto it = m_values.constFind(key);
    // A deferred key is absent from m_values and can only hold data, hence the fixed word.
    const QString held = it != m_values.cend() ? describe(*it) : QStringLiteral("data");
    Log::line(QStringLiteral("⚠️ Setting \"") + key + QStringLiteral("\" holds ") + held +
              QStringLiteral(", not ") + QString::fromLatin1(expected) + QStringLiteral("; using its default"));
}

} // namespace halvane
