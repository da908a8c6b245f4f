#include "platform/linux/json_file_user_defaults.h"

#include "platform/config_file_reader.h"
#include "platform/linux/settings_file_writer.h"
#include "platform/log.h"
#include "platform/scheduler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace halvane {

namespace {

UserDefaults::SaveProblem saveProblemFor(int code, const QString &folder) {
    using Reason = UserDefaults::SaveProblem::Reason;
    UserDefaults::SaveProblem problem;
    problem.folder = folder;
    problem.systemError = QString::fromLocal8Bit(std::strerror(code));
    switch (code) {
    case ENOSPC:
        problem.reason = Reason::diskFull;
        break;
    case EDQUOT:
        problem.reason = Reason::quotaExceeded;
        break;
    case EROFS:
        problem.reason = Reason::readOnly;
        break;
    case EACCES:
    case EPERM:
        problem.reason = Reason::notPermitted;
        break;
    default:
        problem.reason = Reason::other;
    }
    return problem;
}

QJsonObject encodeValue(const UserDefaults::Value &value) {
    QJsonObject entry;
    std::visit(
        [&entry](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                entry.insert(QStringLiteral("type"), QStringLiteral("bool"));
                entry.insert(QStringLiteral("value"), v);
            } else if constexpr (std::is_same_v<T, qint64>) {
                // Text keeps all 64 bits; a JSON number would round above 2^53.
                entry.insert(QStringLiteral("type"), QStringLiteral("int"));
                entry.insert(QStringLiteral("value"), QString::number(v));
            } else if constexpr (std::is_same_v<T, double>) {
                entry.insert(QStringLiteral("type"), QStringLiteral("double"));
                entry.insert(QStringLiteral("value"),
                             std::isfinite(v) ? QJsonValue(v) : QJsonValue(QString::number(v)));
            } else if constexpr (std::is_same_v<T, QString>) {
                entry.insert(QStringLiteral("type"), QStringLiteral("string"));
                entry.insert(QStringLiteral("value"), v);
            } else if constexpr (std::is_same_v<T, QStringList>) {
                entry.insert(QStringLiteral("type"), QStringLiteral("strings"));
                entry.insert(QStringLiteral("value"), QJsonArray::fromStringList(v));
            } else {
                entry.insert(QStringLiteral("type"), QStringLiteral("data"));
                entry.insert(QStringLiteral("value"), QString::fromLatin1(v.toBase64()));
            }
        },
        value);
    return entry;
}

std::optional<UserDefaults::Value> decodeValue(const QJsonObject &entry) {
    const QString type = entry.value(QStringLiteral("type")).toString();
    const QJsonValue v = entry.value(QStringLiteral("value"));
    if (type == QLatin1String("bool") && v.isBool())
        return UserDefaults::Value(v.toBool());
    if (type == QLatin1String("int") && v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return UserDefaults::Value(n);
        return std::nullopt;
    }
    if (type == QLatin1String("double")) {
        if (v.isDouble())
            return UserDefaults::Value(v.toDouble());
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok)
            return UserDefaults::Value(d);
        return std::nullopt;
    }
    if (type == QLatin1String("string") && v.isString())
        return UserDefaults::Value(v.toString());
    if (type == QLatin1String("strings") && v.isArray()) {
        QStringList list;
        for (const QJsonValue &item : v.toArray()) {
            if (!item.isString())
                return std::nullopt;
            list.append(item.toString());
        }
        return UserDefaults::Value(list);
    }
    if (type == QLatin1String("data") && v.isString()) {
        const auto decoded =
            QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            return UserDefaults::Value(*decoded);
    }
    return std::nullopt;
}

// File names stay well under the usual limit of 255 bytes; a longer key keeps its value in the main file.
constexpr qsizetype kMaxOwnFileName = 200;
const QString kOwnFileSuffix = QStringLiteral(".data");
const QString kFileKey = QStringLiteral("file");

// A name beside `path` for a copy or the file itself set aside, not taken yet.
QString asideName(const QString &path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return aside;
}

} // namespace

