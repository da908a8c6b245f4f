#pragma once

#include "platform/user_defaults.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace halvane {

// Writes settings files on a thread of its own, in the order handed in. Each file is replaced atomically; batches
// handed in while one is being written merge into one, so only the latest content of each file is written.
class SettingsFileWriter {
public:
    struct Batch {
        // Files holding one value each, by path; written first, so the index never names a value not yet on disk.
        QHash<QString, UserDefaults::Encoder> values;
        // The index file and its content, written next.
        std::optional<UserDefaults::Encoder> index;
        // Files removed last, once the index no longer needs them.
        QSet<QString> removed;

        bool isEmpty() const { return values.isEmpty() && !index && removed.isEmpty(); }
        void merge(Batch later);
    };

    // `indexPath` is the file `Batch::index` replaces. `afterBatch` runs on the writer thread after every batch;
    // collect its errors with takeErrors() and its outcome with lastFailureCode().
    SettingsFileWriter(QString indexPath, std::function<void()> afterBatch);
    // Writes what was handed in, then stops.
    ~SettingsFileWriter();
    SettingsFileWriter(const SettingsFileWriter &) = delete;
    SettingsFileWriter &operator=(const SettingsFileWriter &) = delete;

    // Returns the batch's number in the order of submission (the last one's when `batch` is empty).
    quint64 submit(Batch batch);
    // Blocks until everything handed in so far is on disk.
    void waitUntilWritten();
    QStringList takeErrors();
    // The system's error number of the first file that did not reach the disk since the last call; 0 when none.
    int takeFailureCode();
    // The number of the latest submitted batch that is on disk whole, with everything submitted before it that was
    // merged into its write.
    quint64 landedThrough() const;
    // Batches written so far (merged ones count once).
    int batchesWritten() const;

    // Atomically replaces `path` with `bytes`, owner-only; an error text on failure, and the system's error number
    // in `errorCode` when asked.
    static std::optional<QString> replaceFile(const QString &path, const QByteArray &bytes, int *errorCode = nullptr);
    // The name of a temporary file that replaceFile writes before renaming it to `fileName`; and, for a name of that
    // shape, the name of the file it was written for.
    static QString temporaryName(const QString &fileName);
    static std::optional<QStringView> temporaryFor(QStringView name);

private:
    static constexpr const char *kTemporaryMarker = ".halvane-write-";

    void run();
    // Returns the error number of the first file that could not be written, or 0.
    int write(Batch &batch, QStringList &errors);

    const QString m_indexPath;
    const std::function<void()> m_afterBatch;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    Batch m_pending;
    quint64 m_submitted = 0;
    quint64 m_done = 0;
    int m_batches = 0;
    bool m_stopping = false;
    QStringList m_errors;
    int m_failureCode = 0;
    quint64 m_landedThrough = 0;
    std::thread m_thread;
};

} // namespace halvane
