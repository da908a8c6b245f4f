#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace halvane {

// The program's arguments, read before any window, display or running copy is touched: `--help` and `--version`
// print and end the program, an option it does not know prints the usage and ends it with status 2, and the rest is
// what a start asks for (the quick start panel, sign-in addresses). Qt's own options (`-platform xcb`) are let
// through to Qt.
class CommandLine {
public:
    static constexpr int unknownOptionStatus = 2;

    struct Request {
        bool quickStart = false;
        // Absolute URLs, in the order given.
        QList<QUrl> urls;
        bool operator==(const Request &) const = default;
    };

    static QString usage();
    static QString versionLine();
    // The exit status when an informing or unknown option is among the arguments (the program's name first), after
    // printing to `out` (help, version) or `err` (the unknown option and the usage); nothing otherwise, and the
    // program starts as usual.
    static std::optional<int> answerInformationOptions(const QStringList &arguments, std::FILE *out,
                                                       std::FILE *err = stderr);
    // The first argument that is an option neither the program nor Qt knows.
    static std::optional<QString> unknownOption(const QStringList &arguments);
    static Request request(const QStringList &arguments);
    // `text` to `file` (standard output or error) as UTF-8, at once.
    static void print(std::FILE *file, const QString &text);
};

} // namespace halvane
