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

namespace {

const QString quickStartOption = QStringLiteral("--quick-start");

// Qt's own options (QGuiApplication, QApplication and the xcb platform), with one or two leading dashes; those that
// take a value take the next argument unless written "-option=value".
const QStringList qtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session", "display", "geometry", "style", "stylesheet", "title", "name", "visual", "qmljsdebugger"};
const QStringList qtFlags{"reverse", "nograb", "dograb", "sync", "widgetcount"};

// How many arguments a Qt option at `at` spans: 0 when it is none.
int qtOptionSpan(const QStringList &arguments, qsizetype at) {
    QString option = arguments.at(at);
    if (!option.startsWith(u'-') || option == u"-" || option == u"--")
        return 0;
    option.remove(0, option.startsWith(QStringLiteral("--")) ? 2 : 1);
    const qsizetype equals = option.indexOf(u'=');
    const QString name = equals < 0 ? option : option.left(equals);
    if (qtOptionsWithValue.contains(name))
        return equals < 0 && at + 1 < arguments.size() ? 2 : 1;
    return equals < 0 && qtFlags.contains(name) ? 1 : 0;
}

bool isOwnOption(const QString &argument) {
    return argument == quickStartOption || argument == u"--help" || argument == u"-h" || argument == u"--version" ||
           argument == u"-v";
}

} // namespace

std::optional<QString> CommandLine::unknownOption(const QStringList &arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (const int span = qtOptionSpan(arguments, i)) {
            i += span - 1;
            continue;
        }
        if (argument.startsWith(u'-') && !isOwnOption(argument))
            return argument;
    }
    return std::nullopt;
}

CommandLine::Request CommandLine::request(const QStringList &arguments) {
    Request request;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (const int span = qtOptionSpan(arguments, i)) {
            i += span - 1;
            continue;
        }
        if (argument == quickStartOption) {
            request.quickStart = true;
            continue;
        }
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            request.urls.append(url);
    }
    return request;
}

std::optional<int> CommandLine::answerInformationOptions(const QStringList &arguments, std::FILE *out,
                                                         std::FILE *err) {
    const QStringList options = arguments.mid(1);
    const bool help = options.contains(QStringLiteral("--help")) || options.contains(QStringLiteral("-h"));
    const bool version = options.contains(QStringLiteral("--version")) || options.contains(QStringLiteral("-v"));
    if (!help && !version) {
        const std::optional<QString> unknown = unknownOption(arguments);
        if (!unknown)
            return std::nullopt;
        // Printed as given, but as one line: a control character in it cannot forge more.
        QString shown = *unknown;
        for (QChar &c : shown)
            if (c.category() == QChar::Other_Control)
                c = u'?';
        print(err, QStringLiteral("halvane: unknown option %1\n\n").arg(shown) + usage());
        return unknownOptionStatus;
    }
    print(out, help ? usage() : versionLine());
    return 0;
}

void CommandLine::print(std::FILE *file, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), file);
    std::fflush(file);
}

} // namespace halvane
