#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// A value a script returns: nothing, a text, a list of values (as System Events answers a query for many
// items), a truth value or an integer (a browser's tab count).
struct ScriptValue {
    enum class Type { Null, Text, List, Boolean, Integer };
    Type type = Type::Null;
    QString text;
    QList<ScriptValue> items;
    bool boolean = false;
    qint64 integer = 0;

    static ScriptValue fromText(QString t) {
        ScriptValue v;
        v.type = Type::Text;
        v.text = std::move(t);
        return v;
    }
    static ScriptValue fromList(QList<ScriptValue> list) {
        ScriptValue v;
        v.type = Type::List;
        v.items = std::move(list);
        return v;
    }
    static ScriptValue fromBool(bool b) {
        ScriptValue v;
        v.type = Type::Boolean;
        v.boolean = b;
        return v;
    }
    static ScriptValue fromInteger(qint64 n) {
        ScriptValue v;
        v.type = Type::Integer;
        v.integer = n;
        return v;
    }
    std::optional<QString> stringValue() const {
        return type == Type::Text ? std::optional<QString>(text) : std::nullopt;
    }
    std::optional<qint64> integerValue() const {
        return type == Type::Integer ? std::optional<qint64>(integer) : std::nullopt;
    }
    bool operator==(const ScriptValue &) const = default;
};

// What running one script gave: it could not be made from the text, it ran and returned a value, or it failed with
// an error number and message (either may be absent, as with the platform's error information).
struct ScriptOutcome {
    enum class Kind { NotCreated, Succeeded, Failed };
    Kind kind = Kind::Succeeded;
    ScriptValue value;
    std::optional<qint64> errorNumber;
    std::optional<QString> errorMessage;

    static ScriptOutcome notCreated() { return {Kind::NotCreated, {}, {}, {}}; }
    static ScriptOutcome success(ScriptValue v = {}) { return {Kind::Succeeded, std::move(v), {}, {}}; }
    static ScriptOutcome failure(std::optional<qint64> number, std::optional<QString> message = {}) {
        return {Kind::Failed, {}, number, std::move(message)};
    }
    // The text form of the whole error information, as logs print it.
    QString errorDescription() const;
};

// Runs script text addressed to other applications. Synchronous, on the main thread.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    virtual ScriptOutcome run(const QString &source) = 0;
    // Whether any browser on this system answers scripts (tab steering, the setup's browser step). False where no
    // browser can be scripted at all.
    virtual bool canScriptBrowsers() const { return true; }
    // Whether the application this identifier names is there to take scripts, where the runner knows better than
    // the list of running applications (browsers reached through an extension); none when it does not know.
    virtual std::optional<bool> isTargetRunning(const QString &bundleIdentifier) {
        Q_UNUSED(bundleIdentifier);
        return std::nullopt;
    }

    // The contents of a script string literal: each backslash and double quote preceded by a backslash.
    static QString escapeForLiteral(const QString &value);
};

} // namespace halvane