JsonFileUserDefaults::JsonFileUserDefaults(QString path, Scheduler *scheduler, QObject *parent)
    : UserDefaults(parent), m_path(std::move(path)), m_scheduler(scheduler) {
    if (!m_scheduler) {
        m_ownScheduler = std::make_unique<QtScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    // Each write's outcome comes back from the writer's thread; it is reported on this one.
    m_writer = std::make_unique<SettingsFileWriter>(m_path, [this] {
        QMetaObject::invokeMethod(
            this, [this] { reportWriteErrors(); }, Qt::QueuedConnection);
    });
    load();
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &JsonFileUserDefaults::flush);
}

JsonFileUserDefaults::~JsonFileUserDefaults() {
    flush();
    cancelRetry();
    m_writer.reset();
}

QString JsonFileUserDefaults::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/halvane/defaults.json");
}

QString JsonFileUserDefaults::valuesFolder() const {
    const QFileInfo info(m_path);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".d");
}

QString JsonFileUserDefaults::fileNameForKey(const QString &key) {
    // Only letters, digits and "-._" stay as they are, so no key can name a path or a hidden file.
    QString name = QString::fromLatin1(key.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("~")));
    if (name.startsWith(QLatin1Char('.')))
        name.replace(0, 1, QStringLiteral("%2E"));
    return name + kOwnFileSuffix;
}

QByteArray JsonFileUserDefaults::encode(const QHash<QString, Value> &values, const QSet<QString> &ownFiles) {
    QJsonObject entries;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!ownFiles.contains(it.key()))
            entries.insert(it.key(), encodeValue(it.value()));
    }
    for (const QString &key : ownFiles) {
        QJsonObject entry;
        entry.insert(QStringLiteral("type"), QStringLiteral("data"));
        entry.insert(kFileKey, fileNameForKey(key));
        entries.insert(key, entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), 1);
    root.insert(QStringLiteral("values"), entries);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool JsonFileUserDefaults::decode(const QByteArray &bytes, QHash<QString, Value> &values, int &skipped,
                                  QSet<QString> *ownFiles) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue entries = doc.object().value(QStringLiteral("values"));
    if (!entries.isObject())
        return false;
    values.clear();
    skipped = 0;
    const QJsonObject object = entries.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        if (entry.contains(kFileKey)) {
            // Only the name this key's file has is accepted: a stored name never leads anywhere else.
            const bool valid = entry.value(QStringLiteral("type")) == QLatin1String("data") &&
                               entry.value(kFileKey) == fileNameForKey(it.key());
            if (valid && ownFiles)
                ownFiles->insert(it.key());
            else
                ++skipped;
            continue;
        }
        if (auto value = decodeValue(entry))
            values.insert(it.key(), std::move(*value));
        else
            ++skipped;
    }
    return true;
}

void JsonFileUserDefaults::load() {
    removeUnfinishedWrites();
    QHash<QString, Value> loaded;
    QSet<QString> ownFiles;
    QByteArray bytes;
    int skipped = 0;
    bool indexRead = false;
    const ConfigFileReader::Result file = ConfigFileReader::read(m_path, maxFileBytes);
    if (file.status == ConfigFileReader::Result::Status::refused && file.systemError) {
        // Unreadable but present: never replace it with our defaults.
        m_writable = false;
        Log::line(QStringLiteral("⚠️ Could not open settings file %1 (%2); settings will not be saved this run")
                      .arg(m_path, file.problem));
    } else if (file.status == ConfigFileReader::Result::Status::refused) {
        moveAside(m_path, file.problem);
    } else if (file.status == ConfigFileReader::Result::Status::read) {
        bytes = file.bytes;
        indexRead = decode(bytes, loaded, skipped, &ownFiles);
        if (!indexRead) {
            loaded.clear();
            keepAside(bytes, QStringLiteral("it is not a settings file"));
        }
    }
    // Without a readable main file, every value file found still holds its key's latest value.
    QStringList missing;
    const bool ownFilesRead = loadOwnFiles(loaded, ownFiles, !indexRead, missing);
    if (indexRead && (skipped > 0 || !missing.isEmpty())) {
        QStringList reasons;
        if (skipped > 0)
            reasons << QString::number(skipped) + QStringLiteral(" unreadable value(s) were dropped");
        if (!missing.isEmpty())
            reasons << QStringLiteral("the value file(s) of ") + missing.join(QStringLiteral(", ")) +
                           QStringLiteral(" are missing");
        keepAside(bytes, reasons.join(QStringLiteral("; ")));
    }
    m_ownFiles = ownFiles;
    if (indexRead && skipped == 0 && missing.isEmpty() && ownFilesRead && m_writable)
        removeUnusedOwnFiles();
    resetValues(std::move(loaded));

    // Data kept in the main file by an earlier version moves to files of its own; a main file that had to be
    // rebuilt is written out again.
    for (auto it = values().cbegin(); it != values().cend(); ++it) {
        if (!m_ownFiles.contains(it.key()) && belongsInOwnFile(it.key()))
            m_dirty.insert(it.key());
    }
    if (!indexRead && !m_ownFiles.isEmpty())
        m_indexDirty = true;
    if (!m_dirty.isEmpty() || m_indexDirty)
        scheduleWrite();
}

