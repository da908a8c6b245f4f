#include "app/command_line.h"
#include "app/single_instance.h"
#include "platform/app_version.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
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
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

// The real program run to its end; its standard error.
struct Ended {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString err;
};
Ended run(const QProcessEnvironment &env, const QStringList &arguments) {
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(HALVANE_PROGRAM), arguments);
    // Waited for with the event loop running: a copy of it may run in this process.
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 30000));
    return {program.exitStatus(), program.exitCode(), QString::fromUtf8(program.readAllStandardError())};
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
        // A window title for Qt, not a quick start.
        {{"halvane", "-title", "--quick-start"}, std::nullopt, {}, {}},
        {{"halvane", "--title", "--quick-start", "--quick-start"}, std::nullopt, {}, {true, {}}},
        // Printed on one line, whatever control characters it holds.
        {{"halvane", QString::fromUtf8("--a\x1b[2J\nb\rc\u0085d")}, 2, "--a?[2J?b?c?d", {}},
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

// The real program from a shell with no display and no copy running: it says what is missing, in its own words, and
// ends with 1 (never Qt's abort). A display that is named but answers nothing is told apart.
TEST(CommandLine, WithoutADisplayAStartSaysSoAndEndsWithOne) {
    QTemporaryDir runtime;
    const QProcessEnvironment env = withoutDisplay(runtime.path());
    for (const QStringList &arguments : {QStringList{}, QStringList{"--quick-start"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Ended ended = run(env, arguments);
        EXPECT_EQ(ended.status, QProcess::NormalExit);
        EXPECT_EQ(ended.code, 1);
        EXPECT_EQ(ended.err,
                  "halvane: no display found: DISPLAY and WAYLAND_DISPLAY name none, so Halvane has nowhere to open "
                  "its windows.\nStart Halvane from a terminal or launcher inside your desktop session (over ssh: "
                  "ssh -X), or name the display to use, e.g. DISPLAY=:0 halvane\n");
    }

    // A display number nothing serves.
    int unused = 1937;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused)))
        ++unused;
    QProcessEnvironment named = env;
    named.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(unused));
    const Ended ended = run(named, {});
    EXPECT_EQ(ended.status, QProcess::NormalExit);
    EXPECT_EQ(ended.code, 1);
    EXPECT_TRUE(ended.err.startsWith(QStringLiteral("halvane: the display named cannot be reached: DISPLAY=:%1 (no X "
                                                    "server answers there")
                                         .arg(unused)))
        << ended.err.toStdString();
}

// A platform the user chose (as the tests choose offscreen) is Qt's to answer for: the program starts without any
// display named.
TEST(CommandLine, APlatformChosenStartsWithoutADisplayNamed) {
    QTemporaryDir root;
    for (const char *name : {"runtime", "config", "data", "cache", "home"})
        ASSERT_TRUE(QDir(root.path()).mkpath(QLatin1String(name)));
    QFile::setPermissions(root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = withoutDisplay(root.filePath("runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto &[name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                       std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"HOME", "home"}})
        env.insert(QLatin1String(name), root.filePath(QLatin1String(folder)));
    // No session bus: nothing of the user's is reached.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), "unix:path=" + root.filePath("runtime/no-bus"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(HALVANE_PROGRAM), {});
    QString out;
    const bool started = QTest::qWaitFor(
        [&] {
            out += QString::fromUtf8(program.readAllStandardOutput());
            return out.contains(QStringLiteral("🌊 Halvane starting...")) || program.state() == QProcess::NotRunning;
        },
        60000);
    EXPECT_TRUE(started);
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    program.terminate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

// A copy that runs but refuses the start (it runs in another login session here): the start ends with 1 and says
// why, rather than end as if it had been taken.
TEST(CommandLine, AQuickStartTheRunningCopyRefusesEndsWithOneAndSaysWhy) {
    QTemporaryDir runtime;
    test::ManualClock clock;
    test::ManualScheduler scheduler(clock);
    SingleInstance::Options elsewhere;
    elsewhere.desktop = DesktopSession(DesktopSession::Evidence{{}, QStringLiteral("1"), {}}, [](qint32) {
        return DesktopSession::Evidence{{}, QStringLiteral("2"), {}};
    });
    SingleInstance running(scheduler, runtime.path(), elsewhere);
    ASSERT_EQ(running.start({}), SingleInstance::Start::First);
    QSignalSpy quickStart(&running, &SingleInstance::quickStartRequested);
    const Ended ended = run(withoutDisplay(runtime.path()), {QStringLiteral("--quick-start")});
    EXPECT_EQ(ended.status, QProcess::NormalExit);
    EXPECT_EQ(ended.code, 1);
    EXPECT_EQ(ended.err, "halvane: the Halvane that runs did not take this start: it runs in another login session "
                         "of this user and takes no starts from this one.\n");
    EXPECT_EQ(quickStart.size(), 0);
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
