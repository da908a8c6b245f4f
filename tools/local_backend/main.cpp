#include "local_backend_server.h"

#include "platform/clock.h"
#include "platform/scheduler.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QUrl>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace halvane;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvane-local-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for Halvane's hosted backend (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port; 0 picks a free one."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption dataDirOption(QStringLiteral("data-dir"),
                                           QStringLiteral("Directory of the database and key file."),
                                           QStringLiteral("dir"), LocalBackendServer::defaultDataDir());
    const QCommandLineOption anonKeyOption(QStringLiteral("anon-key"),
                                           QStringLiteral("Anonymous API key to require (default: generated)."),
                                           QStringLiteral("key"));
    const QCommandLineOption configOption(QStringLiteral("write-config"),
                                          QStringLiteral("Write backendURL and backendAnonKey into this app config."),
                                          QStringLiteral("path"));
    const QCommandLineOption reuseOption(
        QStringLiteral("refresh-token-reuse-interval"),
        QStringLiteral("Seconds in which a used refresh token may come back without ending its session (default 10)."),
        QStringLiteral("seconds"), QStringLiteral("10"));
    const QCommandLineOption siteUrlOption(
        QStringLiteral("site-url"),
        QStringLiteral("Where a browser sign-in without a redirect address ends (default halvane://auth/callback)."),
        QStringLiteral("url"), QStringLiteral("halvane://auth/callback"));
    parser.addOptions({portOption, dataDirOption, anonKeyOption, configOption, reuseOption, siteUrlOption});
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // toUInt accepts values above 65535, so the range is checked here; the later cast to quint16
    // would otherwise wrap, turning 70000 into 4464.
    if (!portOk || port > 65535) {
        err << "halvane-local-backend: --port must be a number from 0 to 65535\n";
        return 2;
    }

    bool reuseOk = false;
    const int reuseInterval = parser.value(reuseOption).toInt(&reuseOk);
    // 0 is accepted and passed on as is; the upper bound is one hour.
    if (!reuseOk || reuseInterval < 0 || reuseInterval > 3600) {
        err << "halvane-local-backend: --refresh-token-reuse-interval must be a number of seconds from 0 to 3600\n";
        return 2;
    }
    // StrictMode rejects malformed input, and a relative value such as auth/callback has an empty
    // scheme and is refused; options.siteUrl then receives the option's text, not the parsed QUrl.
    const QUrl siteUrl(parser.value(siteUrlOption), QUrl::StrictMode);
    if (!siteUrl.isValid() || siteUrl.scheme().isEmpty()) {
        err << "halvane-local-backend: --site-url must be an absolute address\n";
        return 2;
    }

    LocalBackendServer::Options options;
    options.dataDir = parser.value(dataDirOption);
    options.refreshTokenReuseIntervalSeconds = reuseInterval;
    options.siteUrl = parser.value(siteUrlOption);
    // Only an explicit --anon-key overrides the default held in options.anonKey.
    if (parser.isSet(anonKeyOption))
        options.anonKey = parser.value(anonKeyOption);

    // Each connection holds a descriptor: the cap must fit under the open-file limit, raised as far as allowed.
    constexpr rlim_t spareDescriptors = 64;
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        // Say the cap is 1000: 1064 descriptors are wanted, so a soft limit of 1024 is raised to
        // 1064, or only to the hard limit if that is lower.
        const rlim_t wanted = rlim_t(options.maxConnections) + spareDescriptors;
        if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
            files.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        // Checked again because the hard limit may stop short of wanted: with a hard limit of 256
        // the cap becomes 192, and never less than 1.
        if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted)
            options.maxConnections = std::max(1, int(files.rlim_cur) - int(spareDescriptors));
    }

    SystemClock clock;
    QtScheduler scheduler;
    LocalBackendServer server(options, clock, scheduler);
    QString error;
    if (!server.open(&error)) {
        err << "halvane-local-backend: " << error << "\n";
        return 1;
    }
    // Port 0 asks the system for a free port; boundPort is the port actually bound and is the one
    // printed.
    const quint16 boundPort = server.listen(static_cast<quint16>(port));
    if (boundPort == 0) {
        err << "halvane-local-backend: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // Written only when --write-config is given; a failure here ends startup even though the port
    // is already bound.
    if (parser.isSet(configOption) &&
        !LocalBackendServer::writeAppConfig(parser.value(configOption), server.baseUrl(), server.anonKey(), &error)) {
        err << "halvane-local-backend: " << error << "\n";
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%u\n", static_cast<unsigned>(boundPort));
    // stdout is block-buffered when it is a pipe, so the flush lets a launching process see the
    // line at once.
    std::fflush(stdout);

    // TERM or INT ends the event loop (through a pipe, the only safe way out of a handler) so the database is
    // closed cleanly.
    static int quitPipe[2] = {-1, -1};
    // The pipe is static so the capture-less handler can reach it; a write() is allowed inside a
    // signal handler, while quitting the Qt loop there is not. If pipe2 fails, no handlers are
    // installed and both signals keep their default action.
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        for (int sig : {SIGTERM, SIGINT})
            std::signal(sig, [](int) {
                const char byte = 1;
                // The write end is non-blocking, so repeated signals against a full pipe drop
                // bytes instead of blocking the handler; one byte is enough to wake the notifier.
                [[maybe_unused]] const auto n = ::write(quitPipe[1], &byte, 1);
            });
        auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
        // quit makes app.exec() return, so main's locals, the server among them, are destroyed
        // normally on the way out.
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
