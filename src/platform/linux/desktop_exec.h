#pragma once

#include <QStringList>

#include <optional>

namespace halvane {

// The Exec key of a desktop entry, split into a program and its arguments by the Desktop Entry Specification's
// quoting rules (after the string escapes, which the entry reader already decodes): arguments separated by
// spaces, double-quoted arguments with `"`, `` ` ``, `$` and `\` escaped by a backslash, field codes (%f %F %u %U
// %i %c %k and the deprecated ones) removed and "%%" read as "%". No shell is involved at any point.
class DesktopExec {
public:
    // Program first; nothing when the value is empty, a quote is left open, or no program remains.
    static std::optional<QStringList> split(const QString &exec);
};

} // namespace halvane
