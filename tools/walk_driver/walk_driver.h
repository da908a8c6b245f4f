#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <functional>

class QPoint;
class QWidget;

// What the scripted walks under Xvfb share (scripts/*_walk.sh with scripts/virtual_desktop.sh): the application's
// names and look as main.cpp sets them, and a command pipe on standard input whose answers are lines on standard
// output.
namespace halvane::walk {

// Names, desktop file, no quit on the last window closed, and the kit's look; after the QApplication exists.
void prepareApplication();

// One line on standard output, flushed at once (the script waits for it).
void answer(const QString &text);
// "x y": the screen point of `local` in `widget`; "none" without a widget or while it is hidden (nothing to click).
void answerPoint(const QWidget *widget, const QPoint &local);
void answerNone();

// Reads standard input and hands each whole line, split into its first word and the rest, to `handle`. A line that
// arrives in pieces is kept until its end comes; end of input stops reading.
class CommandPipe final : public QObject {
public:
    using Handler = std::function<void(const QString &verb, const QString &rest)>;
    explicit CommandPipe(Handler handle, QObject *parent = nullptr);

private:
    void readAvailable();

    Handler m_handle;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
};

} // namespace halvane::walk