bool JsonFileUserDefaults::loadOwnFiles(QHash<QString, Value> &values, QSet<QString> &ownFiles, bool all,
                                        QStringList &missing) {
    QSet<QString> present;
    QSet<QString> loaded;
    bool readEvery = true;
    const QDir folder(valuesFolder());
    // Whatever holds a value's name is looked at, files or not, so nothing but a small regular file is read.
    const QFileInfoList entries =
        folder.exists()
            ? folder.entryInfoList({QStringLiteral("*") + kOwnFileSuffix},
                                   QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
            : QFileInfoList();
    for (const QFileInfo &info : entries) {
        const QString name = info.fileName();
        const QString key =
            QString::fromUtf8(QByteArray::fromPercentEncoding(name.chopped(kOwnFileSuffix.size()).toLatin1()));
        if (fileNameForKey(key) != name || !(all || ownFiles.contains(key)))
            continue;
        const ConfigFileReader::Result file = ConfigFileReader::read(info.filePath(), maxFileBytes);
        if (file.status == ConfigFileReader::Result::Status::missing)
            continue;
        present.insert(key);
        if (file.status == ConfigFileReader::Result::Status::refused && file.systemError) {
            // Present but unreadable: nothing may replace it this run.
            m_writable = false;
            readEvery = false;
            Log::line(QStringLiteral("⚠️ Could not open settings file %1 (%2); settings will not be saved this run")
                          .arg(info.filePath(), file.problem));
            continue;
        }
        if (file.status == ConfigFileReader::Result::Status::refused) {
            // The key starts from its default; the main file is written again without it.
            if (moveAside(info.filePath(), file.problem))
                m_indexDirty = true;
            else
                readEvery = false;
            continue;
        }
        values.insert(key, file.bytes);
        loaded.insert(key);
    }
    if (!all) {
        for (const QString &key : std::as_const(ownFiles)) {
            if (!present.contains(key))
                missing.append(key);
        }
    }
    ownFiles = loaded;
    return readEvery;
}

void JsonFileUserDefaults::removeUnfinishedWrites() {
    // A write killed before its rename leaves its temporary file, named after the file it was to replace in a way
    // the user's own files are not.
    const QFileInfo info(m_path);
    const QString mainFile = info.fileName();
    const QString corruptCopy = mainFile + QStringLiteral(".corrupt-");
    const struct {
        QString folder;
        std::function<bool(QStringView)> writtenFor;
    } places[] = {
        // The main file, or a copy set aside (".corrupt-" and digits and dashes).
        {info.absolutePath(),
         [&](QStringView file) {
             if (file == mainFile)
                 return true;
             const QStringView stamp = file.sliced(std::min(file.size(), corruptCopy.size()));
             return file.startsWith(corruptCopy) && !stamp.isEmpty() &&
                    std::all_of(stamp.begin(), stamp.end(),
                                [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'-'; });
         }},
        // A value's own file.
        {valuesFolder(),
         [](QStringView file) { return file.size() > kOwnFileSuffix.size() && file.endsWith(kOwnFileSuffix); }},
    };
    QStringList removed;
    for (const auto &place : places) {
        const QDir folder(place.folder);
        if (!folder.exists())
            continue;
        for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString name = entry.fileName();
            const std::optional<QStringView> writtenFor = SettingsFileWriter::temporaryFor(name);
            if (entry.isSymLink() || !writtenFor || !place.writtenFor(*writtenFor))
                continue;
            if (QFile::remove(entry.filePath()))
                removed << entry.fileName();
        }
    }
    if (!removed.isEmpty())
        Log::line(QStringLiteral("🧹 Removed unfinished settings writes left by an interrupted run: ") +
                  removed.join(QStringLiteral(", ")));
}

