#include "platform/user_defaults.h"

namespace halvane {

std::optional<UserDefaults::Value> UserDefaults::value(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

bool UserDefaults::boolOr(const QString &key, bool fallback) const {
    const auto v = boolValue(key);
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
    m_values.insert(key, std::move(value));
    persist();
    Q_EMIT valueChanged(key);
}

void UserDefaults::remove(const QString &key) {
    if (m_values.remove(key) == 0)
        return;
    persist();
    Q_EMIT valueChanged(key);
}

} // namespace halvane
