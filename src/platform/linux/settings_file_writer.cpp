#include "platform/linux/settings_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace halvane {

void SettingsFileWriter::Batch::merge(Batch later) {
    for (auto it = later.values.begin(); it != later.values.end(); ++it) {
        removed.remove(it.key());
        values.insert(it.key(), std::move(it.value()));
    }
    for (const QString &path : std::as_const(later.removed)) {
        values.remove(path);
        removed.insert(path);
    }
    if (later.index)
        index = std::move(later.index);
}

SettingsFileWriter::SettingsFileWriter(QString indexPath, std::function<void()> onError)
    : m_indexPath(std::move(indexPath)), m_onError(std::move(onError)), m_thread([this] { run(); }) {}

SettingsFileWriter::~SettingsFileWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SettingsFileWriter::submit(Batch batch) {
    if (batch.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_pending.merge(std::move(batch));
        ++m_submitted;
    }
    m_wake.notify_one();
}

void SettingsFileWriter::waitUntilWritten() {
    std::unique_lock lock(m_mutex);
    const quint64 target = m_submitted;
    m_written.wait(lock, [&] { return m_done >= target; });
}

QStringList SettingsFileWriter::takeErrors() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_errors, {});
}

int SettingsFileWriter::batchesWritten() const {
    std::lock_guard lock(m_mutex);
    return m_batches;
}

void SettingsFileWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_done < m_submitted; });
        if (m_done >= m_submitted)
            return; // stopping with nothing left to write
        Batch batch = std::exchange(m_pending, {});
        const quint64 covered = m_submitted;
        lock.unlock();
        QStringList errors;
        write(batch, errors);
        batch = {}; // the encoders' snapshots are released here, not under the lock
        lock.lock();
        m_done = covered;
        ++m_batches;
        const bool failed = !errors.isEmpty();
        m_errors += errors;
        m_written.notify_all();
        if (failed && m_onError) {
            lock.unlock();
            m_onError();
            lock.lock();
        }
    }
}

void SettingsFileWriter::write(Batch &batch, QStringList &errors) {
    // Each step runs only when the one before it landed: the index may name a value file only once it is written,
    // and a file is removed only once the index no longer names it.
    bool landed = true;
    for (auto it = batch.values.cbegin(); it != batch.values.cend(); ++it) {
        const std::optional<QByteArray> bytes = it.value()();
        if (!bytes) {
            // Nothing JSON can hold came out; the file keeps the value it has.
            errors.append(QStringLiteral("⚠️ A new value for ") + it.key() +
                          QStringLiteral(" could not be encoded; the stored one is kept"));
            continue;
        }
        if (const std::optional<QString> error = replaceFile(it.key(), *bytes)) {
            errors.append(QStringLiteral("⚠️ Could not write settings file ") + it.key() + QStringLiteral(": ") +
                          *error);
            landed = false;
        }
    }
    if (landed && batch.index) {
        const std::optional<QByteArray> bytes = (*batch.index)();
        const std::optional<QString> error =
            bytes ? replaceFile(m_indexPath, *bytes) : std::optional<QString>(QStringLiteral("cannot encode it"));
        if (error) {
            errors.append(QStringLiteral("⚠️ Could not write settings file ") + m_indexPath + QStringLiteral(": ") +
                          *error);
            landed = false;
        }
    }
    if (!landed)
        return;
    for (const QString &path : std::as_const(batch.removed)) {
        QFile file(path);
        if (file.exists() && !file.remove())
            errors.append(QStringLiteral("⚠️ Could not remove settings file ") + path + QStringLiteral(": ") +
                          file.errorString());
    }
}

std::optional<QString> SettingsFileWriter::replaceFile(const QString &path, const QByteArray &bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot create its folder");
        // A folder made for settings is the user's alone.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace halvane