void JsonFileUserDefaults::removeUnusedOwnFiles() {
    // Left by a run stopped between writing the main file and removing a file it no longer names.
    const QDir folder(valuesFolder());
    if (!folder.exists())
        return;
    for (const QFileInfo &info :
         folder.entryInfoList({QStringLiteral("*") + kOwnFileSuffix}, QDir::Files | QDir::Hidden)) {
        const QString key = QString::fromUtf8(
            QByteArray::fromPercentEncoding(info.fileName().chopped(kOwnFileSuffix.size()).toLatin1()));
        if (fileNameForKey(key) == info.fileName() && !m_ownFiles.contains(key))
            QFile::remove(info.filePath());
    }
}

void JsonFileUserDefaults::keepAside(const QByteArray &content, const QString &reason) {
    // One copy per distinct content: a file that stays bad is not copied again at every start.
    const QFileInfo info(m_path);
    const QString prefix = info.fileName() + QStringLiteral(".corrupt-");
    const QDir folder(info.absolutePath());
    for (const QFileInfo &copy : folder.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        if (copy.size() != content.size())
            continue;
        const ConfigFileReader::Result file = ConfigFileReader::read(copy.filePath(), content.size());
        if (file.status == ConfigFileReader::Result::Status::read && file.bytes == content) {
            Log::line(
                QStringLiteral("⚠️ Settings file %1 could not be read fully (%2); the same content is already "
                               "kept at %3")
                    .arg(m_path, reason, copy.filePath()));
            return;
        }
    }
    const QString aside = asideName(m_path);
    const std::optional<QString> error = SettingsFileWriter::replaceFile(aside, content);
    if (error)
        m_writable = false;
    Log::line(!error ? QStringLiteral("⚠️ Settings file %1 could not be read fully (%2); a copy was kept at %3")
                           .arg(m_path, reason, aside)
                     : QStringLiteral("⚠️ Settings file %1 could not be read fully (%2) nor copied aside; "
                                      "settings will not be saved this run")
                           .arg(m_path, reason));
}

bool JsonFileUserDefaults::moveAside(const QString &path, const QString &problem) {
    const QString aside = asideName(path);
    if (QDir().rename(path, aside)) {
        Log::line(
            QStringLiteral("⚠️ Settings file %1 was not read (%2); it was moved to %3").arg(path, problem, aside));
        return true;
    }
    m_writable = false;
    Log::line(
        QStringLiteral("⚠️ Settings file %1 was not read (%2) nor moved aside; settings will not be saved this run")
            .arg(path, problem));
    return false;
}

bool JsonFileUserDefaults::belongsInOwnFile(const QString &key) const {
    if (fileNameForKey(key).size() > kMaxOwnFileName)
        return false;
    if (deferred().contains(key))
        return true;
    const auto it = values().constFind(key);
    if (it == values().cend())
        return false;
    const QByteArray *data = std::get_if<QByteArray>(&*it);
    // Once in a file of its own, a data value stays there while it shrinks and grows.
    return data && (data->size() >= ownFileBytes || m_ownFiles.contains(key));
}

void JsonFileUserDefaults::persist(const QString &key) {
    m_dirty.insert(key);
    scheduleWrite();
}

void JsonFileUserDefaults::scheduleWrite() {
    // The delay runs from the first change, so a stream of changes still reaches the disk in time.
    if (!m_writable || m_writeTimer)
        return;
    m_writeTimer = m_scheduler->after(writeDelaySeconds, [this] {
        m_writeTimer = 0;
        handOver();
    });
}

