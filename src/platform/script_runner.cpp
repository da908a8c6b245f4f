/*
 * Builds the log text of a failed script's error information, and escapes text so it can sit
 * inside a script string literal.
 */
#include "platform/script_runner.h"

namespace halvane {

QString ScriptOutcome::errorDescription() const {
    QStringList parts;
    if (errorMessage)
        parts << QStringLiteral("NSAppleScriptErrorMessage = \"%1\";").arg(*errorMessage);
    if (errorNumber)
        parts << QStringLiteral("NSAppleScriptErrorNumber = %1;").arg(*errorNumber);
    // With neither field set, the result is still a brace pair around one indented empty line.
    return QStringLiteral("{\n    ") + parts.join(QStringLiteral("\n    ")) + QStringLiteral("\n}");
}

QString ScriptRunner::escapeForLiteral(const QString &value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        // Example: the text say "hi" becomes say \"hi\".
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

} // namespace halvane
