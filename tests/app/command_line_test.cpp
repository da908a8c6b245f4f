#include "app/command_line.h"
#include "app/single_instance.h"
#include "platform/app_version.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

QString readBack(std::FILE *file) {
    std::rewind(file);
    QByteArray text;
    char buffer[512];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, file))
        text.append(buffer, static_cast<qsizetype>(n));
    std::fclose(file);
    return QString::fromUtf8(text);
}

// What an option prints, through a real FILE as the program's standard output is.
std::pair<std::optional<int>, QString> answer(const QStringList &arguments) {
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    const std::optional<int> status = CommandLine::answerInformationOptions(arguments, out, err);
    EXPECT_EQ(readBack(err), QString()) << arguments.join(' ').toStdString();
    return {status, readBack(out)};
}

// The environment of a launcher that gives no display: none named, and no Qt platform chosen.
QProcessEnvironment withoutDisplay(const QString &runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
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

// An option neither the program nor Qt knows: the usage on the error output, status 2. Qt's own options, and what a
// start asks for, pass.
TEST(CommandLine, AnUnknownOptionPrintsTheUsageAndEndsWithTwo) {
    const struct {
        QStringList arguments;
        std::optional<int> status;
        QString unknown;
        CommandLine::Request request;
    } cases[] = {
        {{"halvane", "--bogus"}, 2, "--bogus", {}},
        {{"halvane", "--quick-start", "-x"}, 2, "-x", {}},
        {{"halvane", "--quick-start=yes"}, 2, "--quick-start=yes", {}},
        {{"halvane", "-platform", "xcb", "--quick-start"}, std::nullopt, {}, {true, {}}},
        {{"halvane", "--style=fusion", "-reverse", "halvane://auth/callback?code=x"},
         std::nullopt,
         {},
         {false, {QUrl("halvane://auth/callback?code=x")}}},
        {{"halvane", "-display", ":1", "not-an-address"}, std::nullopt, {}, {}},
        {{"halvane", "-platform", "--bogus"}, std::nullopt, {}, {}}, // the platform's value, whatever it reads
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        std::FILE *out = std::tmpfile();
        std::FILE *err = std::tmpfile();
        EXPECT_EQ(CommandLine::answerInformationOptions(c.arguments, out, err), c.status);
        EXPECT_EQ(readBack(out), QString());
        EXPECT_EQ(readBack(err), c.unknown.isEmpty() ? QString()
                                                     : "halvane: unknown option " + c.unknown + "\n\n" +
                                                           CommandLine::usage());
        if (!c.status) {
            EXPECT_EQ(CommandLine::request(c.arguments), c.request);
        }
    }
}

// The real program, where no display can be opened: an unknown option ends with the usage, and a quick start
// reaches the copy that runs. Neither needs a display.
TEST(CommandLine, WithoutADisplayAnUnknownOptionEndsWithTheUsageAndAQuickStartReachesTheRunningCopy) {
    QTemporaryDir runtime;
    {
        QProcess program;
        program.setProcessEnvironment(withoutDisplay(runtime.path()));
        program.start(QStringLiteral(HALVANE_PROGRAM), {QStringLiteral("--bogus")});
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()),
                  "halvane: unknown option --bogus\n\n" + CommandLine::usage());
        EXPECT_TRUE(QDir(runtime.path()).isEmpty());
    }

    test::ManualClock clock;
    test::ManualScheduler scheduler(clock);
    SingleInstance running(scheduler, runtime.path());
    ASSERT_EQ(running.start({}), SingleInstance::Start::First);
    QSignalSpy quickStart(&running, &SingleInstance::quickStartRequested);
    QSignalSpy urls(&running, &SingleInstance::urlsReceived);
    QProcess program;
    program.setProcessEnvironment(withoutDisplay(runtime.path()));
    program.start(QStringLiteral(HALVANE_PROGRAM), {QStringLiteral("--quick-start")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return quickStart.size() == 1; }, 5000));
    EXPECT_EQ(urls.size(), 0);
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
