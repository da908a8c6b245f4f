#include "app/command_line.h"
#include "platform/app_version.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// What an option prints, through a real FILE as the program's standard output is.
std::pair<std::optional<int>, QString> answer(const QStringList &arguments) {
    std::FILE *out = std::tmpfile();
    const std::optional<int> status = CommandLine::answerInformationOptions(arguments, out);
    std::rewind(out);
    QByteArray text;
    char buffer[512];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, out))
        text.append(buffer, static_cast<qsizetype>(n));
    std::fclose(out);
    return {status, QString::fromUtf8(text)};
}

TEST(CommandLine, HelpAndVersionPrintAndEndEverythingElseStarts) {
    const QString version = QStringLiteral("halvane ") + QLatin1String(appVersion) + QLatin1Char('\n');
    const struct {
        QStringList arguments;
        std::optional<int> status;
        QString printed;
    } cases[] = {
        {{"halvane", "--version"}, 0, version},
        {{"halvane", "-v"}, 0, version},
        {{"halvane", "--help"}, 0, CommandLine::usage()},
        {{"halvane", "--quick-start", "-h"}, 0, CommandLine::usage()},
        {{"halvane", "--version", "--help"}, 0, CommandLine::usage()}, // help says more
        {{"halvane"}, std::nullopt, QString()},
        {{"halvane", "--quick-start"}, std::nullopt, QString()},
        {{"halvane", "halvane://auth/callback?code=x"}, std::nullopt, QString()},
        {{"--help"}, std::nullopt, QString()}, // the program's own name is not an option
    };
    for (const auto &c : cases) {
        const auto [status, printed] = answer(c.arguments);
        EXPECT_EQ(status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(printed, c.printed) << c.arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(CommandLine::usage().contains(QStringLiteral("--quick-start")));
}

// The real program: it answers without a display and without reaching a copy that may run.
TEST(CommandLine, TheProgramAnswersWithoutADisplayOrARunningCopy) {
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const QString &option : {QStringLiteral("--version"), QStringLiteral("--help")}) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(HALVANE_PROGRAM), {option});
        ASSERT_TRUE(program.waitForFinished(10000)) << option.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        EXPECT_EQ(out, option == QStringLiteral("--version")
                           ? QStringLiteral("halvane ") + QLatin1String(appVersion) + QLatin1Char('\n')
                           : CommandLine::usage());
        // Nothing of a running copy was made: no single-instance socket.
        EXPECT_TRUE(QDir(runtime.path()).isEmpty());
    }
}

} // namespace
