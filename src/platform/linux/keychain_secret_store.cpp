#include "platform/linux/keychain_secret_store.h"

#include "platform/linux/companion_files.h"
#include "platform/linux/keyring_helper.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>
#include <utility>

namespace halvane {

KeychainSecretStore::KeychainSecretStore(QString service, QObject *parent)
    : KeychainSecretStore(std::move(service), findHelper(), parent) {}

KeychainSecretStore::KeychainSecretStore(QString service, QString helper, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_helper(std::move(helper)) {}

KeychainSecretStore::~KeychainSecretStore() {
    if (!m_running)
        return;
    m_running->disconnect(this);
    // A session being written is worth a moment at quit; a read is not.
    if (m_current && m_current->operation != keyring_helper::Operation::read)
        m_running->waitForFinished(2000);
    delete m_running;
}

QStringList KeychainSecretStore::helperCandidates() {
    return companion_files::candidates(QCoreApplication::applicationDirPath(),
                                       QLatin1String(keyring_helper::programName),
                                       QStringLiteral(HALVANE_KEYRING_HELPER_BUILD_PATH));
}

QString KeychainSecretStore::findHelper() {
    return companion_files::firstExecutable(helperCandidates()).value_or(QString());
}

void KeychainSecretStore::markUnavailable(const QString &reason) {
    if (!m_available)
        return;
    m_available = false;
    Log::line(QStringLiteral("⚠️ No secret service (%1): the session is kept in memory for this run")
                  .arg(Log::printable(reason)));
}

void KeychainSecretStore::read(const QString &key, ReadDone done) {
    const auto reply = std::make_shared<ReadDone>(std::move(done));
    const auto fromMemory = [this, key, reply] {
        const auto known = m_memory.constFind(key);
        (*reply)(known != m_memory.cend() ? *known : std::nullopt);
    };
    if (m_memory.contains(key) || !m_available) {
        QMetaObject::invokeMethod(this, fromMemory, Qt::QueuedConnection);
        return;
    }
    const auto finished = [this, key, reply, fromMemory](int status, const QByteArray &output) {
        // A write or remove made while the read ran is newer than what the service answered.
        if (m_memory.contains(key) || status != keyring_helper::done)
            fromMemory();
        else
            (*reply)(output);
    };
    enqueue({keyring_helper::Operation::read, key, {}, finished, fromMemory});
}

void KeychainSecretStore::write(const QString &key, const QByteArray &secret, Done done) {
    change(key, secret, std::move(done));
}

void KeychainSecretStore::remove(const QString &key, Done done) {
    change(key, std::nullopt, std::move(done));
}

void KeychainSecretStore::change(const QString &key, const std::optional<QByteArray> &secret, Done done) {
    m_memory.insert(key, secret);
    const auto finish = [this, done = std::move(done)] {
        if (done)
            QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    };
    if (!m_available) {
        finish();
        return;
    }
    // Jobs run one after another, so a remove after a write is never overtaken by it.
    enqueue({secret ? keyring_helper::Operation::write : keyring_helper::Operation::remove, key,
             secret.value_or(QByteArray()), [finish](int, const QByteArray &) { finish(); }, finish});
}

void KeychainSecretStore::enqueue(Job job) {
    m_queue.push_back(std::move(job));
    runNext();
}

void KeychainSecretStore::runNext() {
    if (m_running)
        return; // one at a time; the running one starts the next as it ends
    while (!m_queue.empty() && (!m_available || m_helper.isEmpty())) {
        if (m_helper.isEmpty())
            markUnavailable(
                QStringLiteral("the keyring helper %1 is missing").arg(QLatin1String(keyring_helper::programName)));
        Job skipped = std::move(m_queue.front());
        m_queue.pop_front();
        skipped.skipped();
    }
    if (m_queue.empty())
        return;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    auto *process = new QProcess(this);
    m_running = process;
    process->setProgram(m_helper);
    process->setArguments({QLatin1String(keyring_helper::wordOf(m_current->operation)), m_service, m_current->key});
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus exitStatus) {
        const QByteArray output = process->readAllStandardOutput();
        const QString error = QString::fromUtf8(process->readAllStandardError()).trimmed();
        int status = exitStatus == QProcess::NormalExit ? exitCode : int(keyring_helper::unavailable);
        if (status != keyring_helper::done && status != keyring_helper::notFound) {
            markUnavailable(!error.isEmpty() ? error.section(QLatin1Char('\n'), 0, 0)
                            : exitStatus == QProcess::CrashExit
                                ? QStringLiteral("the keyring helper crashed")
                                : QStringLiteral("the keyring helper ended with status %1").arg(exitCode));
            status = keyring_helper::unavailable;
        }
        finishCurrent(process, [status, &output](Job &job) { job.finished(status, output); });
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // the end comes through finished()
        markUnavailable(QStringLiteral("the keyring helper could not start: ") + process->errorString());
        finishCurrent(process, [](Job &job) { job.skipped(); });
    });
    process->start(QIODevice::ReadWrite);
    if (m_current->operation == keyring_helper::Operation::write)
        process->write(m_current->secret);
    process->closeWriteChannel();
}

void KeychainSecretStore::finishCurrent(QProcess *process, const std::function<void(Job &)> &complete) {
    m_running = nullptr;
    process->deleteLater();
    std::optional<Job> job = std::exchange(m_current, std::nullopt);
    if (job)
        complete(*job);
    runNext();
}

} // namespace halvane
