#include "platform/linux/json_file_user_defaults.h"
#include "platform/log.h"

#include <QApplication>

using namespace halvane;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    QApplication::setOrganizationName(QStringLiteral("Halvane"));
    QApplication::setDesktopFileName(QStringLiteral("halvane"));
    QApplication::setQuitOnLastWindowClosed(false);

    Log::line(QStringLiteral("🌊 Halvane starting..."));
    JsonFileUserDefaults defaults(JsonFileUserDefaults::defaultPath());
    return app.exec();
}
