#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace halvane {

// The user's settings and small stores: typed values under plain keys. A missing key and a key holding another type
// are told apart, so stores can fall back without losing what is there.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    using Value = std::variant<bool, qint64, double, QString, QStringList, QByteArray>;
    enum class Status { Present, Missing, WrongType };

    template <typename T> struct Lookup {
        Status status = Status::Missing;
        T value{};
        explicit operator bool() const { return status == Status::Present; }
    };

    explicit UserDefaults(QObject *parent = nullptr) : QObject(parent) {}

    bool contains(const QString &key) const { return m_values.contains(key); }
    std::optional<Value> value(const QString &key) const;
    QStringList keys() const { return m_values.keys(); }

    Lookup<bool> boolValue(const QString &key) const { return lookup<bool>(key); }
    Lookup<qint64> intValue(const QString &key) const { return lookup<qint64>(key); }
    Lookup<double> doubleValue(const QString &key) const { return lookup<double>(key); }
    Lookup<QString> stringValue(const QString &key) const { return lookup<QString>(key); }
    Lookup<QStringList> stringListValue(const QString &key) const { return lookup<QStringList>(key); }
    Lookup<QByteArray> dataValue(const QString &key) const { return lookup<QByteArray>(key); }

    // Convenience for settings with a default: a missing or mistyped value reads as the fallback.
    bool boolOr(const QString &key, bool fallback) const;
    qint64 intOr(const QString &key, qint64 fallback) const;
    QString stringOr(const QString &key, const QString &fallback) const;

    void setValue(const QString &key, Value value);
    void remove(const QString &key);

Q_SIGNALS:
    void valueChanged(const QString &key);

protected:
    // Called after every change; a persistent store writes itself out here.
    virtual void persist() {}
    // Replaces the whole content without signals or persisting (initial load).
    void resetValues(QHash<QString, Value> values) { m_values = std::move(values); }
    const QHash<QString, Value> &values() const { return m_values; }

private:
    template <typename T> Lookup<T> lookup(const QString &key) const {
        const auto it = m_values.constFind(key);
        if (it == m_values.cend())
            return {};
        if (const T *v = std::get_if<T>(&*it))
            return {Status::Present, *v};
        return {Status::WrongType, T{}};
    }

    QHash<QString, Value> m_values;
};

} // namespace halvane
