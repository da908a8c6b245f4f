/*
 * Turns an in-process ScriptRunner outcome into a ScriptProbe that mimics a command-line runner:
 * an exit status, printed output, or a failure to start, with resultText rendering values.
 */
#include "ui/onboarding/script_probe.h"

namespace halvane {

QString ScriptProbe::resultText(const ScriptValue &value) {
    switch (value.type) {
    case ScriptValue::Type::Null:
        return QString();
    case ScriptValue::Type::Text:
        return value.text;
    case ScriptValue::Type::Boolean:
        return value.boolean ? QStringLiteral("true") : QStringLiteral("false");
    case ScriptValue::Type::Integer:
        return QString::number(value.integer);
    // Lists render recursively: items 1, true and "a" give "1, true, a". A nested list flattens
    // into the same comma chain, and a Null item adds an empty part.
    case ScriptValue::Type::List: {
        QStringList parts;
        for (const ScriptValue &item : value.items)
            parts.append(resultText(item));
        return parts.join(QStringLiteral(", "));
    }
    }
    return QString();
}

ScriptProbe ScriptProbe::run(ScriptRunner &runner, const QString &source) {
    const ScriptOutcome outcome = runner.run(source);
    ScriptProbe probe;
    switch (outcome.kind) {
    case ScriptOutcome::Kind::NotCreated:
        probe.launched = false;
        probe.launchError = QStringLiteral("The script could not be run.");
        break;
    case ScriptOutcome::Kind::Succeeded:
        // A Null result prints nothing, not even a line end, so output stays empty with status 0.
        if (outcome.value.type != ScriptValue::Type::Null)
            probe.output = resultText(outcome.value) + QLatin1Char('\n');
        break;
    case ScriptOutcome::Kind::Failed: {
        probe.status = 1;
        // Without an error number, -2700 fills both the generic message and the number in
        // parentheses.
        const qint64 number = outcome.errorNumber.value_or(-2700);
        probe.output =
            QStringLiteral("execution error: %1 (%2)\n")
                .arg(outcome.errorMessage.value_or(QStringLiteral("An error of type %1 has occurred.").arg(number)),
                     QString::number(number));
        break;
    }
    }
    return probe;
}

} // namespace halvane
