#pragma once

#include <QStringList>

#include <cstdio>
#include <optional>

namespace halvane {

// The options that only inform: `--help` and `--version` print and end the program before any window, display or
// running copy is touched.
class CommandLine {
public:
    static QString usage();
    static QString versionLine();
    // The exit status when an informing option is among the arguments (the program's name first), after printing to
    // `out`; nothing otherwise, and the program starts as usual.
    static std::optional<int> answerInformationOptions(const QStringList &arguments, std::FILE *out);
};

} // namespace halvane
