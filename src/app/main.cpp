#include "app/app_delegate.h"
#include "app/halvane_app.h"
#include "app/single_instance.h"
#include "platform/linux/session_type.h"
#include "platform/scheduler.h"
#include "ui/common/motion.h"
#include "ui/common/theme.h"

#include <QApplication>

#include <memory>
#include <vector>

using namespace halvane;

int main(int argc, char **argv) {
    // On a Wayland session with XWayland the windows go through X11, where they keep their place and stay on top;
    // the argument list rather than the environment, so programs started from here keep the desktop's own choice.
    std::vector<char *> arguments(argv, argv + argc);
    static char platformOption[] = "-platform";
    static char xcb[] = "xcb";
    if (prefersXcbPlatform(currentSessionType(), qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM"),
                           QList<QByteArray>(argv + 1, argv + argc))) {
        arguments.push_back(platformOption);
        arguments.push_back(xcb);
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    Motion::preferSocketFrames();
    QApplication app(count, arguments.data());
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    QApplication::setApplicationVersion(QStringLiteral(HALVANE_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Halvane"));
    QApplication::setDesktopFileName(QStringLiteral("halvane"));
    theme::installApplicationLook();
    // The tray (or, without one, a running dive) keeps the program alive with no window open; without a tray,
    // closing the main window quits.
    QApplication::setQuitOnLastWindowClosed(false);

    // URLs handed over by the desktop (a browser sign-in coming back), and the quick start command a user may bind
    // in the desktop's keyboard settings.
    QList<QUrl> urls;
    bool quickStart = false;
    for (const QString &argument : QApplication::arguments().mid(1)) {
        if (argument == QStringLiteral("--quick-start")) {
            quickStart = true;
            continue;
        }
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            urls.append(url);
    }
    // Without a private folder for the socket (logged) the program runs alone rather than trust a shared one.
    QtScheduler scheduler;
    std::unique_ptr<SingleInstance> instance;
    if (const std::optional<QString> folder = SingleInstance::defaultFolder()) {
        instance = std::make_unique<SingleInstance>(scheduler, *folder);
        if (instance->start(urls, 1000, quickStart) == SingleInstance::Start::Forwarded)
            return 0;
    }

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
    halvane.delegate().openURLs(urls);
    if (quickStart)
        halvane.delegate().handleHotKeyActivated();
    return app.exec();
}