void JsonFileUserDefaults::handOver() {
    if (!m_writable)
        return;
    cancelRetry();
    SettingsFileWriter::Batch batch;
    const QString folder = valuesFolder() + QLatin1Char('/');
    for (const QString &key : std::as_const(m_dirty)) {
        // A deferred value whose key is too long for a file name is encoded here and kept in the main file.
        if (deferred().contains(key) && fileNameForKey(key).size() > kMaxOwnFileName)
            dataValue(key);
        const QString path = folder + fileNameForKey(key);
        if (belongsInOwnFile(key)) {
            if (const auto d = deferred().constFind(key); d != deferred().cend()) {
                batch.values.insert(path, d->encode);
            } else {
                const QByteArray bytes = std::get<QByteArray>(values().value(key));
                batch.values.insert(path, [bytes] { return std::optional<QByteArray>(bytes); });
            }
            if (!m_ownFiles.contains(key)) {
                m_ownFiles.insert(key);
                m_indexDirty = true;
            }
        } else {
            if (m_ownFiles.remove(key))
                batch.removed.insert(path);
            m_indexDirty = true;
        }
    }
    m_dirty.clear();
    if (m_indexDirty) {
        QHash<QString, Value> inlineValues;
        for (auto it = values().cbegin(); it != values().cend(); ++it) {
            if (!m_ownFiles.contains(it.key()))
                inlineValues.insert(it.key(), it.value());
        }
        batch.index = [inlineValues, ownFiles = m_ownFiles] {
            return std::optional<QByteArray>(encode(inlineValues, ownFiles));
        };
        m_indexDirty = false;
    }
    m_lastBatch = m_writer->submit(std::move(batch));
}

void JsonFileUserDefaults::flush() {
    if (m_writeTimer) {
        m_scheduler->cancel(m_writeTimer);
        m_writeTimer = 0;
    }
    handOver();
    waitForWrites();
}

void JsonFileUserDefaults::waitForWrites() {
    m_writer->waitUntilWritten();
    reportWriteErrors();
}

int JsonFileUserDefaults::writesDone() const {
    return m_writer->batchesWritten();
}

void JsonFileUserDefaults::reportWriteErrors() {
    const QStringList errors = m_writer->takeErrors();
    const int failure = m_writer->takeFailureCode();
    const std::optional<SaveProblem> known = saveProblem();
    const std::optional<SaveProblem> problem =
        failure ? std::optional(saveProblemFor(failure, QFileInfo(m_path).absolutePath())) : std::nullopt;
    // Said once while a problem lasts: every retry would only repeat it.
    if (!known || (problem && problem->reason != known->reason)) {
        for (const QString &error : errors)
            Log::line(error);
    }
    if (!errors.isEmpty()) {
        // What is on disk is now behind: the next write rewrites everything.
        const QStringList all = keys();
        m_dirty = QSet<QString>(all.cbegin(), all.cend());
        m_indexDirty = true;
    }
    if (problem) {
        // The write after this one carries everything; once that lands, the disk has caught up.
        m_catchUpBatch = m_lastBatch + 1;
        setSaveProblem(problem);
        scheduleRetry();
    } else if (known && m_writer->landedThrough() >= m_catchUpBatch) {
        cancelRetry();
        m_retryDelay = firstRetrySeconds;
        setSaveProblem(std::nullopt);
        Log::line(QStringLiteral("✅ Settings are saved again in %1").arg(m_path));
    }
}

void JsonFileUserDefaults::scheduleRetry() {
    // A change due to be written soon is the retry.
    if (!m_writable || m_writeTimer || m_retryTimer)
        return;
    const double delay = m_retryDelay;
    m_retryDelay = std::min(m_retryDelay * 2, longestRetrySeconds);
    m_retryTimer = m_scheduler->after(delay, [this] {
        m_retryTimer = 0;
        handOver();
    });
}

void JsonFileUserDefaults::cancelRetry() {
    if (!m_retryTimer)
        return;
    m_scheduler->cancel(m_retryTimer);
    m_retryTimer = 0;
}

} // namespace halvane
