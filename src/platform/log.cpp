#include "platform/log.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <syslog.h>

namespace halvane {

namespace {
Log::Sink &sink() {
    static Log::Sink s;
    return s;
}
Log::SystemSink &systemSink() {
    static Log::SystemSink s;
    return s;
}
} // namespace

namespace {
// A line said on another thread (the secret store's) is written from the main thread, as every other line is, so
// that neither the output nor a test's sink is ever used from two threads at once.
bool passedToMainThread(const QString &text) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return false;
    QMetaObject::invokeMethod(
        app, [text] { Log::line(text); }, Qt::QueuedConnection);
    return true;
}
} // namespace

void Log::line(const QString &text) {
    if (passedToMainThread(text))
        return;
    if (sink()) {
        sink()(text);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Log::system(const QString &subsystem, const QString &category, Level level, const QString &text) {
    if (systemSink()) {
        systemSink()(subsystem, category, level, text);
        return;
    }
    int priority = LOG_INFO;
    switch (level) {
    case Level::Debug:
        priority = LOG_DEBUG;
        break;
    case Level::Info:
        priority = LOG_INFO;
        break;
    case Level::Error:
        priority = LOG_ERR;
        break;
    case Level::Fault:
        priority = LOG_CRIT;
        break;
    }
    const QByteArray message = QStringLiteral("[%1:%2] %3").arg(subsystem, category, text).toUtf8();
    syslog(LOG_USER | priority, "%s", message.constData());
}

QString Log::printable(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
            out.append(QStringLiteral("\\\\"));
            continue;
        case u'\n':
            out.append(QStringLiteral("\\n"));
            continue;
        case u'\r':
            out.append(QStringLiteral("\\r"));
            continue;
        case u'\t':
            out.append(QStringLiteral("\\t"));
            continue;
        default:
            break;
        }
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            out.append(QStringLiteral("\\u{%1}").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0')));
        else
            out.append(c);
    }
    return out;
}

Log::Sink Log::setSink(Sink s) {
    return std::exchange(sink(), std::move(s));
}

Log::SystemSink Log::setSystemSink(SystemSink s) {
    return std::exchange(systemSink(), std::move(s));
}

QString Log::printableAddress(const QString &text) {
    QString address = text;
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const qsizetype start = scheme + 3;
        qsizetype end = start;
        while (end < address.size() && !QStringView(u"/?#\\").contains(address.at(end)))
            ++end;
        const qsizetype at = address.lastIndexOf(QLatin1Char('@'), end - 1);
        if (at >= start)
            address.remove(start, at - start + 1);
    }
    return printable(address);
}

} // namespace halvane
