#include "app/app_delegate.h"
#include "app/command_line.h"
#include "app/halvane_app.h"
#include "app/single_instance.h"
#include "platform/app_version.h"
#include "platform/linux/desktop_appearance.h"
#include "platform/linux/session_type.h"
#include "platform/linux/x11_display.h"
#include "platform/memory_release.h"
#include "platform/scheduler.h"
#include "ui/common/motion.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QThreadPool>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace halvane;

int main(int argc, char **argv) {
    MemoryRelease::limitArenas();
    // Before anything else: these print and end without a display, and without waking a running copy.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    if (const std::optional<int> status = CommandLine::answerInformationOptions(given, stdout, stderr))
        return *status;

    // URLs handed over by the desktop (a browser sign-in coming back), and the quick start command a user may bind
    // in the desktop's keyboard settings. A copy that already runs takes them before this one opens any display, so
    // a launcher that gives no display access (no XAUTHORITY) still reaches it.
    const CommandLine::Request request = CommandLine::request(given);
    // Without a private folder for the socket (logged) the program runs alone rather than trust a shared one.
    auto scheduler = std::make_unique<QtScheduler>();
    std::unique_ptr<SingleInstance> instance;
    if (const std::optional<QString> folder = SingleInstance::defaultFolder()) {
        instance = std::make_unique<SingleInstance>(*scheduler, *folder);
        switch (instance->handOver(request.urls, 5000, request.quickStart)) {
        case SingleInstance::Start::Forwarded:
            return 0;
        case SingleInstance::Start::Refused:
            CommandLine::print(stderr, QStringLiteral("halvane: the Halvane that runs did not take this start: ") +
                                           instance->refusal() + QStringLiteral(".\n"));
            return 1;
        case SingleInstance::Start::Unavailable:
            instance.reset();
            break;
        case SingleInstance::Start::First:
            break; // listens once the application exists, the lock held till then
        }
    }

    // Qt ends a start it can open no display for with an abort; this says what is missing instead.
    const QList<QByteArray> givenBytes(argv + 1, argv + argc);
    if (const std::optional<QString> problem =
            displayProblem(DisplayEnvironment::ofThisProcess(), givenBytes, &X11Display::answers)) {
        CommandLine::print(stderr, *problem);
        return 1;
    }

    // On a Wayland session with XWayland the windows go through X11, where they keep their place and stay on top;
    // the argument list rather than the environment, so programs started from here keep the desktop's own choice.
    std::vector<char *> arguments(argv, argv + argc);
    static char platformOption[] = "-platform";
    static char xcb[] = "xcb";
    if (prefersXcbPlatform(currentSessionType(), qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM"), givenBytes)) {
        arguments.push_back(platformOption);
        arguments.push_back(xcb);
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    Motion::preferSocketFrames();
    QApplication app(count, arguments.data());
    theme::readFontsAhead();
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    QApplication::setApplicationVersion(QLatin1String(appVersion));
    QApplication::setOrganizationName(QStringLiteral("Halvane"));
    QApplication::setDesktopFileName(QStringLiteral("halvane"));
    theme::installApplicationLook(theme::WindowIcon::later);
    // Qt's painting hands large fills to the global pool's threads, which end after 30 s idle and are made anew by
    // the next window shown: kept, they sleep at no cost instead of being created and torn down through a dive.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    // The tray (or, without one, a running dive) keeps the program alive with no window open; without a tray,
    // closing the main window quits.
    QApplication::setQuitOnLastWindowClosed(false);

    if (instance && instance->listenAfterHandOver() != SingleInstance::Start::First)
        instance.reset();

    // Light or dark follows the desktop's preference while the app runs.
    DesktopAppearance desktopAppearance(QDBusConnection::sessionBus());
    theme::followDesktopAppearance(desktopAppearance);

    HalvaneApp halvane;
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::urlsReceived, &halvane,
                         [&halvane](const QList<QUrl> &received) {
                             if (received.isEmpty())
                                 halvane.reopen();
                             halvane.delegate().openURLs(received);
                         });
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::quickStartRequested, &halvane.delegate(),
                         &AppDelegate::handleHotKeyActivated);
    halvane.start();
    halvane.delegate().openURLs(request.urls);
    if (request.quickStart)
        halvane.delegate().handleHotKeyActivated();
    const int status = app.exec();
    // Made before the application, so let go before it goes.
    instance.reset();
    scheduler.reset();
    return status;
}
