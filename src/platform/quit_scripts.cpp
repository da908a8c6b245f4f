#include "platform/quit_scripts.h"

#include "platform/script_runner.h"

namespace halvane {

namespace {

const QString systemEventsHead = QStringLiteral("tell application \"System Events\"\n"
                                                "    set targetProcess to first process whose bundle identifier is \"");
const QString systemEventsTail = QStringLiteral("\"\n"
                                                "    if exists targetProcess then\n"
                                                "        -- Try to set frontmost to wake from suspended state\n"
                                                "        try\n"
                                                "            set frontmost of targetProcess to true\n"
                                                "            delay 0.1\n"
                                                "        end try\n"
                                                "        tell targetProcess to quit\n"
                                                "        return \"OK\"\n"
                                                "    end if\n"
                                                "end tell");
const QString byIdHead = QStringLiteral("tell application id \"");
const QString byNameHead = QStringLiteral("tell application \"");
const QString quitTail = QStringLiteral("\"\n"
                                        "    try\n"
                                        "        activate\n"
                                        "        delay 0.1\n"
                                        "    end try\n"
                                        "    quit\n"
                                        "end tell");

// The contents of a string literal between `head` and `tail`; none when the text has another shape or the
// literal is not closed exactly where the tail begins.
std::optional<QString> literalBetween(const QString &source, const QString &head, const QString &tail) {
    if (!source.startsWith(head) || !source.endsWith(tail) || source.size() < head.size() + tail.size())
        return std::nullopt;
    const QString raw = source.mid(head.size(), source.size() - head.size() - tail.size());
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('"'))
            return std::nullopt;
        if (c == QLatin1Char('\\')) {
            if (++i == raw.size())
                return std::nullopt;
            out.append(raw.at(i));
            continue;
        }
        out.append(c);
    }
    return out;
}

} // namespace

QString QuitScripts::systemEventsQuit(const QString &bundleIdentifier) {
    return systemEventsHead + ScriptRunner::escapeForLiteral(bundleIdentifier) + systemEventsTail;
}

QString QuitScripts::quitByBundleId(const QString &bundleIdentifier) {
    return byIdHead + ScriptRunner::escapeForLiteral(bundleIdentifier) + quitTail;
}

QString QuitScripts::quitByName(const QString &name) {
    return byNameHead + ScriptRunner::escapeForLiteral(name) + quitTail;
}

std::optional<QuitScripts::Parsed> QuitScripts::parse(const QString &source) {
    if (auto id = literalBetween(source, systemEventsHead, systemEventsTail))
        return Parsed{Kind::systemEventsByBundleId, *id};
    if (auto id = literalBetween(source, byIdHead, quitTail))
        return Parsed{Kind::byBundleId, *id};
    if (auto name = literalBetween(source, byNameHead, quitTail))
        return Parsed{Kind::byName, *name};
    return std::nullopt;
}

} // namespace halvane
