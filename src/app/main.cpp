#include "app/app_delegate.h"
#include "app/halvane_app.h"
#include "app/single_instance.h"
#include "ui/common/theme.h"

#include <QApplication>

using namespace halvane;

int main(int argc, char **argv) {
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
    SingleInstance instance;
    if (instance.forwardToRunningInstance(urls, 1000))
        return 0;
    instance.listen();

    HalvaneApp halvane;
    QObject::connect(&instance, &SingleInstance::urlsReceived, &halvane, [&halvane](const QList<QUrl> &received) {
        if (received.isEmpty())
            halvane.showMainWindow();
        halvane.delegate().openURLs(received);
    });
    halvane.start();
    halvane.delegate().openURLs(urls);
    return app.exec();
}
