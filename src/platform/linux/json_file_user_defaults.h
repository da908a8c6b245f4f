#pragma once

#include "platform/scheduler.h"
#include "platform/user_defaults.h"

#include <QSet>

#include <memory>

namespace halvane {

class QtScheduler;
class SettingsFileWriter;

// Settings kept in one JSON file (by default ~/.config/halvane/defaults.json). Each value records its type so that
// integers, reals, texts and data read back exactly. Large data values live in files of their own in a folder beside
// it (defaults.d/), so a change costs the size of the value changed, not of everything stored.
//
// The values in memory are the truth: reads see every change at once. Changes reach the disk off the main thread,
// coalesced, at most writeDelaySeconds later, and at once on flush(), at application quit and on destruction. Every
// file is replaced atomically, so a kill loses at most the last moments' changes, never a file. A file that cannot be
// read is kept aside, never overwritten; one that is no regular file (a device, a FIFO, a folder) or larger than
// maxFileBytes is not read at all but moved aside. While the disk refuses writes (full, read-only), saveProblem() says
// why and everything is written again on a slowing timer until it lands.
class JsonFileUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    static constexpr double writeDelaySeconds = 0.5;
    // After a write the disk refused, everything is written again after this long, then twice as long each time.
    static constexpr double firstRetrySeconds = 5;
    static constexpr double longestRetrySeconds = 60;
    // Data values of this size and above get a file of their own.
    static constexpr qsizetype ownFileBytes = 4096;
    // No settings file, the main one or a value's own, is read beyond this size: far above what any store keeps.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

    // Without a scheduler, one of its own runs the delayed writes.
    explicit JsonFileUserDefaults(QString path, Scheduler *scheduler = nullptr, QObject *parent = nullptr);
    ~JsonFileUserDefaults() override;

    static QString defaultPath();
    QString path() const { return m_path; }
    // The folder of the values kept in files of their own.
    QString valuesFolder() const;
    // The file name a key's own file has in valuesFolder().
    static QString fileNameForKey(const QString &key);

    // Writes every change made so far and returns once it is on disk.
    void flush();
    // Returns once what was handed to the writer is on disk, without handing it anything new.
    void waitForWrites();
    // Write rounds done so far; changes coalesced into one round count once.
    int writesDone() const;

    // The on-disk form of the main file, shared with tests of the format. Keys in `ownFiles` are written as a
    // reference to their own file.
    static QByteArray encode(const QHash<QString, Value> &values, const QSet<QString> &ownFiles = {});
    // Returns false when the bytes are not a settings document; `skipped` counts entries that had to be dropped.
    // Keys held in their own files are listed in `ownFiles` and not in `values`.
    static bool decode(const QByteArray &bytes, QHash<QString, Value> &values, int &skipped,
                       QSet<QString> *ownFiles = nullptr);

protected:
    void persist(const QString &key) override;

private:
    void load();
    void removeUnfinishedWrites();
    bool loadOwnFiles(QHash<QString, Value> &values, QSet<QString> &ownFiles, bool all, QStringList &missing);
    void removeUnusedOwnFiles();
    void keepAside(const QByteArray &content, const QString &reason);
    // Moves a file that is refused unread out of the way, so the app can go on and save; false when it stays.
    bool moveAside(const QString &path, const QString &problem);
    bool belongsInOwnFile(const QString &key) const;
    void scheduleWrite();
    void handOver();
    // Logs what the writer could not do and publishes whether the disk has caught up.
    void reportWriteErrors();
    void scheduleRetry();
    void cancelRetry();

    QString m_path;
    bool m_writable = true;
    Scheduler *m_scheduler = nullptr;
    std::unique_ptr<QtScheduler> m_ownScheduler;
    Scheduler::TaskId m_writeTimer = 0;
    Scheduler::TaskId m_retryTimer = 0;
    double m_retryDelay = firstRetrySeconds;
    // The writer's number of the last batch handed to it, and of the first that carries everything after a
    // failure.
    quint64 m_lastBatch = 0;
    quint64 m_catchUpBatch = 0;
    // Keys changed since the last hand-over to the writer.
    QSet<QString> m_dirty;
    bool m_indexDirty = false;
    // Keys whose value the main file refers to its own file for, as last handed to the writer.
    QSet<QString> m_ownFiles;
    std::unique_ptr<SettingsFileWriter> m_writer;
};

} // namespace halvane
