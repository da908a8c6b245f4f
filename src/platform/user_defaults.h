#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace halvane {

// The user's settings and small stores: typed values under plain keys. A missing key and a key holding another type
// are told apart, so stores can fall back without losing what is there.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    using Value = std::variant<bool, qint64, double, QString, QStringList, QByteArray>;
    // Produces a data value when it is needed; nullopt when the value cannot be encoded.
    using Encoder = std::function<std::optional<QByteArray>()>;
    enum class Status { Present, Missing, WrongType };

    template <typename T> struct Lookup {
        Status status = Status::Missing;
        T value{};
        explicit operator bool() const { return status == Status::Present; }
    };

    // Why changes cannot reach the disk, while they cannot. They stay in memory, reads see them, and they are
    // written as soon as the disk takes them again.
    struct SaveProblem {
        enum class Reason { diskFull, quotaExceeded, readOnly, notPermitted, other };
        Reason reason = Reason::other;
        QString folder;      // where the settings live
        QString systemError; // the system's own words

        bool operator==(const SaveProblem &) const = default;
    };

    explicit UserDefaults(QObject *parent = nullptr) : QObject(parent) {}

    bool contains(const QString &key) const { return m_values.contains(key) || m_deferred.contains(key); }
    std::optional<Value> value(const QString &key) const;
    QStringList keys() const;

    // A plain setting (Boolean, integer, real, text) of another type reads as wrong-typed, and is logged once.
    Lookup<bool> boolValue(const QString &key) const { return lookup<bool>(key); }
    Lookup<qint64> intValue(const QString &key) const { return lookup<qint64>(key); }
    Lookup<double> doubleValue(const QString &key) const { return lookup<double>(key); }
    Lookup<QString> stringValue(const QString &key) const { return lookup<QString>(key); }
    Lookup<QStringList> stringListValue(const QString &key) const { return lookup<QStringList>(key); }
    Lookup<QByteArray> dataValue(const QString &key) const;

    // Convenience for settings with a default: a missing or mistyped value reads as the fallback.
    bool boolOr(const QString &key, bool fallback) const;
    qint64 intOr(const QString &key, qint64 fallback) const;
    QString stringOr(const QString &key, const QString &fallback) const;

    void setValue(const QString &key, Value value);
    // Stores a data value that `encode` produces only when it is read back or written out, so a large value that
    // changes often costs its owner a copy rather than an encoding per change. `encode` may run on another thread:
    // it must own everything it reads (an implicitly shared copy). When it fails, the previous data value stays.
    void setDataLater(const QString &key, Encoder encode);
    void remove(const QString &key);

    std::optional<SaveProblem> saveProblem() const { return m_saveProblem; }

Q_SIGNALS:
    void valueChanged(const QString &key);
    void saveProblemChanged();

protected:
    struct Deferred {
        Encoder encode;
        // The last data value read back or stored under the key, kept for an encoder that fails.
        std::optional<QByteArray> previous;
    };

    // Called after every change of `key`; a persistent store writes itself out from here.
    virtual void persist(const QString &key) { Q_UNUSED(key); }
    // Replaces the whole content without signals or persisting (initial load).
    void resetValues(QHash<QString, Value> values);
    void setSaveProblem(std::optional<SaveProblem> problem);
    // Values in their plain form; keys set through setDataLater are in deferred() until read back.
    const QHash<QString, Value> &values() const { return m_values; }
    const QHash<QString, Deferred> &deferred() const { return m_deferred; }

private:
    template <typename T> Lookup<T> lookup(const QString &key) const {
        const auto it = m_values.constFind(key);
        if (it == m_values.cend())
            return m_deferred.contains(key) ? wrongType<T>(key) : Lookup<T>{};
        if (const T *v = std::get_if<T>(&*it))
            return {Status::Present, *v};
        return wrongType<T>(key);
    }
    template <typename T> Lookup<T> wrongType(const QString &key) const {
        if constexpr (std::is_same_v<T, bool>)
            reportWrongType(key, "a Boolean");
        else if constexpr (std::is_same_v<T, qint64>)
            reportWrongType(key, "an integer");
        else if constexpr (std::is_same_v<T, double>)
            reportWrongType(key, "a number");
        else if constexpr (std::is_same_v<T, QString>)
            reportWrongType(key, "a text");
        // Lists and data belong to stores, which keep a mistyped value aside and report it themselves.
        return {Status::WrongType, T{}};
    }
    void reportWrongType(const QString &key, const char *expected) const;
    void forget(const QString &key);

    // Reading a deferred value back encodes it once and keeps the bytes.
    mutable QHash<QString, Value> m_values;
    mutable QHash<QString, Deferred> m_deferred;
    mutable QSet<QString> m_reportedWrongType;
    std::optional<SaveProblem> m_saveProblem;
};

} // namespace halvane
