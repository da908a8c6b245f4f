#include "app/command_line.h"

#include "platform/app_version.h"

namespace halvane {

QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: halvane [--quick-start] [halvane://…]\n"
        "\n"
        "Halvane: name one task, dive in, and the apps and sites you block stay away until you surface.\n"
        "Without options it starts, or brings back the copy that already runs.\n"
        "\n"
        "Options:\n"
        "  --quick-start  open the quick start panel (starting Halvane if it does not run)\n"
        "  -h, --help     print this help and exit\n"
        "  -v, --version  print the version and exit\n"
        "\n"
        "A halvane:// address completes a sign-in that began in the browser.\n");
}

QString CommandLine::versionLine() {
    return QStringLiteral("halvane ") + QLatin1String(appVersion) + QLatin1Char('\n');
}

std::optional<int> CommandLine::answerInformationOptions(const QStringList &arguments, std::FILE *out) {
    const QStringList options = arguments.mid(1);
    const bool help = options.contains(QStringLiteral("--help")) || options.contains(QStringLiteral("-h"));
    const bool version = options.contains(QStringLiteral("--version")) || options.contains(QStringLiteral("-v"));
    if (!help && !version)
        return std::nullopt;
    const QByteArray text = (help ? usage() : versionLine()).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), out);
    std::fflush(out);
    return 0;
}

} // namespace halvane
