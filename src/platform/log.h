#pragma once

#include <QString>

#include <functional>

namespace halvane {

// One place for the application's log lines. Lines go to standard output exactly as given; tests install a sink to
// read them. System-log records go to syslog(3) under the subsystem and category given.
class Log {
public:
    enum class Level { Debug, Info, Error, Fault };
    using Sink = std::function<void(const QString &line)>;
    using SystemSink = std::function<void(const QString &subsystem, const QString &category, Level, const QString &)>;

    static void line(const QString &text);
    // Outside text (names, error messages) made safe for one log line: control characters (line breaks included)
    // and the Unicode line and paragraph separators written as escapes, a backslash doubled, so the text can
    // neither end the line nor forge another.
    static QString printable(const QString &text);
    // An address as outside text for a log line: printable, and without the user name and password it may carry
    // ("scheme://user:pass@host/..."), read from the text itself so that even an address no parser accepts loses them.
    static QString printableAddress(const QString &text);
    static void system(const QString &subsystem, const QString &category, Level level, const QString &text);

    // Replaces where lines go; an empty sink restores standard output. Returns the previous sink.
    static Sink setSink(Sink sink);
    static SystemSink setSystemSink(SystemSink sink);
};

} // namespace halvane
