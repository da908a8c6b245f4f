#pragma once

#include <QObject>

class QSocketNotifier;

namespace halvane {

// SIGTERM, SIGINT and SIGHUP (logout, shutdown, kill, Ctrl+C, a closed terminal) as a Qt signal on the main thread,
// so the program can end in order instead of dying with unwritten state. The handler only writes the signal's number
// to a pipe; the main loop reads it. A second signal while quitting changes nothing: the orderly way is short, and
// ending halfway through would lose what it writes. One instance per process.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

    // False when the pipe or the handlers could not be set up (logged); the signals then keep their defaults.
    bool isInstalled() const { return m_installed; }
    // "SIGTERM", "SIGINT", "SIGHUP", or the number.
    static QString nameOf(int signalNumber);

Q_SIGNALS:
    void quitRequested(int signalNumber);

private:
    void readPending();

    bool m_installed = false;
    int m_readFd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace halvane
