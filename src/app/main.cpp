#include "app/app_delegate.h"
#include "app/halvane_app.h"
#include "app/single_instance.h"
#include "platform/scheduler.h"
#include "ui/common/motion.h"
#include "ui/common/theme.h"

#include <QApplication>

#include <memory>

using namespace halvane;

int main(int argc, char **argv) {
    Motion::preferSocketFrames();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    QApplication::setApplicationVersion(QStringLiteral(HALVANE_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Halvane"));
    QApplication::setDesktopFileName(QStringLiteral("halvane"));
    theme::installApplicationLook();
    // The tray keeps the program alive with no window open.
    QApplication::setQuitOnLastWindowClosed(false);

    // URLs handed over by the desktop (a browser sign-in coming back).
    QList<QUrl> urls;
    for (const QString &argument : QApplication::arguments().mid(1)) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            urls.append(url);
    }
    // Without a private folder for the socket (logged) the program runs alone rather than trust a shared one.
    QtScheduler scheduler;
    std::unique_ptr<SingleInstance> instance;
    if (const std::optional<QString> folder = SingleInstance::defaultFolder()) {
        instance = std::make_unique<SingleInstance>(scheduler, *folder);
        if (instance->start(urls, 1000) == SingleInstance::Start::Forwarded)
            return 0;
    }

    HalvaneApp halvane;
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::urlsReceived, &halvane,
                         [&halvane](const QList<QUrl> &received) {
                             if (received.isEmpty())
                                 halvane.showMainWindow();
                             halvane.delegate().openURLs(received);
                         });
    halvane.start();
    halvane.delegate().openURLs(urls);
    return app.exec();
}
