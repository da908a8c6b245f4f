#pragma once

#include "platform/linux/keyring_helper.h"
#include "platform/secret_store.h"

#include <QHash>
#include <QObject>

#include <deque>
#include <functional>
#include <optional>

class QProcess;

namespace halvane {

// Secrets in the desktop's Secret Service through QtKeychain, run in the keyring helper (halvane-keyring, one short
// process per operation, one at a time and in the order asked) so the keyring's libraries never stay in the app.
// Where no service answers, or the helper is missing, the values stay in this object's memory for the run; they are
// never written to a file.
class KeychainSecretStore final : public QObject, public SecretStore {
    Q_OBJECT
public:
    // The helper found beside the app (see helperCandidates()).
    explicit KeychainSecretStore(QString service, QObject *parent = nullptr);
    // `helper`: the program to run; empty when there is none.
    KeychainSecretStore(QString service, QString helper, QObject *parent = nullptr);
    // A write or remove still running is given a moment to finish.
    ~KeychainSecretStore() override;

    void read(const QString &key, ReadDone done) override;
    void write(const QString &key, const QByteArray &secret, Done done = {}) override;
    void remove(const QString &key, Done done = {}) override;

    bool serviceAvailable() const { return m_available; }
    bool keepsAcrossRuns() const override { return m_available; }

    // Beside the program, in the package's private folder (<prefix>/lib/halvane) and where the build put it.
    static QStringList helperCandidates();
    // The first of helperCandidates() that can be run; empty when none can.
    static QString findHelper();

private:
    struct Job {
        keyring_helper::Operation operation;
        QString key;
        QByteArray secret;
        // With the helper's exit status and its standard output.
        std::function<void(int status, const QByteArray &output)> finished;
        // Instead, when the job was never run (no service, no helper).
        std::function<void()> skipped;
    };

    void change(const QString &key, const std::optional<QByteArray> &secret, Done done);
    void enqueue(Job job);
    void runNext();
    // The running job's end: `complete` gets it, then the next one starts.
    void finishCurrent(QProcess *process, const std::function<void(Job &)> &complete);
    void markUnavailable(const QString &reason);

    QString m_service;
    QString m_helper;
    bool m_available = true;
    // What this run wrote or removed (nullopt: removed); it wins over the service, whose jobs may still be running.
    QHash<QString, std::optional<QByteArray>> m_memory;
    std::deque<Job> m_queue;
    std::optional<Job> m_current;
    QProcess *m_running = nullptr;
};

} // namespace halvane
