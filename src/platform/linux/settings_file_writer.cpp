#include "platform/linux/settings_file_writer.h"

#include "platform/linux/xdg_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

SettingsFileWriter::SettingsFileWriter(QString indexPath, std::function<void()> afterBatch)
    : m_indexPath(std::move(indexPath)), m_afterBatch(std::move(afterBatch)), m_thread([this] { run(); }) {}

SettingsFileWriter::~SettingsFileWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

quint64 SettingsFileWriter::submit(Batch batch) {
    quint64 number = 0;
    {
        std::lock_guard lock(m_mutex);
        if (batch.isEmpty())
            return m_submitted;
        m_pending.merge(std::move(batch));
        number = ++m_submitted;
    }
    m_wake.notify_one();
    return number;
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

int SettingsFileWriter::takeFailureCode() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_failureCode, 0);
}

quint64 SettingsFileWriter::landedThrough() const {
    std::lock_guard lock(m_mutex);
    return m_landedThrough;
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
        const int failureCode = write(batch, errors);
        batch = {}; // the encoders' snapshots are released here, not under the lock
        lock.lock();
        m_done = covered;
        ++m_batches;
        m_errors += errors;
        if (failureCode == 0)
            m_landedThrough = covered;
        else if (m_failureCode == 0)
            m_failureCode = failureCode;
        m_written.notify_all();
        if (m_afterBatch) {
            lock.unlock();
            m_afterBatch();
            lock.lock();
        }
    }
}

int SettingsFileWriter::write(Batch &batch, QStringList &errors) {
    // Each step runs only when the one before it landed: the index may name a value file only once it is written,
    // and a file is removed only once the index no longer names it.
    bool landed = true;
    int failureCode = 0;
    const auto failedWith = [&failureCode](int code) {
        if (failureCode == 0)
            failureCode = code != 0 ? code : EIO;
    };
    for (auto it = batch.values.cbegin(); it != batch.values.cend(); ++it) {
        const std::optional<QByteArray> bytes = it.value()();
        if (!bytes) {
            // Nothing JSON can hold came out; the file keeps the value it has.
            errors.append(QStringLiteral("⚠️ A new value for ") + it.key() +
                          QStringLiteral(" could not be encoded; the stored one is kept"));
            continue;
        }
        int code = 0;
        if (const std::optional<QString> error = replaceFile(it.key(), *bytes, &code)) {
            errors.append(QStringLiteral("⚠️ Could not write settings file ") + it.key() + QStringLiteral(": ") +
                          *error);
            landed = false;
            failedWith(code);
        }
    }
    if (landed && batch.index) {
        const std::optional<QByteArray> bytes = (*batch.index)();
        int code = 0;
        const std::optional<QString> error = bytes ? replaceFile(m_indexPath, *bytes, &code)
                                                   : std::optional<QString>(QStringLiteral("cannot encode it"));
        if (error) {
            errors.append(QStringLiteral("⚠️ Could not write settings file ") + m_indexPath + QStringLiteral(": ") +
                          *error);
            landed = false;
            if (bytes)
                failedWith(code);
        }
    }
    if (!landed)
        return failureCode;
    for (const QString &path : std::as_const(batch.removed)) {
        QFile file(path);
        if (file.exists() && !file.remove())
            errors.append(QStringLiteral("⚠️ Could not remove settings file ") + path + QStringLiteral(": ") +
                          file.errorString());
    }
    return failureCode;
}

QString SettingsFileWriter::temporaryName(const QString &fileName) {
    return QLatin1Char('.') + fileName + QLatin1String(kTemporaryMarker) +
           QString::number(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 16).rightJustified(12, u'0');
}

std::optional<QStringView> SettingsFileWriter::temporaryFor(QStringView name) {
    // "." + the file's name + the marker + 12 lower-case hexadecimal digits, told by hand: a regular expression would
    // bring PCRE's compiler into every start.
    constexpr qsizetype digits = 12;
    const QLatin1StringView marker(kTemporaryMarker);
    if (name.size() <= 1 + marker.size() + digits || !name.startsWith(u'.'))
        return std::nullopt;
    const QStringView tail = name.last(digits);
    const bool hex = std::all_of(tail.begin(), tail.end(),
                                 [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
    const QStringView rest = name.chopped(digits);
    if (!hex || !rest.endsWith(marker))
        return std::nullopt;
    return rest.sliced(1, rest.size() - 1 - marker.size());
}

std::optional<QString> SettingsFileWriter::replaceFile(const QString &path, const QByteArray &bytes, int *errorCode) {
    int unused = 0;
    int &code = errorCode ? *errorCode : unused;
    code = 0;
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QFileInfo::exists(folder)) {
        errno = 0;
        // A folder made for settings, and a base folder made on the way, is the user's alone.
        if (!XdgFolders::makePath(folder)) {
            code = errno;
            return QStringLiteral("cannot create its folder");
        }
    }
    // The temporary file carries a name no user file is likely to have, so the clean-up at start can tell a write
    // cut short from the user's own "defaults.json.backup".
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        temporary = QFile::encodeName(folder + QLatin1Char('/') + temporaryName(target.fileName()));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        code = errno;
        return QString::fromLocal8Bit(std::strerror(code));
    }
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        code = error;
        return std::optional<QString>(QString::fromLocal8Bit(std::strerror(error)));
    };
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        written += n;
    }
    // On disk before the rename, so a crash leaves the old file or the new one, never an empty one.
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        code = errno;
        ::unlink(temporary.constData());
        return QString::fromLocal8Bit(std::strerror(code));
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        code = errno;
        ::unlink(temporary.constData());
        return QString::fromLocal8Bit(std::strerror(code));
    }
    return std::nullopt;
}

} // namespace halvane
