/*
 * Sets up the application's names and look, writes answers as flushed lines on standard output,
 * and turns standard input into commands. Whenever standard input is readable, CommandPipe's
 * notifier calls readAvailable, which gathers the bytes in m_pending, cuts out each whole line and
 * hands its first word and the rest to the handler.
 */
#include "walk_driver.h"

#include "ui/common/theme.h"

#include <QApplication>
#include <QPoint>
#include <QWidget>

#include <cstdio>

#include <unistd.h>

namespace halvane::walk {

void prepareApplication() {
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    QApplication::setOrganizationName(QStringLiteral("Halvane"));
    QApplication::setDesktopFileName(QStringLiteral("halvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    theme::installApplicationLook();
}

void answer(const QString &text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void answerPoint(const QWidget *widget, const QPoint &local) {
    if (!widget || !widget->isVisible())
        return answerNone();
    const QPoint global = widget->mapToGlobal(local);
    answer(QStringLiteral("%1 %2").arg(global.x()).arg(global.y()));
}

void answerNone() {
    answer(QStringLiteral("none"));
}

CommandPipe::CommandPipe(Handler handle, QObject *parent)
    : QObject(parent), m_handle(std::move(handle)), m_notifier(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&m_notifier, &QSocketNotifier::activated, this, &CommandPipe::readAvailable);
}

void CommandPipe::readAvailable() {
    char buffer[1024];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // End of input or a read error turns the notifier off, so no more lines are handled; bytes
    // still waiting without a newline are never handed on.
    if (got <= 0) {
        m_notifier.setEnabled(false);
        return;
    }
    m_pending.append(buffer, got);
    qsizetype end = 0;
    // For pending "focus\nte", "focus" is handled and "te" waits until its newline arrives.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        if (!line.isEmpty())
            m_handle(line.section(QLatin1Char(' '), 0, 0), line.section(QLatin1Char(' '), 1));
    }
}

} // namespace halvane::walk
